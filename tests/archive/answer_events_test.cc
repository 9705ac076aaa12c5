// Which events of one events answer a sync hands out: those of the call's
// window, each event directory once, and no event where different events
// share a directory.
#include "archive/answer_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

namespace kelto = com::orvimtek::kelto;

// An event: its id, second and plate.
struct event_row {
  uint64_t id_;
  int64_t seconds_;
  std::string vrp_;
};

answer_events_t Events(const std::vector<event_row>& aRows) {
  answer_events_t events;
  for (const event_row& row : aRows) {
    kelto::VehicleEvent* event = events.Add();
    event->set_event_id(row.id_);
    event->mutable_timestamp()->set_seconds(row.seconds_);
    event->set_vrp(row.vrp_);
  }
  return events;
}

TEST(AnswerEvents, EachDirectoryOnce) {
  const struct {
    const char* what;
    std::vector<event_row> events;
    // The names handed out, in order, with the plate of their event; an
    // empty plate: no event (a conflict).
    std::vector<std::pair<std::string, std::string>> named;
  } cases[] = {
      {"distinct events",
       {{1, 100, "A"}, {2, 101, "B"}},
       {{"100_1", "A"}, {"101_2", "B"}}},
      {"outside the window: dropped",
       {{1, 99, "A"}, {2, 100, "B"}, {3, 103, "C"}, {4, 104, "D"}},
       {{"100_2", "B"}, {"103_3", "C"}}},
      {"one event twice: once",
       {{1, 100, "A"}, {2, 101, "B"}, {1, 100, "A"}},
       {{"100_1", "A"}, {"101_2", "B"}}},
      {"one event three times: once",
       {{1, 100, "A"}, {1, 100, "A"}, {1, 100, "A"}},
       {{"100_1", "A"}}},
      {"different events under one name: neither",
       {{1, 100, "A"}, {2, 101, "B"}, {1, 100, "X"}},
       {{"100_1", ""}, {"101_2", "B"}}},
      {"a conflict stays one when the first comes again",
       {{1, 100, "A"}, {1, 100, "X"}, {1, 100, "A"}},
       {{"100_1", ""}}},
      {"one id in two seconds: two events",
       {{1, 100, "A"}, {1, 101, "A"}},
       {{"100_1", "A"}, {"101_1", "A"}}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    answer_events_t events = Events(c.events);
    std::vector<std::pair<std::string, std::string>> named;
    for (const named_event& n : AnswerEvents__Distinct(&events, {100, 103})) {
      named.emplace_back(n.dir_name_,
                         n.event_ == nullptr ? "" : n.event_->vrp());
      if (n.event_ != nullptr) {
        // The entry points into the answer.
        EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                                [&n](const kelto::VehicleEvent& aEvent) {
                                  return &aEvent == n.event_;
                                }));
      }
    }
    EXPECT_EQ(named, c.named);
  }
}

TEST(AnswerEvents, ReachNextSecond) {
  EXPECT_TRUE(AnswerEvents__ReachNextSecond(
      Events({{1, 100, "A"}, {2, 104, "B"}}), {100, 103}));
  EXPECT_FALSE(AnswerEvents__ReachNextSecond(
      Events({{1, 100, "A"}, {2, 103, "B"}, {3, 105, "C"}}), {100, 103}));
  EXPECT_FALSE(AnswerEvents__ReachNextSecond(Events({}), {100, 103}));
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
