// A directory of whole files: what opening it makes and refuses, which
// temporary files opening it removes, and many writers at once.
//
// The test links the refuse_calls library (tests/support/refuse_calls.c),
// so that setting REFUSE_CALLS makes the system refuse unnamed files and
// random bytes without waiting, as some kernels and file systems do: the
// writer then takes its other paths.
#include "src/kelto/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "tests/core/log_capture.h"
#include "tests/support/refusals.h"
#include "tests/support/temp_dir.h"

namespace Ostrel::Support::Orvim::Wim {
namespace {

using orvim_test::Exists;
using orvim_test::ListDirectory;
using orvim_test::log_capture;
using orvim_test::ReadFile;
using orvim_test::temp_dir;
using orvim_test::WriteFile;
using orvim_test::writer_path;

// Has the refusals aRefuse ("tmpfile", "getrandom", both or none) made
// while it lives, each noted in a file of its own. Made before the threads
// of a test start, as it sets the environment.
class refusals_scope {
 public:
  explicit refusals_scope(const std::string& aRefuse)
      : log_(dir_.path() + "/refusals") {
    setenv("REFUSE_CALLS", aRefuse.c_str(), 1);
    setenv("REFUSALS_LOG", log_.c_str(), 1);
  }
  ~refusals_scope() {
    unsetenv("REFUSE_CALLS");
    unsetenv("REFUSALS_LOG");
  }
  refusals_scope(const refusals_scope&) = delete;
  refusals_scope& operator=(const refusals_scope&) = delete;

  // How many times aWhat was refused so far.
  int Count(const std::string& aWhat) const {
    return orvim_test::CountRefusals(log_, aWhat);
  }

 private:
  temp_dir dir_;
  std::string log_;
};

const writer_path kWriterPaths[] = {
    {"unnamed first", ""},
    {"named from the start", "tmpfile"},
    {"named from the start, without random bytes", "tmpfile,getrandom"},
};

TEST(WholeFileDirTest, OpenRefusesALinkInTheDirectorysPlace) {
  const temp_dir dir;
  const std::string outside = dir.path() + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), (dir.path() + "/to-outside").c_str()), 0);
  ASSERT_EQ(symlink((dir.path() + "/nowhere").c_str(),
                    (dir.path() + "/dangling").c_str()),
            0);
  ASSERT_TRUE(WriteFile(dir.path() + "/file", "x"));
  const struct {
    const char* path;  // under the test's directory
    int error;         // 0 where the directory opens
    const char* made;  // the directory that holds the written file
    bool created;      // the directory is new
  } cases[] = {
      {"/new/deeper", 0, "/new/deeper", true},
      {"/new", 0, "/new", false},
      {"/to-outside/reached-through-a-link", 0,
       "/outside/reached-through-a-link", true},
      {"/to-outside", ENOTDIR, nullptr, false},
      {"/dangling", EEXIST, nullptr, false},
      {"/file", EEXIST, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    whole_file_dir opened;
    errno = 0;
    const bool open = opened.open(dir.path() + c.path, 0755);
    EXPECT_EQ(open, c.error == 0);
    EXPECT_EQ(open ? 0 : errno, c.error);
    EXPECT_EQ(opened.fd() >= 0, open);
    EXPECT_EQ(opened.path(), dir.path() + c.path);
    EXPECT_EQ(opened.created(), c.created);
    if (open) {
      opened.write("f", "bytes", 5);
      EXPECT_EQ(ReadFile(dir.path() + c.made + "/f"), "bytes");
    }
  }
  EXPECT_EQ(ListDirectory(outside),
            std::vector<std::string>{"reached-through-a-link"});
  EXPECT_FALSE(Exists(dir.path() + "/nowhere"));
}

