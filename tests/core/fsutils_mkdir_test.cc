// Directory creation on a real file system.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/fsutils.h"
#include "tests/support/temp_dir.h"
#include "tests/support/umask_scope.h"

namespace {

using orvim_test::temp_dir;
using orvim_test::umask_scope;

// stat follows symbolic links, so a link to a directory counts as one, while a dangling link gives
// false just like a missing path.
bool IsDir(const std::string& aPath) {
  struct stat st;
  return stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Masking with 07777 drops the file type bits and keeps the permission, set-id and sticky bits. A
// failed stat gives 0, which matches none of the modes expected below.
mode_t ModeOf(const std::string& aPath) {
  struct stat st;
  return stat(aPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(FsutilsCreateDir, CreatesEveryMissingLevelWithTheModeLessTheMask) {
  temp_dir dir;
  // Under this mask 0777 becomes 0755, which is expected of the intermediate levels as well as the
  // last one.
  umask_scope mask(022);
  const std::string base = dir.path() + "/x";
  ASSERT_EQ(fsutils_create_dir_r(0777, (base + "/y/z").c_str()), 0);
  for (const std::string& p : {base, base + "/y", base + "/y/z"}) {
    EXPECT_TRUE(IsDir(p)) << p;
    EXPECT_EQ(ModeOf(p), 0755u) << p;
  }
}

TEST(FsutilsCreateDir, ExistingDirectoriesAndOddSeparators) {
  temp_dir dir;
  ASSERT_EQ(mkdir((dir.path() + "/keep").c_str(), 0700), 0);
  EXPECT_EQ(fsutils_create_dir_r(0755, (dir.path() + "/keep").c_str()), 0);
  EXPECT_EQ(ModeOf(dir.path() + "/keep"), 0700u);  // left as it was
  EXPECT_EQ(fsutils_create_dir_r(0755, "/"), 0);
  EXPECT_EQ(fsutils_create_dir_r(0755, (dir.path() + "/a/b/").c_str()), 0);
  EXPECT_EQ(fsutils_create_dir_r(0755, (dir.path() + "/c//d").c_str()), 0);
  EXPECT_EQ(fsutils_create_dir_r(0755, (dir.path() + "//e///f//").c_str()), 0);
  for (const char* p : {"/a/b", "/c/d", "/e/f"}) {
    EXPECT_TRUE(IsDir(dir.path() + p)) << p;
  }
}

TEST(FsutilsCreateDir, FilesInTheWayFail) {
  temp_dir dir;
  const std::string file = dir.path() + "/f";
  ASSERT_TRUE(orvim_test::WriteFile(file, "x"));
  EXPECT_EQ(fsutils_create_dir_r(0755, file.c_str()), -1);
  EXPECT_EQ(fsutils_create_dir_r(0755, (file + "/sub").c_str()), -1);
  EXPECT_EQ(errno, ENOTDIR);
  const std::string dangling = dir.path() + "/dangling";
  ASSERT_EQ(symlink((dir.path() + "/nowhere").c_str(), dangling.c_str()), 0);
  // mkdir fails on a name taken by a symbolic link even if the link points nowhere, so the target
  // must not appear either.
  EXPECT_EQ(fsutils_create_dir_r(0755, dangling.c_str()), -1);
  EXPECT_FALSE(IsDir(dir.path() + "/nowhere"));
}

TEST(FsutilsCreateDir, SymlinkToADirectoryCounts) {
  temp_dir dir;
  ASSERT_EQ(mkdir((dir.path() + "/real").c_str(), 0755), 0);
  // The relative target resolves from the link's own directory, not from the working directory.
  ASSERT_EQ(symlink("real", (dir.path() + "/link").c_str()), 0);
  EXPECT_EQ(fsutils_create_dir_r(0755, (dir.path() + "/link/n").c_str()), 0);
  EXPECT_TRUE(IsDir(dir.path() + "/real/n"));
}

TEST(FsutilsCreateDir, RelativeEmptyAndTooLongPathsAreRefusedAtOnce) {
  temp_dir dir;
  // Relative paths now resolve inside dir, so the check for "/out" below would notice a directory
  // made by the refused call.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(fsutils_create_dir_r(0755, "out/dir"), -1);
  EXPECT_EQ(fsutils_create_dir_r(0755, ""), -1);
  EXPECT_FALSE(IsDir(dir.path() + "/out"));

  // 4095 bytes are attempted (and fail on the name's length); 4096 are not.
  std::string longest = dir.path() + "/";
  // A single name fills the path up to the limit. It is far longer than one path component may be,
  // so ENAMETOOLONG shows that the system was really asked.
  longest.append(4095 - longest.size(), 'n');
  ASSERT_EQ(longest.size(), 4095u);
  errno = 0;
  EXPECT_EQ(fsutils_create_dir_r(0755, longest.c_str()), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // Cleared so that a 0 after the call shows that the path was refused without a failing system
  // call.
  errno = 0;
  EXPECT_EQ(fsutils_create_dir_r(0755, (longest + "n").c_str()), -1);
  EXPECT_EQ(errno, 0);
}

TEST(FsutilsCreateDir, DeepPathOfExactly4095BytesIsCreated) {
  temp_dir dir;
  std::string path = dir.path();
  while (path.size() + 101 <= 4095) path += "/" + std::string(100, 'd');
  // The last name takes up whatever the 101-byte steps left over. With a 20-byte base, 40 steps
  // reach 4060 bytes, then "/" and 34 letters make 4095. Each name stays short enough, so only the
  // total length is put to the test.
  path += "/" + std::string(4095 - path.size() - 1, 'e');
  ASSERT_EQ(path.size(), 4095u);
  EXPECT_EQ(fsutils_create_dir_r(0755, path.c_str()), 0);
  EXPECT_TRUE(IsDir(path));
}

TEST(FsutilsMkdir, BufferIsRestoredOnSuccessAndFailure) {
  temp_dir dir;
  ASSERT_TRUE(orvim_test::WriteFile(dir.path() + "/file", ""));
  for (const std::string& p :
       {dir.path() + "/p/q/r/", dir.path() + "/file/q/r", dir.path() + "//s"}) {
    std::string buffer = p;
    // The result is ignored because the path through "file" cannot be created; what matters is
    // that the writable buffer comes back unchanged either way.
    fsutils_mkdir_r(0755, buffer.data(), buffer.size());
    EXPECT_EQ(buffer, p);
    EXPECT_EQ(std::string(buffer.c_str()), p);  // no NUL left inside
  }
  EXPECT_TRUE(IsDir(dir.path() + "/p/q/r"));
  EXPECT_FALSE(IsDir(dir.path() + "/file/q"));
}

}  // namespace
