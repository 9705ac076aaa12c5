// One run of "repair": every event that the archive holds damaged or
// incomplete, or has lost (tree_check.h), and every event that state.json
// names as failed and that is not complete, fetched again from the station
// (event_lookup.h) and put in place whole (event_export::replace), one at a
// time, in byte-wise order of their directory names. An event that the
// station holds no more is left as it is, and so is every intact event.
//
// The catalog gets the rows of every event repaired; state.json loses the
// repaired events from its failed ones, and records how the run ended.
//
// The run stops early, leaving the events not yet tried failed, after a
// file that cannot be written, a catalog that cannot be written, or
// interrupt(). A station other than the one that state.json binds the
// archive to is asked for no event.
#ifndef ORVIM_ARCHIVE_REPAIR_RUN_H_
#define ORVIM_ARCHIVE_REPAIR_RUN_H_

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/catalog_feed.h"
#include "archive/event_export.h"
#include "archive/repair_report.h"
#include "archive/run_stop.h"
#include "archive/state/state.pb.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Archive {

class repair_run {
 public:
  // A run over the root directory aRoot, open as aRootFd and locked, with
  // its open catalog aCatalog and its state aState, as read at the start.
  repair_run(std::string aRoot, int aRootFd, catalog_feed& aCatalog,
             orvim::archive::ArchiveState aState);
  repair_run(const repair_run&) = delete;
  repair_run& operator=(const repair_run&) = delete;

  // Runs the repair against the station at the other end of aChannel,
  // prints its lines and summary (repair_report.h) and returns the exit
  // status: 0 when every event to repair was repaired, 70 otherwise.
  int run(const std::shared_ptr<grpc::Channel>& aChannel);

  // Stops the run because of the signal aSignal: calls in flight are
  // cancelled. Safe to call from any thread, at any time.
  void interrupt(int aSignal);

 private:
  // Sets *aDirs to the events to repair; false (logged) when the tree or
  // the staging directory cannot be read.
  bool find(const orvim::archive::ArchiveState& aState,
            std::vector<std::string>* aDirs);
  // True when the station at aStub is the one of aBound, or aBound names
  // none; false (logged, and told to the report) when it is another or
  // cannot be told.
  bool station(com::orvimtek::kelto::Kelto::Stub& aStub,
               const orvim::archive::StationIdentity& aBound);
  // Fetches the event of aDir again and puts it in place.
  void repair(com::orvimtek::kelto::Kelto::Stub& aStub,
              const event_export& aExport, const std::string& aDir);
  // Writes the state with this run's outcome, ok or not (aOk), started at
  // aStarted; false (logged) when it cannot be written.
  bool record(int64_t aStarted, bool aOk);

  const std::string root_;
  const int root_fd_;
  catalog_feed& catalog_;
  orvim::archive::ArchiveState state_;
  run_stop stop_;
  repair_report report_;
  std::vector<std::string> repaired_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPAIR_RUN_H_
