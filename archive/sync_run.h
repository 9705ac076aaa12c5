// One run of "sync": every event of the window added to the archive root,
// the events asked for page by page (window_pager.h) on the calling thread
// while worker threads fetch and write the events that are not complete
// yet (event_export.h), at most `parallel` image calls in flight and as
// many events waiting for them. Nothing of an event is kept once it is
// written, so memory does not grow with the window.
//
// An event is handed out once per run: the windows of the answers taken
// never share a second, and each answer names an event directory once
// (AnswerEvents__Distinct), so no two workers ever write one directory.
// Different events under one directory name are archived neither: that
// name fails.
//
// Every event completed is handed to the catalog (catalog_feed.h), and so is
// every complete event of the window that the catalog lacks.
//
// The run starts with the station's identity (GetInfo): the root belongs to
// the first station that answers it (sync_state.h), and another one is
// refused before any event is written, unless the options re-bind the
// root. The identity also goes to the catalog. Each window whose events
// are then all complete is added to the archive's coverage as soon as it
// is (coverage_ledger.h), so that a run that stops half-way keeps what it
// finished; a run filtered by lane or plate covers nothing.
//
// The run stops early, with no new event started, after a failed GetInfo
// or events call, a file that cannot be written, a catalog that cannot be
// written, or interrupt(); a failed image call fails its event only. Its
// last line then says why (run_reason.h).
#ifndef ORVIM_ARCHIVE_SYNC_RUN_H_
#define ORVIM_ARCHIVE_SYNC_RUN_H_

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/bounded_queue.h"
#include "archive/catalog_feed.h"
#include "archive/coverage_ledger.h"
#include "archive/event_export.h"
#include "archive/run_stop.h"
#include "archive/sync_options.h"
#include "archive/sync_report.h"
#include "archive/sync_state.h"
#include "archive/window_pager.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// An event waiting for a worker, and the number of its window in the
// coverage_ledger.
struct queued_event {
  com::orvimtek::kelto::VehicleEvent event_;
  uint64_t window_ = 0;
};
using event_queue_t = bounded_queue<queued_event>;

class sync_run {
 public:
  // A run with aOptions of the windows aWindows (sync_plan.h) into the root
  // directory aRoot, open as aRootFd, with its open catalog aCatalog and
  // its state aState, from the station at aTarget.
  sync_run(const sync_options& aOptions, std::vector<time_window> aWindows,
           std::string aRoot, int aRootFd, catalog_feed& aCatalog,
           sync_state& aState, std::string aTarget);
  sync_run(const sync_run&) = delete;
  sync_run& operator=(const sync_run&) = delete;

  // Runs the sync against the station at the other end of aChannel, prints
  // its lines and summary (sync_report.h), records how it ended in the
  // state and returns the exit status: 0 when every event of the windows is
  // complete, 70 otherwise.
  int run(const std::shared_ptr<grpc::Channel>& aChannel);

  // Stops the run because of the signal aSignal: calls in flight are
  // cancelled. Safe to call from any thread, at any time.
  void interrupt(int aSignal);

 private:
  // Asks the station for its identity, checks it against the root's and
  // gives it to the catalog; false when the run must stop (why is kept).
  bool station(com::orvimtek::kelto::Kelto::Stub& aStub);
  // Asks for the events of aWindow and hands out those not complete.
  void page(com::orvimtek::kelto::Kelto::Stub& aStub,
            const time_window& aWindow, event_queue_t& aQueue);
  // Adds the events of aQueue until it is closed and empty.
  void work(const event_export& aExport, event_queue_t& aQueue);
  // Adds one event of aQueue; true when it is complete.
  bool add(const event_export& aExport, const queued_event& aQueued);
  // Stops the run, cancelling the calls in flight when aCancel, and keeps
  // aReason when it is the first.
  void stopFor(const std::string& aReason, bool aCancel = false);
  // Stops the run for the error being handled, called from a catch block:
  // a file that could not be written or read (file_error), the catalog or
  // the state (another generic_error), or any other exception.
  void stopForError();
  // The last line of a run that stopped before the end of its work, which
  // says why; empty when nothing stopped it.
  std::string stopLine();
  // The last line of a run that went through its work but fell short of
  // some events, which says why; empty when it fell short of none.
  std::string lastLine();

  const sync_options options_;
  const std::vector<time_window> windows_;
  const std::string root_;
  const int root_fd_;
  catalog_feed& catalog_;
  sync_state& state_;
  const std::string target_;
  const int64_t start_;  // when the run started, in seconds since the epoch
  coverage_ledger ledger_;
  run_stop stop_;
  sync_report report_;
  std::mutex reason_mutex_;
  std::string reason_;    // why the run stopped: the first reason given
  bool gave_up_ = false;  // a second had more events than could be had
  // The seconds of the windows, and of those the run has been through:
  // how far it is, on the progress line.
  uint64_t window_seconds_ = 0;
  uint64_t seconds_done_ = 0;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SYNC_RUN_H_
