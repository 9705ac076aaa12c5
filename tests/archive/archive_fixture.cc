/*
 * Supplies both sides of the archive tests' comparisons: what a scenario should leave on disk, and
 * what the program really requested, printed and wrote. A test fills a scenario, runs the program
 * against it, then compares ReadTree with ExpectedTree, two maps keyed by event directory and file
 * name. The texts of event.json and record.json come from the program's own composers, so that
 * comparison does not test their format; file names, digests and manifests are built here.
 */
#include "tests/archive/archive_fixture.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>

#include "archive/record/event_record.h"
#include "archive/state/archive_state.h"
#include "src/kelto/event_text.h"

namespace orvim_test {

namespace kelto = com::orvimtek::kelto;
namespace Archive = Ostrel::Support::Orvim::Archive;

namespace {

std::string _T_sha256_hex(const std::string& aData) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(aData.data(), aData.size(), digest, &size, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // The high half of each byte comes first, in lower case: byte 10 gives "0a".
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

// A failed comparison shows the call through this. A window from 100 to 103 s and 5 ns with limit
// 2 prints as "[100,103.5]/2", the nanoseconds unpadded.
void PrintTo(const events_call& aCall, std::ostream* aOut) {
  *aOut << "[" << aCall.from_ << "," << aCall.to_ << "." << aCall.to_nanos_
        << "]/" << aCall.limit_;
}

ArchiveTest::ArchiveTest() : E2eTest(ORVIM_ARCHIVE_PATH) {}

std::vector<events_call> ArchiveTest::EventsCalls() const {
  std::vector<events_call> calls;
  for (const station_sim::recorded_request& r : Requests()) {
    if (r.method != "GetLatestVehicleEvents") continue;
    kelto::VehicleEventRequest request;
    EXPECT_TRUE(request.ParseFromString(r.wire));
    // The start's nanoseconds are not carried into the call built below, so a value other than
    // zero has to fail here.
    EXPECT_EQ(request.from().nanos(), 0);
    calls.push_back({request.from().seconds(), request.to().seconds(),
                     request.limit(), request.to().nanos()});
  }
  return calls;
}

// An event whose images were not requested has no entry rather than a zero, so comparing whole
// maps also catches requests for unexpected events.
std::map<uint64_t, int> ArchiveTest::ImageCalls() const {
  std::map<uint64_t, int> calls;
  for (const station_sim::recorded_request& r : Requests()) {
    if (r.method != "LoadVehicleEventImages") continue;
    kelto::VehicleEventImageRequest request;
    EXPECT_TRUE(request.ParseFromString(r.wire));
    ++calls[request.event_id()];
  }
  return calls;
}

std::string ArchiveTest::Ask(const std::vector<std::string>& aArgs) {
  const process_result result = Run(aArgs);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.err, "");
  return result.out;
}

// Goes one level deep and skips dot entries of the root, while a dot file inside an event
// directory, such as .sha256, is kept. An empty event directory adds no key, so a comparison of
// trees does not notice it.
tree_t ReadTree(const std::string& aRoot,
                std::vector<std::string>* aTemporary) {
  tree_t tree;
  for (const std::string& dir : ListDirectory(aRoot)) {
    if (dir[0] == '.') continue;
    for (const std::string& name : ListDirectory(aRoot + "/" + dir)) {
      const std::string path = dir + "/" + name;
      if (name.rfind(".part-", 0) == 0) {
        if (aTemporary != nullptr) aTemporary->push_back(path);
        continue;
      }
      tree[path] = ReadFile(aRoot + "/" + path);
    }
  }
  return tree;
}

// Both bounds are inclusive and compare whole seconds: with aTo 107 an event at 107.999999999 is
// still expected. The same event listed twice fills the same keys, hence one directory.
tree_t ExpectedTree(const orvim::sim::Scenario& aScenario, int64_t aFrom,
                    int64_t aTo, const std::vector<int64_t>& aMissing) {
  tree_t tree;
  for (const orvim::sim::Event& e : aScenario.events()) {
    const kelto::VehicleEvent& event = e.event();
    const int64_t seconds = event.timestamp().seconds();
    if (seconds < aFrom || seconds > aTo ||
        std::find(aMissing.begin(), aMissing.end(), seconds) !=
            aMissing.end()) {
      continue;
    }
    std::map<std::string, std::string> files;
    // The image call's answer, as the simulator gives it.
    kelto::VehicleEventImageResponse answer;
    answer.set_event_id(event.event_id());
    answer.set_vrp(event.vrp());
    // Tested first because mutable_timestamp would create an empty timestamp where the event has
    // none.
    if (event.has_timestamp()) *answer.mutable_timestamp() = event.timestamp();
    std::vector<std::string> names;
    std::map<std::string, std::string> digests;
    for (const orvim::sim::Image& image : e.images().items()) {
      names.push_back("id_" + image.id() + "_type_" +
                      std::to_string(static_cast<int>(image.type())) + ".jpeg");
      files[names.back()] = image.data();
      digests[names.back()] = _T_sha256_hex(image.data());
      kelto::VehicleImage* sent = answer.add_images();
      sent->set_id(image.id());
      sent->set_type(image.type());
      if (event.has_timestamp()) *sent->mutable_timestamp() = event.timestamp();
      sent->set_image(image.data());
    }
    files["event.json"] =
        Ostrel::Support::Orvim::Wim::EventText__Compose(event);
    EXPECT_TRUE(Archive::EventRecord__Compose(
        Archive::EventRecord__Make(event, answer, names, digests),
        &files["record.json"]));
    // The map yields the names in byte order, so event.json precedes the id_ pictures and
    // record.json follows them. The manifest enters the map only after this loop, or it would list
    // itself.
    std::string manifest;
    for (const auto& [name, data] : files) {
      manifest += _T_sha256_hex(data) + "  " + name + "\n";
    }
    files[".sha256"] = manifest;
    const std::string dir =
        std::to_string(seconds) + "_" + std::to_string(event.event_id());
    for (const auto& [name, data] : files) tree[dir + "/" + name] = data;
  }
  return tree;
}

// The pictures share one id and differ by type, counted from 0. Event 1 with two images gets "jpeg
// 1/0" and "jpeg 1/1", 16 bytes in all, which the byte counts in the tests' summaries rely on.
orvim::sim::Event* AddEventWithImages(orvim::sim::Scenario& aScenario,
                                      uint64_t aId, int64_t aSeconds,
                                      int aImages, const std::string& aLane) {
  orvim::sim::Event* event = AddEvent(aScenario, aId, aSeconds, aLane);
  event->mutable_event()->set_vrp("P" + std::to_string(aId));
  for (int type = 0; type < aImages; ++type) {
    AddImage(event, "e" + std::to_string(aId), type,
             "jpeg " + std::to_string(aId) + "/" + std::to_string(type));
  }
  return event;
}

orvim::archive::ArchiveState ReadState(const std::string& aRoot) {
  orvim::archive::ArchiveState state;
  const int fd = open(aRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool found = false;
  EXPECT_TRUE(Ostrel::Support::Orvim::Archive::ArchiveState__Read(
      fd, aRoot, &state, &found));
  EXPECT_TRUE(found);
  close(fd);
  return state;
}

std::string Spans(const orvim::archive::ArchiveState& aState) {
  std::string text;
  for (const orvim::archive::Span& span : aState.coverage()) {
    text += (text.empty() ? "" : " ") + std::to_string(span.first()) + "-" +
            std::to_string(span.last());
  }
  return text;
}

// Second 101 holds three events, one of them without images, and 102 holds none. The 15 images
// have 8 bytes each, 120 in total.
orvim::sim::Scenario SmallScenario() {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  AddEventWithImages(scenario, 2, 101, 1);
  AddEventWithImages(scenario, 3, 101, 6, "L2");
  AddEventWithImages(scenario, 4, 101, 0);
  AddEventWithImages(scenario, 5, 103, 3);
  AddEventWithImages(scenario, 6, 103, 2, "L2");
  AddEventWithImages(scenario, 7, 104, 1);
  return scenario;
}

std::vector<std::string> CsvEventIds(const std::string& aCsv) {
  std::vector<std::string> ids;
  const std::vector<std::string> lines = SplitLines(aCsv);
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t first = lines[i].find(',');
    // Takes the second column: in "100,7,x" the commas are at 3 and 5, so one character from
    // position 4, "7". Quoted commas are not understood.
    ids.push_back(
        lines[i].substr(first + 1, lines[i].find(',', first + 1) - first - 1));
  }
  return ids;
}

void ExpectSync(const process_result& aResult, int aStatus,
                std::vector<std::string> aLines, const std::string& aCounts,
                bool aSorted, const std::string& aWhy) {
  EXPECT_EQ(aResult.status, aStatus);
  EXPECT_EQ(aResult.err, "");
  const std::string& out = aResult.out;
  std::vector<std::string> lines = SplitLines(out);
  // The reason is printed after the summary, so it is taken off first. With aWhy empty, an
  // unexpected reason line is taken for the summary and fails the pattern.
  if (!aWhy.empty()) {
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.back(), aWhy) << out;
    lines.pop_back();
  }
  ASSERT_FALSE(lines.empty()) << out;
  const std::string summary = lines.back();
  lines.pop_back();
  // For runs whose workers may finish events in varying order.
  if (aSorted) {
    std::sort(lines.begin(), lines.end());
    std::sort(aLines.begin(), aLines.end());
  }
  EXPECT_EQ(lines, aLines);
  // The elapsed seconds vary from run to run, so only their form is checked. aCounts becomes part
  // of the pattern unescaped.
  EXPECT_TRUE(std::regex_match(
      summary,
      std::regex("summary: " + aCounts + " seconds:[0-9]+\\.[0-9]{3}")))
      << summary;
  EXPECT_EQ(out.back(), '\n');
}

}  // namespace orvim_test
