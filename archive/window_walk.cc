/*
 * Drives the pager with the station's answers: each planned call is made, its event count reported
 * back, and the loop goes on until an answer can be handed out or the walk must tell its caller
 * something else.
 */
#include "archive/window_walk.h"

#include <utility>

#include "archive/answer_events.h"
#include "archive/station_calls.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

window_walk::window_walk(kelto::Kelto::Stub& aStub, run_stop& aStop,
                         time_window aWindow, uint32_t aPage,
                         unsigned aDeadline, request_maker_t aRequest)
    : stub_(aStub),
      stop_(aStop),
      pager_(aWindow, aPage),
      deadline_(aDeadline),
      request_(std::move(aRequest)) {}

window_walk::step window_walk::next(kelto::VehicleEventsResponse* aEvents,
                                    time_window* aWindow,
                                    grpc::Status* aStatus) {
  pager_call call;
  while (!stop_.stopped() && pager_.next(&call)) {
    // The message is reused from call to call; events left from a dropped answer must not count
    // towards this one's limit.
    aEvents->Clear();
    *aStatus = StationCalls__Events(stub_, stop_, call, request_(call),
                                    deadline_, aEvents);
    // The pager has already given up this call, so a later next goes on with the windows after it.
    if (!aStatus->ok()) return step::failed;
    switch (pager_.report(
        static_cast<uint64_t>(aEvents->events_size()),
        AnswerEvents__ReachNextSecond(aEvents->events(), call.window_))) {
      case pager_verdict::take:
        *aWindow = call.window_;
        return step::answer;
      case pager_verdict::split:
      case pager_verdict::retry:
        // Goes back to the while loop: a full answer for seconds 0 to 9 is followed by calls for 0
        // to 4, then 5 to 9.
        continue;
      case pager_verdict::give_up:
        LOG_WRITE(LOG_ERROR,
                  "fail: GetLatestVehicleEvents <%lld> (more than %u events "
                  "in one second)",
                  static_cast<long long>(call.window_.from_), call.limit_);
        return step::crowded;
    }
  }
  return step::done;
}

}  // namespace Ostrel::Support::Orvim::Archive
