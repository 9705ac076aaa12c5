// The events of one answer to an events call as a sync hands them out:
// those of the call's window, each event directory once. Plain functions
// without state; thread-safe.
#ifndef ORVIM_ARCHIVE_ANSWER_EVENTS_H_
#define ORVIM_ARCHIVE_ANSWER_EVENTS_H_

#include <google/protobuf/repeated_ptr_field.h>

#include <string>
#include <vector>

#include "archive/window_pager.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

using answer_events_t =
    google::protobuf::RepeatedPtrField<com::orvimtek::kelto::VehicleEvent>;

// An event directory that an answer names, and the event to archive in it.
struct named_event {
  std::string dir_name_;
  // Points into the answer; null when different events share the name.
  com::orvimtek::kelto::VehicleEvent* event_ = nullptr;
};

// Returns the events of aEvents whose second lies in aWindow, one entry per
// event directory name (Wim::EventPaths__DirName), in the order in which
// each name first comes. An event that comes again unchanged is the same
// event and counts once. When events that differ share a name, the entry
// has no event: neither can be archived under that name without hiding the
// other.
std::vector<named_event> AnswerEvents__Distinct(answer_events_t* aEvents,
                                                const time_window& aWindow);

// True when an event of aEvents lies in the second after aWindow
// (WindowPager__NextSecond).
bool AnswerEvents__ReachNextSecond(const answer_events_t& aEvents,
                                   const time_window& aWindow);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_ANSWER_EVENTS_H_
