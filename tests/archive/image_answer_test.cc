// Whether an image answer can be stored as the pictures of the event asked
// for, and the log message naming why not.
#include "archive/image_answer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/manifest.h"

namespace Ostrel::Support::Orvim::Archive {
namespace {

namespace kelto = com::orvimtek::kelto;

// A picture: its id and type.
struct picture {
  std::string id_;
  int type_;
};

TEST(ImageAnswer, ProblemsTable) {
  const struct {
    const char* what;
    uint64_t event_id;  // as the answer names it
    std::vector<picture> pictures;
    std::string problem;
  } cases[] = {
      {"the event asked for", 7, {{"a", 0}, {"a", 1}, {"b", 0}}, ""},
      {"no event id named", 0, {{"a", 0}}, ""},
      {"no picture", 7, {}, ""},
      {"a backslash", 7, {{"a\\b", 0}, {"\\", 1}}, ""},
      {"another event",
       8,
       {{"a", 0}},
       "LoadVehicleEventImages <7> (event-id:8)"},
      {"another event, unsafe ids too",
       8,
       {{"../x", 0}},
       "LoadVehicleEventImages <7> (event-id:8)"},
      {"a slash", 7, {{"a", 0}, {"../x", 1}}, "image id <../x>"},
      {"a NUL",
       7,
       {{std::string("a\0b", 3), 1}},
       std::string("image id <a\0b>", 14)},
      {"a line feed", 7, {{"a\nb", 1}}, "image id <a\nb> (not in a manifest)"},
      {"a carriage return",
       7,
       {{"a\r", 1}},
       "image id <a\r> (not in a manifest)"},
      {"one id and type twice",
       7,
       {{"a", 0}, {"b", 0}, {"a", 0}},
       "image name <id_a_type_0.jpeg> (twice in one answer)"},
      {"unsafe before a clash",
       7,
       {{"a", 0}, {"a", 0}, {"/", 0}},
       "image id </>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelto::VehicleEventImageResponse answer;
    answer.set_event_id(c.event_id);
    for (const picture& p : c.pictures) {
      kelto::VehicleImage* image = answer.add_images();
      image->set_id(p.id_);
      image->set_type(static_cast<kelto::ImageType>(p.type_));
    }
    EXPECT_EQ(ImageAnswer__Problem(7, answer), c.problem);
  }
}

// The manifest of event.json, record.json and the pictures stays within
// what Manifest__Read accepts: an answer of so many pictures that it would
// not is refused, to the byte.
TEST(ImageAnswer, NoManifestLongerThanItsReadersAccept) {
  // A line of "id_<id>_type_0.jpeg" is 64 + 2 + 15 + the id + 1 bytes.
  const std::string base(173, 'p');
  const size_t line = 64 + 2 + 15 + base.size() + 8 + 1;
  const size_t fixed = (64 + 2 + 10 + 1) + (64 + 2 + 11 + 1);
  const size_t fits = (kMaxManifestBytes - fixed) / line;
  ASSERT_EQ(Manifest__LineSize("id_" + base + "00000000_type_0.jpeg"), line);
  kelto::VehicleEventImageResponse answer;
  for (size_t i = 0; i < fits; ++i) {
    char number[9];
    snprintf(number, sizeof number, "%08zu", i);
    answer.add_images()->set_id(base + number);
  }
  EXPECT_EQ(ImageAnswer__Problem(7, answer), "");
  answer.add_images()->set_id(base + "99999999");
  EXPECT_EQ(ImageAnswer__Problem(7, answer),
            "LoadVehicleEventImages <7> (manifest-bytes:" +
                std::to_string(fixed + (fits + 1) * line) + ", max:16777216)");
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Archive
