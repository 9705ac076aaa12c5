// An archive root made by a test as sync leaves one, without a station:
// event directories, complete with their manifests or not, their rows in a
// real catalog, the state file; and orvim-archive run on it.
#ifndef ORVIM_TESTS_ARCHIVE_MADE_ROOT_H_
#define ORVIM_TESTS_ARCHIVE_MADE_ROOT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/state/state.pb.h"
#include "tests/support/log_file.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace orvim_test {

class made_root {
 public:
  // A root "archive" in a temporary directory, made empty.
  made_root();

  // Makes the event directory aDir ("<seconds>_<id>") with event.json,
  // record.json and an image per size in aImages (bytes of its own). When
  // aComplete, its manifest is written last and its rows go to the
  // catalog, as sync does.
  void Event(const std::string& aDir, bool aComplete,
             const std::vector<size_t>& aImages = {10});

  // Writes aState as the root's state.json.
  void State(const orvim::archive::ArchiveState& aState) const;

  // Runs orvim-archive with aArgs on the root, without a station, with the
  // log in log_ and the environment changed by aEnv.
  process_result Run(const std::vector<std::string>& aArgs,
                     env_changes_t aEnv = {}) const;

  // The last message of the log.
  std::string LastLog() const;

  temp_dir dir_;
  const std::string path_ = dir_.path() + "/archive";
  const std::string log_ = dir_.path() + "/orvim-archive.log";

 private:
  std::unique_ptr<Ostrel::Support::Orvim::Archive::catalog_db> catalog_;
};

}  // namespace orvim_test

#endif  // ORVIM_TESTS_ARCHIVE_MADE_ROOT_H_
