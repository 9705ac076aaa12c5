// File copy on a real file system. The test defines sendfile itself, in
// front of the C library's, to count the transfers and to make one of them
// fail.
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/fsutils.h"
#include "tests/core/unprivileged.h"
#include "tests/support/temp_dir.h"
#include "tests/support/umask_scope.h"

namespace {

// What the next transfers do: pass through to the C library, or, on the
// transfer numbered fail_at (from 1), do what fault says.
enum class fault { none, io_error, interrupted, nothing_moved };

struct transfers {
  std::vector<size_t> asked;  // the count each transfer asked for
  fault kind = fault::none;
  size_t fail_at = 0;
};

transfers g_transfers;

}  // namespace

extern "C" ssize_t sendfile(int aOutFd, int aInFd, off_t* aOffset,
                            size_t aCount) noexcept {
  using sendfile_t = ssize_t (*)(int, int, off_t*, size_t);
  static const sendfile_t real =
      reinterpret_cast<sendfile_t>(dlsym(RTLD_NEXT, "sendfile"));
  g_transfers.asked.push_back(aCount);
  if (g_transfers.asked.size() == g_transfers.fail_at) {
    switch (g_transfers.kind) {
      case fault::none:
        break;
      case fault::io_error:
        errno = EIO;
        return -1;
      case fault::interrupted:
        errno = EINTR;
        return -1;
      case fault::nothing_moved:
        return 0;
    }
  }
  return real(aOutFd, aInFd, aOffset, aCount);
}

