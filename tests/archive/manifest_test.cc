// Completion records: digests of bytes and of files, the manifest's text
// both ways, and what the standard `sha256sum -c` makes of it.
#include "archive/manifest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

// Entries compared and shown in the tests' messages; found by argument-
// dependent lookup.
namespace Ostrel::Support::Orvim::Archive {

bool operator==(const manifest_entry& aLeft, const manifest_entry& aRight) {
  return aLeft.name_ == aRight.name_ && aLeft.digest_ == aRight.digest_;
}

void PrintTo(const manifest_entry& aEntry, std::ostream* aOut) {
  *aOut << aEntry.digest_ << "  " << aEntry.name_;
}

}  // namespace Ostrel::Support::Orvim::Archive

namespace {

using namespace Ostrel::Support::Orvim::Archive;
using orvim_test::process_result;
using orvim_test::ReadFile;
using orvim_test::RunProcess;
using orvim_test::temp_dir;
using orvim_test::WriteFile;

const std::string kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kAbcDigest =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The digest of the 56-character input below. With one byte of padding mark and eight of length it
// comes to 65 bytes, one more than a 64-byte SHA-256 block, so a second block is needed.
const std::string kTwoBlockDigest =
    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";

// Two spaces and a closing line feed are part of the format that the parser demands; the malformed
// cases below break pieces of it.
std::string Line(const std::string& aDigest, const std::string& aName) {
  return aDigest + "  " + aName + "\n";
}

// Runs aCommand with the shell in the directory aDir.
process_result RunIn(const std::string& aDir, const std::string& aCommand) {
  // The directory goes in as $1, not pasted into the command, so its characters need no quoting;
  // "sh" only fills $0.
  return RunProcess({"/bin/sh", "-c", "cd \"$1\" && " + aCommand, "sh", aDir});
}

// Gives each test its own directory and a descriptor of it, because the functions that read files
// take the directory as a descriptor and not as a path.
class ManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  std::string Path(const std::string& aName) const {
    return dir_.path() + "/" + aName;
  }
  void File(const std::string& aName, const std::string& aData) {
    ASSERT_TRUE(WriteFile(Path(aName), aData)) << aName;
  }

  temp_dir dir_;
  int fd_ = -1;
};

TEST_F(ManifestTest, DigestsOfKnownVectors) {
  const struct {
    std::string data;
    std::string digest;
  } cases[] = {
      {"", kEmptyDigest},
      {"abc", kAbcDigest},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       kTwoBlockDigest},
  };
  for (const auto& c : cases) {
    // The same bytes go through memory and through a file, and both must give the known digest.
    EXPECT_EQ(Manifest__Digest(c.data.data(), c.data.size()), c.digest)
        << c.data;
    File("file", c.data);
    std::string digest;
    EXPECT_TRUE(Manifest__DigestFile(fd_, "file", &digest)) << c.data;
    EXPECT_EQ(digest, c.digest) << c.data;
  }
}

// A file of several read blocks, one of them partial: every block counts,
// as `sha256sum` computes it on its own.
TEST_F(ManifestTest, DigestOfAFileOfSeveralBlocks) {
  std::string data;
  // Grows to at least 2621440 bytes (2.5 MiB). The numbers differ from step to step (0,
  // 2654435761, ...), so a block skipped, repeated or taken out of order changes the digest.
  for (size_t i = 0; data.size() < (5u << 20) / 2; ++i) {
    data += std::to_string(i * 2654435761u) + ",";
  }
  File("large", data);
  std::string digest;
  ASSERT_TRUE(Manifest__DigestFile(fd_, "large", &digest));
  EXPECT_EQ(digest, Manifest__Digest(data.data(), data.size()));
  const process_result sum = RunIn(dir_.path(), "sha256sum large");
  ASSERT_EQ(sum.status, 0) << sum.err;
  EXPECT_EQ(sum.out, Line(digest, "large"));
}

