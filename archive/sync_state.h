// The archive's state (state.json) while a run writes the root: read once
// at the start, changed as the run goes, and written whole each time a
// change must last: the station bound, a window covered, the run's end.
// While the run goes, the state says so (`running`), with how far it got.
// Thread-safe.
#ifndef ORVIM_ARCHIVE_SYNC_STATE_H_
#define ORVIM_ARCHIVE_SYNC_STATE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "archive/state/state.pb.h"
#include "archive/window_pager.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

class sync_state {
 public:
  // The state aState of the root aRootPath, as read at the start, for a run
  // of aCommand that started at aStarted with aWindows windows to go
  // through.
  sync_state(std::string aRootPath, orvim::archive::ArchiveState aState,
             const std::string& aCommand, int64_t aStarted, uint64_t aWindows);
  sync_state(const sync_state&) = delete;
  sync_state& operator=(const sync_state&) = delete;

  // The state as it is now.
  orvim::archive::ArchiveState current() const;

  // Binds the root to the station aStation and writes the state. Throws
  // internal_error (file_error when a file failed), logged, when it cannot
  // be written.
  void bind(const orvim::archive::StationIdentity& aStation);

  // Keeps aInfo, the station's whole answer to GetInfo, as the state's
  // `station_info`, written with the state's next write: a catalog made
  // again from the tree takes its station row from it.
  void identify(const com::orvimtek::kelto::KeltoInfoResponse& aInfo);

  // Adds the seconds of aWindow to the coverage and writes the state. A
  // write that fails is logged and remembered (written()), not thrown: the
  // events stay complete, and the next run covers them again.
  void cover(const time_window& aWindow);

  // One more of the run's windows was gone through; kept at the next write.
  void windowDone();

  // The event aDir, of id aEventId, failed now for aReason: a new failure,
  // or one more try of a known one. Kept at the next write.
  void failed(const std::string& aDir, uint64_t aEventId,
              const std::string& aReason);
  // The event aDir is complete, exported by this run (aExported) or found
  // complete: it is no failure any more, acknowledged or not. Kept at the
  // next write.
  void completed(const std::string& aDir, bool aExported);
  // True when the event aDir is a failure that an operator acknowledged.
  bool acknowledged(const std::string& aDir) const;

  // Records aRun as the last run, and as the last success or the last
  // failure, and as the last finished run when it is, clears the run in
  // progress and writes the state; false when it cannot be written
  // (logged).
  bool finish(const orvim::archive::RunOutcome& aRun);

  // False once a write has failed.
  bool written() const;

 private:
  // Writes the state; throws as bind does. Holds mutex_.
  void write();
  // Writes the state; false when it cannot (logged). Holds mutex_.
  bool tryWrite();

  const std::string root_;
  mutable std::mutex mutex_;
  orvim::archive::ArchiveState state_;
  // By directory name, so that they are written in order.
  std::map<std::string, orvim::archive::FailedEvent> failures_;
  bool written_ = true;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SYNC_STATE_H_
