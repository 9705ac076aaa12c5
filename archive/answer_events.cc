/*
 * Narrows one answer to its window and folds repeated directory names into their first entry. The
 * entries point into the answer, which must outlive them.
 */
#include "archive/answer_events.h"

#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <unordered_map>

#include "src/kelto/event_paths.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

std::vector<named_event> AnswerEvents__Distinct(answer_events_t* aEvents,
                                                const time_window& aWindow) {
  std::vector<named_event> named;
  // The index in named of each name met so far.
  std::unordered_map<std::string, size_t> index;
  for (kelto::VehicleEvent& event : *aEvents) {
    const int64_t seconds = event.timestamp().seconds();
    // Both ends belong to the window: 10 to 20 keeps 10 and 20 and drops 21.
    if (seconds < aWindow.from_ || seconds > aWindow.to_) continue;
    std::string dirName = Wim::EventPaths__DirName(event);
    // The size before the push is the index the new entry will have: names A, B, A get 0, 1, and
    // then find 0 again.
    const auto [found, added] = index.emplace(dirName, named.size());
    if (added) {
      named.push_back({std::move(dirName), &event});
      continue;
    }
    named_event& first = named[found->second];
    // Once cleared, an entry stays null: a later event of that name, even one equal to the first,
    // does not bring it back.
    if (first.event_ != nullptr &&
        !google::protobuf::util::MessageDifferencer::Equals(*first.event_,
                                                            event)) {
      first.event_ = nullptr;
    }
  }
  return named;
}

bool AnswerEvents__ReachNextSecond(const answer_events_t& aEvents,
                                   const time_window& aWindow) {
  // Stops at the first match; an empty answer gives false.
  return std::any_of(aEvents.begin(), aEvents.end(),
                     [&aWindow](const kelto::VehicleEvent& aEvent) {
                       return WindowPager__NextSecond(
                           aWindow, aEvent.timestamp().seconds());
                     });
}

}  // namespace Ostrel::Support::Orvim::Archive