// What is not a regular file reached without a link is never read, and a
// FIFO is not waited on.
TEST_F(ManifestTest, DigestFileRefusesAllButRegularFiles) {
  File("target", "abc");
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test rather
  // than fail it.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"missing", ENOENT},
      {"link", ELOOP},
      {"dir", EINVAL},
      {"fifo", EINVAL},
  };
  for (const auto& c : cases) {
    // A mark that shows whether a refused call touched its output.
    std::string digest = "unchanged";
    // Cleared so that a code left by the previous case cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(Manifest__DigestFile(fd_, c.name, &digest)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_EQ(digest, "unchanged") << c.name;
  }
  std::string digest;
  EXPECT_TRUE(Manifest__DigestFile(fd_, "target", &digest));
  EXPECT_EQ(digest, kAbcDigest);
}

TEST_F(ManifestTest, ReadsTheManifestWholeUpToItsLimit) {
  std::string text = "unchanged";
  EXPECT_FALSE(Manifest__Read(fd_, &text));
  EXPECT_EQ(errno, ENOENT);
  // A link may be made before its target; by the time of the read the target is a regular file
  // with a valid line, so only the link can be the reason for the refusal.
  ASSERT_EQ(symlink("target", Path(kManifestName).c_str()), 0);
  File("target", Line(kAbcDigest, "a"));
  EXPECT_FALSE(Manifest__Read(fd_, &text));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(text, "unchanged");

  // The largest manifest read, then one byte more, as sparse files.
  ASSERT_EQ(unlink(Path(kManifestName).c_str()), 0);
  File(kManifestName, "");
  const off_t largest = 16 << 20;
  // truncate extends the file with zero bytes, which is why the text read is expected to be
  // 16777216 NULs.
  ASSERT_EQ(truncate(Path(kManifestName).c_str(), largest), 0);
  EXPECT_TRUE(Manifest__Read(fd_, &text));
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of 16 MiB.
  EXPECT_TRUE(text == std::string(largest, '\0'));
  ASSERT_EQ(truncate(Path(kManifestName).c_str(), largest + 1), 0);
  text = "unchanged";
  EXPECT_FALSE(Manifest__Read(fd_, &text));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(text, "unchanged");
}

TEST(ManifestTextTest, ComposesSortedAndParsesBack) {
  // Given out of order on purpose. Byte order puts 'Z' (0x5a) before the lower-case names, and the
  // backslash (0x5c) before the underscore (0x5f), so id_a\b comes before id_a_type.
  const std::vector<manifest_entry> entries = {
      {"id_b_type_2.jpeg", kAbcDigest},      {"event.json", kEmptyDigest},
      {"id_a_type_1.jpeg", kTwoBlockDigest}, {"Z upper and space", kAbcDigest},
      {"id_a\\b_type_3.jpeg", kEmptyDigest},
  };
  const std::string text = Manifest__Compose(entries);
  // A backslash stands as it is, unlike in the escaped lines of sha256sum.
  EXPECT_EQ(text, Line(kAbcDigest, "Z upper and space") +
                      Line(kEmptyDigest, "event.json") +
                      Line(kEmptyDigest, "id_a\\b_type_3.jpeg") +
                      Line(kTwoBlockDigest, "id_a_type_1.jpeg") +
                      Line(kAbcDigest, "id_b_type_2.jpeg"));
  std::vector<manifest_entry> parsed;
  ASSERT_TRUE(Manifest__Parse(text, &parsed));
  EXPECT_EQ(parsed,
            (std::vector<manifest_entry>{entries[3], entries[1], entries[4],
                                         entries[2], entries[0]}));
  EXPECT_EQ(Manifest__Compose(parsed), text);
  // Lines in any order are read as they stand.
  ASSERT_TRUE(Manifest__Parse(Line(kAbcDigest, "b") + Line(kEmptyDigest, "a"),
                              &parsed));
  // parsed held five entries before this call and now holds two: a successful parse replaces the
  // old content.
  EXPECT_EQ(parsed, (std::vector<manifest_entry>{{"b", kAbcDigest},
                                                 {"a", kEmptyDigest}}));
}

