#include "archive/event_lookup.h"

#include <cstdint>

#include "archive/answer_events.h"
#include "archive/event_dirs.h"
#include "archive/station_calls.h"
#include "archive/window_walk.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

namespace {

// Events asked for per call, as sync's default page.
constexpr uint32_t kPage = 500;

// Sets *aSeconds to the second of the event directory name aDirName, when
// an event can have that name: its seconds written as the event's
// directory name writes them, without a leading zero.
bool _T_second(const std::string& aDirName, int64_t* aSeconds) {
  return EventDirs__Seconds(aDirName, aSeconds) &&
         std::to_string(*aSeconds) == aDirName.substr(0, aDirName.find('_'));
}

}  // namespace

lookup_result EventLookup__Find(kelto::Kelto::Stub& aStub, run_stop& aStop,
                                const std::string& aDirName, unsigned aDeadline,
                                kelto::VehicleEvent* aEvent) {
  int64_t second = 0;
  if (!_T_second(aDirName, &second)) return lookup_result::gone;
  window_walk walk(aStub, aStop, {second, second}, kPage, aDeadline,
                   [aDeadline](const pager_call& aCall) {
                     return StationCalls__EventsRequest(aCall, aDeadline);
                   });
  kelto::VehicleEventsResponse events;
  time_window window;
  grpc::Status status;
  for (;;) {
    switch (walk.next(&events, &window, &status)) {
      case window_walk::step::answer:
        break;
      case window_walk::step::crowded:
      case window_walk::step::failed:
        return lookup_result::failed;
      case window_walk::step::done:
        return aStop.stopped() ? lookup_result::failed : lookup_result::gone;
    }
    for (const named_event& named :
         AnswerEvents__Distinct(events.mutable_events(), window)) {
      if (named.dir_name_ != aDirName) continue;
      if (named.event_ == nullptr) {
        LOG_WRITE(LOG_ERROR,
                  "fail: GetLatestVehicleEvents <%s> (different events "
                  "under one name)",
                  aDirName.c_str());
        return lookup_result::failed;
      }
      *aEvent = std::move(*named.event_);
      return lookup_result::found;
    }
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
