// Checking an archive: real event directories in a temporary root, made
// complete with their manifests, then damaged one way at a time.
#include "archive/verify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive/manifest.h"
#include "tests/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace Ostrel::Support::Orvim::Archive;
using orvim_test::log_capture;
using orvim_test::ReadFile;
using orvim_test::temp_dir;
using orvim_test::WriteFile;
using lines = std::vector<std::string>;

struct verify_result {
  int status = -1;
  std::string out;
};

verify_result Verify(const std::string& aRoot) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  verify_result result;
  result.status = Verify__Run(aRoot, out);
  fclose(out);
  result.out.assign(buffer, size);
  free(buffer);
  return result;
}

const char kFirstImage[] = "id_a_type_1.jpeg";
const char kSecondImage[] = "id_b_type_2.jpeg";

class VerifyTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& aName) const {
    return base_ + "/" + aName;
  }
  void Dir(const std::string& aName) {
    ASSERT_EQ(mkdir(Path(aName).c_str(), 0755), 0) << aName;
  }
  void File(const std::string& aName, const std::string& aData) {
    ASSERT_TRUE(WriteFile(Path(aName), aData)) << aName;
  }
  void Link(const std::string& aTarget, const std::string& aName) {
    ASSERT_EQ(symlink(aTarget.c_str(), Path(aName).c_str()), 0) << aName;
  }
  // Makes the complete event directory aName: an event file, two images,
  // a dot file that no manifest lists, and the manifest.
  void Event(const std::string& aName) {
    Dir(aName);
    std::vector<manifest_entry> entries;
    for (const char* file : {"event.json", kFirstImage, kSecondImage}) {
      const std::string data = aName + " holds " + file;
      File(aName + "/" + file, data);
      entries.push_back({file, Manifest__Digest(data.data(), data.size())});
    }
    File(aName + "/.part-0123", "left over");
    File(aName + "/" + kManifestName, Manifest__Compose(entries));
  }
  void FlipByte(const std::string& aName) {
    std::string data = ReadFile(Path(aName));
    ASSERT_FALSE(data.empty()) << aName;
    data[data.size() / 2] ^= 0x20;
    File(aName, data);
  }
  // Moves aName to "kept" in the root and puts a link to it in its place.
  void ReplaceByLink(const std::string& aName) {
    ASSERT_EQ(rename(Path(aName).c_str(), Path("kept").c_str()), 0) << aName;
    Link(Path("kept"), aName);
  }
  void Remove(const std::string& aName) {
    ASSERT_EQ(unlink(Path(aName).c_str()), 0) << aName;
  }

  temp_dir root_;
  // Where the helpers make things: the root, unless a test moves it.
  std::string base_ = root_.path();
  log_capture log_;
};

// Entries of the root that are not event directories are left alone, and
// dot files in an event directory are not listed.
TEST_F(VerifyTest, PassesACleanArchive) {
  Event("100_1");
  Event("-5_2");
  Event("0_18446744073709551615");
  File(".orvim-archive.lock", "");
  File("notes.txt", "x");
  File("7_8", "a file, not a directory");
  Link("nowhere", "not_an_event");
  for (const char* name : {"README", "12_x", "12_", "_3", "1-2_3", "--1_2",
                           "1_2_3", ".4_5", "+4_5", " 4_5"}) {
    Dir(name);
  }
  const verify_result result = Verify(root_.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.out,
      "summary: events:3 intact:3 damaged:0 incomplete:0 absent:0 norecord:3 "
      "catalog:0\n");
  EXPECT_EQ(log_.Lines(),
            lines{"INFO finish: done: verify <" + root_.path() +
                  "> (events:3, intact:3, damaged:0, "
                  "incomplete:0, absent:0, norecord:3, catalog:0)"});
}

TEST_F(VerifyTest, EmptyRootIsIntact) {
  const verify_result result = Verify(root_.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.out,
      "summary: events:0 intact:0 damaged:0 incomplete:0 absent:0 norecord:0 "
      "catalog:0\n");
}

