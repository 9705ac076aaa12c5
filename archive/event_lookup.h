// Finding again, at the station, the event of one event directory: the
// second that the directory's name holds is asked for as sync asks for a
// window (window_pager.h, a crowded second asked again with a larger
// limit), and the event of the answer that has the directory's name is
// taken.
#ifndef ORVIM_ARCHIVE_EVENT_LOOKUP_H_
#define ORVIM_ARCHIVE_EVENT_LOOKUP_H_

#include <string>

#include "archive/run_stop.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Archive {

enum class lookup_result {
  found,   // the event is set
  gone,    // the station holds no event of that name
  failed,  // the station's answer could not be had (logged)
};

// Asks the station at aStub for the event whose directory name
// (Wim::EventPaths__DirName) is aDirName, a name of EventDirs__IsName, with
// aDeadline seconds per call, each registered with aStop, and sets *aEvent
// to it. gone: every call of the second succeeded and no event has that
// name; a name that no event can have, its seconds out of range or not
// written as an event's are ("007_1"), is gone without a call. failed: an
// events call failed, the second holds more events than the station
// answers at once even with ten times the page, or events that differ
// share the name.
lookup_result EventLookup__Find(com::orvimtek::kelto::Kelto::Stub& aStub,
                                run_stop& aStop, const std::string& aDirName,
                                unsigned aDeadline,
                                com::orvimtek::kelto::VehicleEvent* aEvent);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_EVENT_LOOKUP_H_
