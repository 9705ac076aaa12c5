// Removal of files and trees and emptying of directories, on real trees in
// a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/fsutils.h"
#include "tests/core/log_capture.h"
#include "tests/core/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace {

using orvim_test::kNobody;
using orvim_test::log_capture;
using orvim_test::RunUnprivileged;
using orvim_test::temp_dir;
using orvim_test::WriteFile;
using lines = std::vector<std::string>;

bool Exists(const std::string& aPath) {
  struct stat st;
  return lstat(aPath.c_str(), &st) == 0;
}

class FsutilsRmTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& aName) const {
    return dir_.path() + "/" + aName;
  }
  void Dir(const std::string& aName) {
    ASSERT_EQ(mkdir(Path(aName).c_str(), 0755), 0) << aName;
  }
  void File(const std::string& aName) {
    ASSERT_TRUE(WriteFile(Path(aName), "data of " + aName)) << aName;
  }
  void Link(const std::string& aTarget, const std::string& aName) {
    ASSERT_EQ(symlink(aTarget.c_str(), Path(aName).c_str()), 0) << aName;
  }
  // A tree of files, links and nested directories under aName; "kept" (a
  // directory outside it, with a file) is the target of one of its links.
  void Tree(const std::string& aName) {
    Dir(aName);
    Dir(aName + "/sub");
    Dir(aName + "/sub/deeper");
    Dir(aName + "/empty");
    File(aName + "/f");
    File(aName + "/sub/g");
    File(aName + "/sub/deeper/h");
    Dir("kept");
    File("kept/k");
    Link(Path("kept"), aName + "/to-dir");
    Link("nowhere", aName + "/sub/dangling");
    ASSERT_EQ(mkfifo(Path(aName + "/sub/fifo").c_str(), 0600), 0);
  }

  temp_dir dir_;
  log_capture log_;
};