// One kind of damage at a time, on an archive of one event; each must make
// the run fail with exactly its own lines, and log its reason where there
// is one beyond the line ("ROOT" stands for the root's path).
TEST_F(VerifyTest, FindsEachKindOfDamage) {
  const std::string image = std::string("100_1/") + kFirstImage;
  const std::string manifest = std::string("100_1/") + kManifestName;
  const std::string damaged =
      "summary: events:1 intact:0 damaged:1 incomplete:0 absent:0 norecord:1 "
      "catalog:0\n";
  const std::string incomplete =
      "summary: events:1 intact:0 damaged:0 incomplete:1 absent:0 norecord:0 "
      "catalog:0\n";
  // A manifest that cannot be read tells nothing of a record.
  const std::string unread =
      "summary: events:1 intact:0 damaged:1 incomplete:0 absent:0 norecord:0 "
      "catalog:0\n";
  const struct {
    const char* what;
    std::function<void()> damage;
    std::string out;
    std::string log;  // the start of the only line above INFO, if any
  } cases[] = {
      {"flipped byte", [&] { FlipByte(image); },
       "mismatch " + image + "\n" + damaged,
       "WARN files: fail: verify <ROOT/" + image + "> (expected:"},
      {"missing file", [&] { Remove(image); },
       "missing " + image + "\n" + damaged, ""},
      {"extra file", [&] { File("100_1/extra.txt", ""); },
       "unlisted 100_1/extra.txt\n" + damaged, ""},
      {"extra directory", [&] { Dir("100_1/sub"); },
       "unlisted 100_1/sub\n" + damaged, ""},
      {"no manifest", [&] { Remove(manifest); },
       "incomplete 100_1\n" + incomplete, ""},
      {"manifest without its last line feed",
       [&] {
         const std::string text = ReadFile(Path(manifest));
         File(manifest, text.substr(0, text.size() - 1));
       },
       "malformed " + manifest + "\n" + damaged,
       "WARN event: fail: parse <ROOT/" + manifest + ">"},
      {"manifest in upper case",
       [&] {
         std::string text = ReadFile(Path(manifest));
         for (char& c : text) c = static_cast<char>(toupper(c));
         File(manifest, text);
       },
       "malformed " + manifest + "\n" + damaged,
       "WARN event: fail: parse <ROOT/" + manifest + ">"},
      {"link in a listed file's place", [&] { ReplaceByLink(image); },
       "unreadable " + image + "\n" + damaged,
       "ERROR unreadable: fail: open <ROOT/" + image +
           "> (Too many levels of symbolic links)"},
      {"FIFO in a listed file's place",
       [&] {
         Remove(image);
         ASSERT_EQ(mkfifo(Path(image).c_str(), 0644), 0);
       },
       "unreadable " + image + "\n" + damaged,
       "ERROR unreadable: fail: open <ROOT/" + image +
           "> (not a regular file)"},
      {"link in the manifest's place", [&] { ReplaceByLink(manifest); },
       "unreadable " + manifest + "\n" + unread,
       "ERROR unreadable: fail: open <ROOT/" + manifest +
           "> (Too many levels of symbolic links)"},
      // The link leads to a complete event; it is not followed.
      {"link in the event directory's place", [&] { ReplaceByLink("100_1"); },
       "incomplete 100_1\n" + incomplete, ""},
      {"several at once, in order of names",
       [&] {
         File("100_1/a-extra", "");
         FlipByte(std::string("100_1/") + kSecondImage);
         Remove("100_1/event.json");
         File("100_1/z-extra", "");
       },
       "unlisted 100_1/a-extra\nmissing 100_1/event.json\nmismatch " +
           std::string("100_1/") + kSecondImage + "\nunlisted 100_1/z-extra\n" +
           damaged,
       "WARN files: fail: verify <ROOT/100_1/" + std::string(kSecondImage) +
           "> (expected:"},
  };
  for (const auto& c : cases) {
    temp_dir fresh;
    base_ = fresh.path();
    Event("100_1");
    c.damage();
    log_capture log;
    const verify_result result = Verify(base_);
    EXPECT_EQ(result.status, 70) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    lines reasons;
    for (const std::string& line : log.Lines()) {
      if (line.rfind("INFO ", 0) != 0) reasons.push_back(line);
    }
    if (c.log.empty()) {
      EXPECT_EQ(reasons, lines{}) << c.what;
      continue;
    }
    std::string expected = c.log;
    expected.replace(expected.find("ROOT"), 4, base_);
    ASSERT_EQ(reasons.size(), 1u) << c.what;
    EXPECT_EQ(reasons[0].substr(0, expected.size()), expected) << c.what;
  }
}

// Directories in byte-wise order of their names; each event counted once,
// whatever the number of its problems.
TEST_F(VerifyTest, CountsEventsInOrder) {
  for (const char* name : {"9_1", "10_1", "-1_1", "10_2"}) Event(name);
  Dir("11_1");
  FlipByte("9_1/event.json");
  Remove(std::string("-1_1/") + kFirstImage);
  File("-1_1/extra", "");
  const verify_result result = Verify(root_.path());
  EXPECT_EQ(result.status, 70);
  EXPECT_EQ(
      result.out,
      "unlisted -1_1/extra\nmissing -1_1/id_a_type_1.jpeg\n"
      "incomplete 11_1\nmismatch 9_1/event.json\n"
      "summary: events:5 intact:2 damaged:2 incomplete:1 absent:0 norecord:4 "
      "catalog:0\n");
  EXPECT_EQ(log_.Lines().back(),
            "INFO finish: done: verify <" + root_.path() +
                "> (events:5, intact:2, damaged:2, "
                "incomplete:1, absent:0, norecord:4, catalog:0)");
}

TEST_F(VerifyTest, RootThatCannotBeListed) {
  File("file", "");
  const struct {
    std::string root;
    std::string reason;
  } cases[] = {
      {Path("missing"), "No such file or directory"},
      {Path("file"), "Not a directory"},
  };
  for (const auto& c : cases) {
    log_capture log;
    const verify_result result = Verify(c.root);
    EXPECT_EQ(result.status, 70) << c.root;
    EXPECT_EQ(result.out, "") << c.root;
    EXPECT_EQ(log.Lines(), lines{"ERROR TreeCheck__Run: fail: opendir <" +
                                 c.root + "> (" + c.reason + ")"});
  }
}

}  // namespace