TEST(WholeFileDirTest, OpenRemovesOnlyAbandonedTemporaryFiles) {
  const temp_dir dir;
  const std::string path = dir.path() + "/event";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  for (const char* name : {".part-abandoned", ".part-held", ".partial",
                           "event.json", "id_a_type_0.jpeg"}) {
    ASSERT_TRUE(WriteFile(path + "/" + name, name));
  }
  ASSERT_EQ(mkdir((path + "/.part-directory").c_str(), 0755), 0);
  const std::string outside = dir.path() + "/outside";
  ASSERT_TRUE(WriteFile(outside, "kept"));
  ASSERT_EQ(symlink(outside.c_str(), (path + "/.part-link").c_str()), 0);
  // A writer that is still at work holds a lock on its temporary file.
  const int held = open((path + "/.part-held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  log_capture log;
  whole_file_dir opened;
  ASSERT_TRUE(opened.open(path, 0755));
  EXPECT_EQ(
      ListDirectory(path),
      (std::vector<std::string>{".part-directory", ".part-held", ".part-link",
                                ".partial", "event.json", "id_a_type_0.jpeg"}));
  EXPECT_EQ(ReadFile(path + "/.part-held"), ".part-held");
  EXPECT_EQ(ReadFile(outside), "kept");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "INFO _T_remove_abandoned: done: unlink <" + path +
                             "/.part-abandoned> (abandoned)"});

  // Once its writer is gone, the next opening removes it.
  close(held);
  whole_file_dir again;
  ASSERT_TRUE(again.open(path, 0755));
  EXPECT_FALSE(Exists(path + "/.part-held"));
}

// Several threads write into one directory, each its own files and all of
// them one shared name, while others open the same directory again and
// again, each opening looking for abandoned temporary files. Every write
// succeeds, and the directory ends with whole files only.
TEST(WholeFileDirTest, ManyWritersAtOnce) {
  constexpr int kWriters = 4;
  constexpr int kFiles = 100;
  for (const writer_path& path : kWriterPaths) {
    SCOPED_TRACE(path.name);
    const temp_dir dir;
    const refusals_scope refusals(path.refuse);
    log_capture log;
    whole_file_dir opened;
    ASSERT_TRUE(opened.open(dir.path(), 0755));

    std::atomic<int> failures{0};
    std::atomic<int> writing{kWriters};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer) {
      threads.emplace_back([&, writer] {
        const std::string own(1000 + writer, static_cast<char>('a' + writer));
        for (int file = 0; file < kFiles; ++file) {
          const std::string name =
              std::to_string(writer) + "-" + std::to_string(file);
          try {
            opened.write(name, name.data(), name.size());
            opened.write("shared", own.data(), own.size());
          } catch (const internal_error&) {
            ++failures;
          }
        }
        --writing;
      });
    }
    threads.emplace_back([&] {
      while (writing > 0) {
        whole_file_dir sweeper;
        if (!sweeper.open(dir.path(), 0755)) ++failures;
      }
    });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures, 0);
    for (const std::string& line : log.Lines()) {
      if (line.find("fail") != std::string::npos) ADD_FAILURE() << line;
    }
    const std::vector<std::string> names = ListDirectory(dir.path());
    EXPECT_EQ(names.size(), kWriters * kFiles + 1u);
    for (const std::string& name : names) {
      if (name == "shared") {
        const std::string shared = ReadFile(dir.path() + "/shared");
        ASSERT_GE(shared.size(), 1000u);
        EXPECT_EQ(shared, std::string(shared.size(), shared[0]));
        EXPECT_EQ(shared.size(), 1000u + (shared[0] - 'a'));
      } else {
        EXPECT_EQ(ReadFile(dir.path() + "/" + name), name);
      }
    }
    const bool named = path.refuse[0] != '\0';
    EXPECT_EQ(refusals.Count("tmpfile"), named ? 2 * kWriters * kFiles : 0);
    const bool random =
        std::string(path.refuse).find("getrandom") == std::string::npos;
    EXPECT_EQ(refusals.Count("getrandom") >= 2 * kWriters * kFiles, !random);
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Wim
