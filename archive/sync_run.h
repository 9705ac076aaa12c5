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
// every complete event of the window that the catalog lacks. The station's
// identity (GetInfo) goes to the catalog at the start.
//
// The run stops early, with no new event started, after a failed events
// call, a file that cannot be written, a catalog that cannot be written, or
// interrupt(); a failed image call fails its event only.
#ifndef ORVIM_ARCHIVE_SYNC_RUN_H_
#define ORVIM_ARCHIVE_SYNC_RUN_H_

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "archive/bounded_queue.h"
#include "archive/catalog_feed.h"
#include "archive/event_export.h"
#include "archive/run_stop.h"
#include "archive/sync_options.h"
#include "archive/sync_report.h"
#include "archive/window_pager.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The events waiting for a worker.
using event_queue_t = bounded_queue<com::orvimtek::kelto::VehicleEvent>;

class sync_run {
 public:
  // A run with aOptions into the root directory aRoot, open as aRootFd, and
  // its open catalog aCatalog.
  sync_run(const sync_options& aOptions, std::string aRoot, int aRootFd,
           catalog_feed& aCatalog);
  sync_run(const sync_run&) = delete;
  sync_run& operator=(const sync_run&) = delete;

  // Runs the sync against the station at the other end of aChannel, prints
  // its lines and summary (sync_report.h) and returns the exit status: 0
  // when every event of the window is complete, 70 otherwise.
  int run(const std::shared_ptr<grpc::Channel>& aChannel);

  // Stops the run because of the signal aSignal: calls in flight are
  // cancelled. Safe to call from any thread, at any time.
  void interrupt(int aSignal);

 private:
  // Asks the station for its identity and gives it to the catalog; a
  // failed call is logged and leaves the catalog's station as it was.
  void station(com::orvimtek::kelto::Kelto::Stub& aStub);
  // Asks for the events of the window and hands out those not complete.
  void page(com::orvimtek::kelto::Kelto::Stub& aStub, event_queue_t& aQueue);
  // Makes the events call aCall; false (logged) when it fails.
  bool callEvents(com::orvimtek::kelto::Kelto::Stub& aStub,
                  const pager_call& aCall,
                  com::orvimtek::kelto::VehicleEventsResponse* aEvents);
  // Adds the events of aQueue until it is closed and empty.
  void work(const event_export& aExport, event_queue_t& aQueue);

  const sync_options options_;
  const std::string root_;
  const int root_fd_;
  catalog_feed& catalog_;
  run_stop stop_;
  sync_report report_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_SYNC_RUN_H_