namespace {

using orvim_test::ReadFile;
using orvim_test::RunUnprivileged;
using orvim_test::temp_dir;
using orvim_test::umask_scope;
using orvim_test::WriteFile;

constexpr size_t kMiB = 1024 * 1024;

// Bytes that differ from one position to the next, and from chunk to chunk.
std::string Data(size_t aSize) {
  std::string data(aSize, '\0');
  for (size_t i = 0; i < aSize; ++i) {
    data[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  }
  return data;
}

bool Exists(const std::string& aPath) {
  struct stat st;
  return lstat(aPath.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& aPath) {
  struct stat st;
  return stat(aPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class FsutilsCpTest : public ::testing::Test {
 protected:
  void SetUp() override { g_transfers = transfers(); }
  std::string Path(const std::string& aName) const {
    return dir_.path() + "/" + aName;
  }
  int Copy(const std::string& aSource, const std::string& aTarget) {
    return fsutils_cp(Path(aSource).c_str(), Path(aTarget).c_str());
  }

  temp_dir dir_;
};

TEST_F(FsutilsCpTest, CopiesInTransfersOfAtMostOneMiB) {
  const struct {
    size_t size;
    std::vector<size_t> asked;
  } cases[] = {
      {0, {0}},  // one transfer that moves nothing
      {5, {5}},
      {3 * kMiB, {kMiB, kMiB, kMiB}},
      {3 * kMiB + 7, {kMiB, kMiB, kMiB, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string data = Data(c.size);
    ASSERT_TRUE(WriteFile(Path("src"), data));
    g_transfers = transfers();
    ASSERT_EQ(Copy("src", "dst"), 0);
    EXPECT_EQ(g_transfers.asked, c.asked);
    EXPECT_TRUE(ReadFile(Path("dst")) == data);
    ASSERT_EQ(unlink(Path("dst").c_str()), 0);
  }
}

TEST_F(FsutilsCpTest, AnOlderLongerDestinationIsFullyReplaced) {
  ASSERT_TRUE(WriteFile(Path("src"), "new"));
  ASSERT_TRUE(WriteFile(Path("dst"), Data(10000)));
  ASSERT_EQ(chmod(Path("src").c_str(), 0640), 0);
  ASSERT_EQ(chmod(Path("dst").c_str(), 0600), 0);
  ASSERT_EQ(Copy("src", "dst"), 0);
  EXPECT_EQ(ReadFile(Path("dst")), "new");
  EXPECT_EQ(ModeOf(Path("dst")), 0640u);
}

TEST_F(FsutilsCpTest, TheWholeModeWhateverTheMask) {
  umask_scope mask(077);
  for (const mode_t mode : {0644, 0754, 0400, 04755, 02750, 01777}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(WriteFile(Path("src"), "x"));
    ASSERT_EQ(chmod(Path("src").c_str(), mode), 0);
    ASSERT_EQ(Copy("src", "dst"), 0);
    EXPECT_EQ(ModeOf(Path("dst")), mode);
    ASSERT_EQ(unlink(Path("dst").c_str()), 0);
    ASSERT_EQ(unlink(Path("src").c_str()), 0);
  }
}

TEST_F(FsutilsCpTest, RefusedWithoutTouchingAnything) {
  ASSERT_TRUE(WriteFile(Path("file"), "content"));
  ASSERT_EQ(link(Path("file").c_str(), Path("hard").c_str()), 0);
  ASSERT_EQ(symlink(Path("file").c_str(), Path("soft").c_str()), 0);
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink(Path("dir").c_str(), Path("to-dir").c_str()), 0);
  const std::string longName(300, 'n');
  const struct {
    std::string source, target;
    int result;
  } cases[] = {
      {"file", "file", -2},    // the same file, through the same path
      {"file", "hard", -2},    // through a hard link
      {"soft", "file", -2},    // through a symbolic link
      {"dir", "new", -2},      // a directory as source
      {"file", "dir", -2},     // or as destination
      {"file", "to-dir", -2},  // also behind a link
      {"missing", "new", -10}, {"file", "no-dir/new", -1},
      {longName, "new", -11},  {"file", longName, -11},
      {"file/x", "new", -1},  // a file on the way: not a directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.target);
    EXPECT_EQ(Copy(c.source, c.target), c.result);
    EXPECT_EQ(ReadFile(Path("file")), "content");
    EXPECT_FALSE(Exists(Path("new")));
  }
  EXPECT_TRUE(g_transfers.asked.empty());
  EXPECT_EQ(fsutils_cp(nullptr, Path("new").c_str()), -2);
  EXPECT_EQ(fsutils_cp(Path("file").c_str(), nullptr), -2);
}

TEST_F(FsutilsCpTest, AFailedCopyLeavesNoDestination) {
  const struct {
    fault kind;
    size_t fail_at;
    size_t transfers;
  } cases[] = {
      {fault::io_error, 1, 1},
      {fault::io_error, 2, 2},
      // The source shrank: a transfer that moves nothing ends the copy.
      {fault::nothing_moved, 2, 2},
  };
  ASSERT_TRUE(WriteFile(Path("src"), Data(2 * kMiB + 1)));
  for (const auto& c : cases) {
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::to_string(c.fail_at) + (existed ? " existed" : ""));
      if (existed) {
        ASSERT_TRUE(WriteFile(Path("dst"), "old"));
      }
      g_transfers = transfers();
      g_transfers.kind = c.kind;
      g_transfers.fail_at = c.fail_at;
      EXPECT_EQ(Copy("src", "dst"), -1);
      EXPECT_EQ(g_transfers.asked.size(), c.transfers);
      EXPECT_FALSE(Exists(Path("dst")));
    }
  }
}

TEST_F(FsutilsCpTest, AnInterruptedTransferIsRepeated) {
  const std::string data = Data(kMiB + 3);
  ASSERT_TRUE(WriteFile(Path("src"), data));
  g_transfers.kind = fault::interrupted;
  g_transfers.fail_at = 2;
  ASSERT_EQ(Copy("src", "dst"), 0);
  EXPECT_EQ(g_transfers.asked, (std::vector<size_t>{kMiB, 3, 3}));
  EXPECT_TRUE(ReadFile(Path("dst")) == data);
}

// As root the calls run as kNobody, for whom "secret" is unreadable and
// "closed" (root's, mode 0700) and "read-only" (mode 0555) are closed.
TEST_F(FsutilsCpTest, AccessDenied) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(Path("open"), "open"));
  ASSERT_TRUE(WriteFile(Path("secret"), "secret"));
  ASSERT_EQ(chmod(Path("secret").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("closed").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(Path("closed/file"), "closed"));
  ASSERT_EQ(mkdir(Path("read-only").c_str(), 0555), 0);
  if (geteuid() != 0) {
    // A user's own files: take the rights away from the owner.
    ASSERT_EQ(chmod(Path("secret").c_str(), 0), 0);
    ASSERT_EQ(chmod(Path("closed").c_str(), 0), 0);
  }
  const struct {
    std::string source, target;
  } cases[] = {
      {"secret", "new"},          // the source cannot be opened
      {"closed/file", "new"},     // nor examined
      {"open", "closed/new"},     // the destination cannot be examined
      {"open", "read-only/new"},  // nor created
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.target);
    const std::optional<int> result =
        RunUnprivileged([&] { return Copy(c.source, c.target); });
    if (!result) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(*result, -9);
  }
  EXPECT_FALSE(Exists(Path("new")));
  EXPECT_FALSE(Exists(Path("read-only/new")));
}

}  // namespace