TEST_F(FsutilsRmTest, RemovesFilesLinksAndTrees) {
  File("file");
  Dir("target");
  File("target/t");
  Link(Path("target"), "link");
  Link("nowhere", "dangling");
  Tree("tree");
  for (const char* name : {"file", "link", "dangling", "tree"}) {
    EXPECT_EQ(fsutils_rm_r(Path(name).c_str()), 0) << name;
    EXPECT_FALSE(Exists(Path(name))) << name;
  }
  // Links are removed, never followed.
  EXPECT_TRUE(Exists(Path("target/t")));
  EXPECT_TRUE(Exists(Path("kept/k")));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(FsutilsRmTest, TrailingAndRepeatedSlashes) {
  Tree("tree");
  EXPECT_EQ(fsutils_rm_r((Path("tree") + "//").c_str()), 0);
  EXPECT_FALSE(Exists(Path("tree")));
}

TEST_F(FsutilsRmTest, ClearDirEmptiesAndKeepsTheDirectory) {
  Tree("tree");
  Dir("empty");
  for (const char* name : {"tree", "empty"}) {
    EXPECT_EQ(fsutils_clear_dir(Path(name).c_str()), 0) << name;
    EXPECT_TRUE(Exists(Path(name))) << name;
    EXPECT_EQ(rmdir(Path(name).c_str()), 0) << name << " is not empty";
  }
  EXPECT_TRUE(Exists(Path("kept/k")));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(FsutilsRmTest, WhatCannotBeOpened) {
  File("file");
  const std::string missing = Path("missing");
  EXPECT_EQ(fsutils_rm_r(missing.c_str()), -1);
  EXPECT_EQ(fsutils_clear_dir(missing.c_str()), -1);
  EXPECT_EQ(fsutils_clear_dir(Path("file").c_str()), -1);
  EXPECT_TRUE(Exists(Path("file")));
  EXPECT_EQ(log_.Lines(), (lines{"ERROR _T_rm_r: fail: opendir <" + missing +
                                     "> (No such file or directory)",
                                 "ERROR fsutils_clear_dir: fail: opendir <" +
                                     missing + "> (No such file or directory)",
                                 "ERROR fsutils_clear_dir: fail: opendir <" +
                                     Path("file") + "> (Not a directory)"}));
}

TEST_F(FsutilsRmTest, ArgumentsAndPathLimit) {
  // 4095 bytes is within the limit: tried, and missing.
  std::string longest = "/";
  while (longest.size() < 4095) longest += std::string(200, 'a') + "/";
  longest.resize(4095);
  const std::string tooLong = longest + "b";
  EXPECT_EQ(fsutils_rm_r(nullptr), -2);
  EXPECT_EQ(fsutils_rm_r(""), -2);
  EXPECT_EQ(fsutils_rm_r(tooLong.c_str()), -11);
  EXPECT_EQ(fsutils_rm_r(longest.c_str()), -1);
  const lines afterRm = log_.Lines();
  ASSERT_EQ(afterRm.size(), 1u);
  EXPECT_EQ(afterRm[0].rfind("ERROR _T_rm_r: fail: opendir </aaa", 0), 0u);

  log_capture log;
  EXPECT_EQ(fsutils_clear_dir(nullptr), -2);
  EXPECT_EQ(fsutils_clear_dir(""), -2);
  EXPECT_EQ(fsutils_clear_dir(tooLong.c_str()), -11);
  const std::string prefix = "ERROR fsutils_clear_dir: fail: ";
  EXPECT_EQ(
      log.Lines(),
      (lines{prefix + "path is not provided", prefix + "path is not provided",
             prefix + "path is too long (size:4097, max-size:4096)"}));
}

// A chain of directories whose deepest one, "deep", holds an entry whose
// path needs 4097 bytes with its NUL (too long), one that needs 4096 (the
// longest that fits) and short ones. Built and inspected relative to open
// directories, since the long path cannot be named from the root.
class FsutilsRmLongTest : public FsutilsRmTest {
 protected:
  void SetUp() override {
    Dir("top");
    File("top/first");
    std::string rel = "top";
    while (Path(rel).size() < 3900) {
      rel += "/" + std::string(120, 'd');
      Dir(rel);
    }
    deep_ = Path(rel);
    const size_t room = 4096 - deep_.size() - 2;  // "/" and the NUL
    fits_ = std::string(room, 'f');
    tooLong_ = std::string(room + 1, 'x');
    deepFd_ = open(deep_.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(deepFd_, 0);
    for (const std::string& name : Names()) {
      const int fd = openat(deepFd_, name.c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }
  void TearDown() override {
    unlinkat(deepFd_, tooLong_.c_str(), 0);
    close(deepFd_);
  }
  // The entries of "deep": the too-long one among others, so that some
  // come after it whatever order the directory lists them in.
  std::vector<std::string> Names() const {
    return {"a", "b", fits_, tooLong_, "c", "d", "e"};
  }
  bool InDeep(const std::string& aName) const {
    struct stat st;
    return fstatat(deepFd_, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // The lines of a walk from "top" down to "deep": the too-long entry,
  // then one "fail: rm" per level above it, the last from aTopFunction.
  lines Expected(const std::string& aTopFunction) const {
    lines expected = {
        "ERROR _T_rm_r: fail: path is too long (size:4097, "
        "max-size:4096)"};
    for (std::string level = deep_; level != Path("top");
         level.resize(level.rfind('/'))) {
      const bool top = level.rfind('/') == Path("top").size();
      expected.push_back("ERROR " + (top ? aTopFunction : "_T_rm_r") +
                         ": fail: rm <" + level + ">");
    }
    return expected;
  }

  std::string deep_, fits_, tooLong_;
  int deepFd_ = -1;
};

TEST_F(FsutilsRmLongTest, RemoveLeavesTheTooLongEntryAndItsDirectories) {
  EXPECT_EQ(fsutils_rm_r(Path("top").c_str()), -11);
  for (const std::string& name : Names()) {
    EXPECT_EQ(InDeep(name), name == tooLong_) << name;
  }
  EXPECT_EQ(log_.Lines(), Expected("_T_rm_r"));
}

TEST_F(FsutilsRmLongTest, ClearDirLogsItsOwnLevel) {
  EXPECT_EQ(fsutils_clear_dir(Path("top").c_str()), -11);
  for (const std::string& name : Names()) {
    EXPECT_EQ(InDeep(name), name == tooLong_) << name;
  }
  EXPECT_EQ(log_.Lines(), Expected("fsutils_clear_dir"));
}

// Without write rights on "tree/locked" and "root"; as root, the call runs
// as kNobody, who owns everything else.
TEST_F(FsutilsRmTest, PermissionDenied) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  Dir("tree");
  Dir("tree/locked");
  File("tree/locked/f");
  Dir("root");
  Dir("root/mine");
  File("root/mine/a");
  for (const char* name : {"tree/locked", "root"}) {
    ASSERT_EQ(chmod(Path(name).c_str(), 0555), 0);
  }
  if (geteuid() == 0) {
    for (const char* name : {"tree", "root/mine", "root/mine/a"}) {
      ASSERT_EQ(chown(Path(name).c_str(), kNobody, kNobody), 0);
    }
  }
  const std::optional<int> locked =
      RunUnprivileged([&] { return fsutils_rm_r(Path("tree").c_str()); });
  const std::optional<int> parentLocked =
      RunUnprivileged([&] { return fsutils_rm_r(Path("root/mine").c_str()); });
  if (!locked || !parentLocked) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(*locked, -1);
  EXPECT_TRUE(Exists(Path("tree/locked/f")));
  EXPECT_EQ(*parentLocked, -1);
  EXPECT_TRUE(Exists(Path("root/mine")));
  EXPECT_FALSE(Exists(Path("root/mine/a")));
  EXPECT_EQ(log_.Lines(),
            (lines{"ERROR _T_rm_r: fail: opendir <" + Path("tree/locked/f") +
                       "> (Not a directory)",
                   "ERROR _T_rm_r: fail: rm <" + Path("tree/locked/f") + ">",
                   "ERROR _T_rm_r: fail: rm <" + Path("tree/locked") + ">",
                   "ERROR _T_rm_r: fail: rmdir <" + Path("root/mine") +
                       "> (Permission denied)"}));
}

}  // namespace