TEST(ManifestTextTest, RefusesMalformedText) {
  const std::string d = kAbcDigest;
  const std::string upper =
      "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  // The 63 and 65 digits come from dropping the first digit and from appending one. The duplicate
  // has another name between its two lines, so comparing neighbours alone would not find it.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty text", ""},
      {"no final line feed", d + "  a"},
      {"final line without line feed", Line(d, "a") + d + "  b"},
      {"blank line", Line(d, "a") + "\n" + Line(d, "b")},
      {"upper-case digits", Line(upper, "a")},
      {"63 digits", Line(d.substr(1), "a")},
      {"65 digits", Line(d + "0", "a")},
      {"not hexadecimal", Line("g" + d.substr(1), "a")},
      {"one space", d + " a\n"},
      {"a tab", d + "\ta\n"},
      {"binary mark", d + " *a\n"},
      {"empty name", d + "  \n"},
      {"name with '/'", Line(d, "sub/a")},
      {"escaped name", "\\" + Line(d, "a\\nb")},
      {"carriage return", Line(d, "a\r")},
      {"name with NUL", Line(d, std::string("a\0b", 3))},
      {"duplicate name", Line(d, "a") + Line(kEmptyDigest, "b") + Line(d, "a")},
      {"digest only", d + "\n"},
  };
  for (const auto& c : cases) {
    // An entry already there must survive: a refused text leaves the output as it was.
    std::vector<manifest_entry> entries = {{"kept", d}};
    EXPECT_FALSE(Manifest__Parse(c.text, &entries)) << c.what;
    ASSERT_EQ(entries.size(), 1u) << c.what;
    EXPECT_EQ(entries[0].name_, "kept") << c.what;
  }
}

TEST(ManifestTextTest, NamesThatFit) {
  for (const std::string& name :
       {std::string("event.json"), std::string("id_x y_type_1.jpeg"),
        std::string(".hidden"), std::string("\xc3\xa9"), std::string("a\\b"),
        std::string("\\")}) {
    EXPECT_TRUE(Manifest__NameFits(name)) << name;
  }
  // The length 3 keeps the NUL inside the string; from the bare literal it would be just "a", a
  // name that fits.
  for (const std::string& name :
       {std::string(""), std::string("a/b"), std::string("a\nb"),
        std::string("a\rb"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(Manifest__NameFits(name)) << name;
  }
}

// The standard tools read the composed manifest, and it reads theirs.
TEST_F(ManifestTest, StandardToolsAgree) {
  // Listed in the order in which the shell expands *, so that the parsed entries can be compared
  // one by one.
  const std::vector<std::string> names = {"event.json", "id_7_type_1.jpeg",
                                          "id_8 9_type_2.jpeg"};
  std::vector<manifest_entry> entries;
  for (const std::string& name : names) {
    File(name, "bytes of " + name);
    std::string digest;
    ASSERT_TRUE(Manifest__DigestFile(fd_, name, &digest)) << name;
    entries.push_back({name, digest});
  }
  // No manifest exists yet, and * skips names with a leading dot, so the tool's output has just
  // the three files.
  const process_result sum = RunIn(dir_.path(), "sha256sum -- *");
  ASSERT_EQ(sum.status, 0) << sum.err;
  std::vector<manifest_entry> parsed;
  ASSERT_TRUE(Manifest__Parse(sum.out, &parsed)) << sum.out;
  EXPECT_EQ(parsed, entries);

  // A name with a backslash, which sha256sum itself writes escaped: its
  // plain line is read as it stands.
  const std::string backslash = "id_a\\b_type_3.jpeg";
  File(backslash, "bytes of the backslash");
  std::string digest;
  ASSERT_TRUE(Manifest__DigestFile(fd_, backslash, &digest));
  entries.push_back({backslash, digest});
  File(kManifestName, Manifest__Compose(entries));
  // --strict turns a line the tool cannot read into a failing status, where it would otherwise
  // only warn.
  process_result check =
      RunIn(dir_.path(), "sha256sum --check --strict .sha256");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out,
            "event.json: OK\nid_7_type_1.jpeg: OK\nid_8 9_type_2.jpeg: OK\n"
            "id_a\\b_type_3.jpeg: OK\n");

  std::string flipped = ReadFile(Path("id_7_type_1.jpeg"));
  // Turns the 'e' of "bytes" into 'd' (0x65 to 0x64). The size stays the same, so the digest alone
  // can tell.
  flipped[3] ^= 1;
  File("id_7_type_1.jpeg", flipped);
  check = RunIn(dir_.path(), "sha256sum --check --strict .sha256");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "event.json: OK\nid_7_type_1.jpeg: FAILED\n"
            "id_8 9_type_2.jpeg: OK\nid_a\\b_type_3.jpeg: OK\n");
}

}  // namespace
