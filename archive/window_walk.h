// One window asked for page by page (window_pager.h): each events call made
// with the run's deadline, cancelled when the run stops (station_calls.h),
// and each answer that the pager takes handed out with its window. A second
// that stays crowded is logged and given up. Not thread-safe: one thread
// walks a window.
#ifndef ORVIM_ARCHIVE_WINDOW_WALK_H_
#define ORVIM_ARCHIVE_WINDOW_WALK_H_

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <functional>

#include "archive/run_stop.h"
#include "archive/window_pager.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Archive {

class window_walk {
 public:
  // The request of a call that the pager plans.
  using request_maker_t =
      std::function<com::orvimtek::kelto::VehicleEventRequest(
          const pager_call&)>;

  // Walks aWindow on aStub, aPage events per call, each call with a
  // deadline of aDeadline seconds and registered with aStop, its request
  // made by aRequest.
  window_walk(com::orvimtek::kelto::Kelto::Stub& aStub, run_stop& aStop,
              time_window aWindow, uint32_t aPage, unsigned aDeadline,
              request_maker_t aRequest);

  enum class step {
    answer,   // *aEvents holds every event of *aWindow, and maybe more
    crowded,  // a second held more events than a call may ask for: given
              // up, logged "fail: GetLatestVehicleEvents <second> (more than
              // N events in one second)"
    failed,   // a call failed, with *aStatus (logged)
    done,     // no call is left, or the run has stopped
  };

  // Makes calls until one of the steps above.
  step next(com::orvimtek::kelto::VehicleEventsResponse* aEvents,
            time_window* aWindow, grpc::Status* aStatus);

 private:
  com::orvimtek::kelto::Kelto::Stub& stub_;
  run_stop& stop_;
  window_pager pager_;
  const unsigned deadline_;
  const request_maker_t request_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_WINDOW_WALK_H_
