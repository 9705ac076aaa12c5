/*
 * Looks up each asked lane in turn and words a refusal for the first that is unknown.
 */
#include "archive/lane_check.h"

#include <algorithm>

#include "core/text.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The station's lanes named in a refusal at most: its text stays a line.
constexpr size_t kListed = 20;

}  // namespace

std::string LaneCheck__Problem(const std::vector<std::string>& aAsked,
                               const std::vector<std::string>& aKnown) {
  if (aKnown.empty()) return "";
  for (const std::string& lane : aAsked) {
    // Raw names are compared; masking is for the message only.
    if (std::find(aKnown.begin(), aKnown.end(), lane) != aKnown.end()) {
      continue;
    }
    std::string problem =
        "unknown lane " + TextMaskControls(lane) + ": the station's lanes are ";
    for (size_t i = 0; i < aKnown.size() && i < kListed; ++i) {
      problem += (i == 0 ? "" : ", ") + TextMaskControls(aKnown[i]);
    }
    // With 23 known lanes, 20 are listed and 3 counted; with exactly 20 nothing is appended.
    if (aKnown.size() > kListed) {
      problem += ", and " + std::to_string(aKnown.size() - kListed) + " more";
    }
    return problem;
  }
  return "";
}

}  // namespace Ostrel::Support::Orvim::Archive
