// The lanes of lane= against the station's: what is refused, and how the
// refusal names the station's lanes.
#include "archive/lane_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {
namespace {

using lanes_t = std::vector<std::string>;

TEST(LaneCheck, Problem) {
  const lanes_t two = {"PI-PL-W1", "PI-PL-E1"};
  lanes_t many;
  for (int i = 1; i <= 23; ++i) many.push_back("L" + std::to_string(i));
  const struct {
    lanes_t asked;
    lanes_t known;
    std::string problem;  // empty: accepted
  } cases[] = {
      {{}, two, ""},
      {{"PI-PL-E1"}, two, ""},
      {{"PI-PL-W1", "PI-PL-E1", "PI-PL-W1"}, two, ""},
      {{"a2-w2"},
       two,
       "unknown lane a2-w2: the station's lanes are PI-PL-W1, PI-PL-E1"},
      {{"PI-PL-W1", "pi-pl-e1"},
       two,
       "unknown lane pi-pl-e1: the station's lanes are PI-PL-W1, PI-PL-E1"},
      {{"PI-PL-W1 "},
       two,
       "unknown lane PI-PL-W1 : the station's lanes are PI-PL-W1, PI-PL-E1"},
      // No identity known: any lane goes.
      {{"a2-w2"}, {}, ""},
      // The station's text, and the request's, stay one line.
      {{"x\n"},
       {"W\x1b[2J", "E\r"},
       "unknown lane x?: the station's lanes are W?[2J, E?"},
      {{"L24"},
       many,
       "unknown lane L24: the station's lanes are L1, L2, L3, L4, L5, L6, L7, "
       "L8, L9, L10, L11, L12, L13, L14, L15, L16, L17, L18, L19, L20, and 3 "
       "more"},
      {{"L23"}, many, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LaneCheck__Problem(c.asked, c.known), c.problem)
        << ::testing::PrintToString(c.asked);
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
