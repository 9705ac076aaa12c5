/*
 * Makes an archive root on disk without a sync and runs the program on it. The constructor creates
 * the directory, then an Event call adds one event's files and, for a complete event, a manifest
 * and rows in a catalog that the first such call opens and the object keeps open. Run hands the
 * root and the log file to the program through its environment, and LastLog reads that same log.
 */
#include "tests/archive/made_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/catalog/catalog_rows.h"
#include "archive/event_dirs.h"
#include "archive/manifest.h"
#include "archive/record/event_record.h"
#include "archive/state/archive_state.h"

namespace orvim_test {

namespace archive = Ostrel::Support::Orvim::Archive;

made_root::made_root() { EXPECT_EQ(mkdir(path_.c_str(), 0755), 0); }

void made_root::Event(const std::string& aDir, bool aComplete,
                      const std::vector<size_t>& aImages) {
  int64_t seconds = 0;
  ASSERT_TRUE(archive::EventDirs__Seconds(aDir, &seconds)) << aDir;
  const std::string dir = path_ + "/" + aDir;
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << aDir;
  orvim::archive::EventRecord record;
  auto* event = record.mutable_event();
  // The part after the underscore is the id: "100_7" gives 7.
  event->set_event_id(std::stoull(aDir.substr(aDir.find('_') + 1)));
  event->mutable_timestamp()->set_seconds(seconds);
  event->set_lane("PI-PL-W1");
  event->set_vrp("WX" + aDir);
  record.mutable_images()->set_event_id(event->event_id());
  std::vector<archive::manifest_entry> entries;
  const auto file = [&](const std::string& aName, const std::string& aData) {
    ASSERT_TRUE(WriteFile(dir + "/" + aName, aData)) << aName;
    entries.push_back(
        {aName, archive::Manifest__Digest(aData.data(), aData.size())});
  };
  for (size_t i = 0; i < aImages.size(); ++i) {
    auto* image = record.mutable_images()->add_images();
    image->set_id(std::to_string(i));
    image->set_file("id_" + image->id() + "_type_0.jpeg");
    image->set_bytes(aImages[i]);
    // Sizes {10, 3} give ten 'a' and three 'b', so images of equal size still have different
    // digests.
    const std::string data(aImages[i], static_cast<char>('a' + i));
    file(image->file(), data);
    // file() has just appended this image's entry, so the last one holds its digest.
    image->set_sha256(entries.back().digest_);
  }
  // Composed after the loop, since the record carries the digest of each image.
  std::string text;
  ASSERT_TRUE(archive::EventRecord__Compose(record, &text));
  file(archive::kRecordFileName, text);
  file("event.json", "{\"dir\":\"" + aDir + "\"}\n");
  if (!aComplete) return;
  ASSERT_TRUE(WriteFile(dir + "/" + archive::kManifestName,
                        archive::Manifest__Compose(entries)));
  if (!catalog_) {
    catalog_ = std::make_unique<archive::catalog_db>();
    ASSERT_TRUE(catalog_->open(path_ + "/" + archive::kCatalogName,
                               archive::catalog_db::access::write));
  }
  archive::catalog_rows(*catalog_).put(aDir, record, "2026-01-01T12:00:00Z");
}

void made_root::State(const orvim::archive::ArchiveState& aState) const {
  archive::ArchiveState__Write(path_, aState);
}

process_result made_root::Run(const std::vector<std::string>& aArgs,
                              env_changes_t aEnv) const {
  std::vector<std::string> argv = {ORVIM_ARCHIVE_PATH};
  argv.insert(argv.end(), aArgs.begin(), aArgs.end());
  // emplace keeps a key that aEnv already has, so a test's own ROOT_DIR or RPC_TARGET wins over
  // these defaults.
  aEnv.emplace("JOTRA_LOG_FILE", log_);
  aEnv.emplace("ROOT_DIR", path_);
  aEnv.emplace("RPC_TARGET", std::nullopt);
  return RunProcess(argv, aEnv);
}

std::string made_root::LastLog() const {
  const std::vector<log_line> log = ReadLog(log_);
  return log.empty() ? "" : log.back().message;
}

}  // namespace orvim_test
