// End-to-end tests of orvim-archive: the real program against a simulated
// station on 127.0.0.1, and what a test expects of the archive it makes.
#ifndef ORVIM_TESTS_ARCHIVE_ARCHIVE_FIXTURE_H_
#define ORVIM_TESTS_ARCHIVE_ARCHIVE_FIXTURE_H_

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "archive/state/state.pb.h"
#include "tests/e2e/e2e_fixture.h"

namespace orvim_test {

// Every file of the event directories of an archive: "dir/name" and its
// bytes.
using tree_t = std::map<std::string, std::string>;

// One events call as the station received it: the seconds of its bounds,
// its limit and the nanoseconds of `to` (those of `from` are checked to be
// 0).
struct events_call {
  int64_t from_;
  int64_t to_;
  uint32_t limit_;
  int32_t to_nanos_ = 0;
  bool operator==(const events_call& aOther) const {
    return from_ == aOther.from_ && to_ == aOther.to_ &&
           limit_ == aOther.limit_ && to_nanos_ == aOther.to_nanos_;
  }
};

// "[from,to.nanos]/limit", for the messages of failed tests.
void PrintTo(const events_call& aCall, std::ostream* aOut);

class ArchiveTest : public E2eTest {
 protected:
  ArchiveTest();

  // The events calls that the station received, in order.
  std::vector<events_call> EventsCalls() const;

  // How many image calls the station received for each event id.
  std::map<uint64_t, int> ImageCalls() const;

  // Runs the program with aArgs, which must end with 0 and write nothing
  // to standard error; its standard output.
  std::string Ask(const std::vector<std::string>& aArgs);
};

// The files of the event directories under aRoot; the names that begin
// with ".part-" go to *aTemporary when given.
tree_t ReadTree(const std::string& aRoot,
                std::vector<std::string>* aTemporary = nullptr);

// The archive of the events of aScenario whose second lies in [aFrom, aTo]
// and is not one of aMissing: the files that load-events writes and the
// manifest, as sha256sum would write it.
tree_t ExpectedTree(const orvim::sim::Scenario& aScenario, int64_t aFrom,
                    int64_t aTo, const std::vector<int64_t>& aMissing = {});

// Adds the event aId at aSeconds on lane aLane with aImages images of a few
// bytes that no other event shares.
orvim::sim::Event* AddEventWithImages(orvim::sim::Scenario& aScenario,
                                      uint64_t aId, int64_t aSeconds,
                                      int aImages,
                                      const std::string& aLane = "PI-PL-W1");

// The state of the archive at aRoot, which must have one.
orvim::archive::ArchiveState ReadState(const std::string& aRoot);

// The coverage of aState as "first-last first-last ...".
std::string Spans(const orvim::archive::ArchiveState& aState);

// Seconds 100 to 103: one event in 100, three in 101 (more than a page of
// 2), none in 102, two in 103; one more event in 104, outside the window.
orvim::sim::Scenario SmallScenario();

// The event ids, the second field, of the rows of the CSV answer aCsv of
// "events" whose fields hold no comma and no quote, after its header.
std::vector<std::string> CsvEventIds(const std::string& aCsv);

// Checks that a sync ended with aStatus, wrote nothing to standard error
// and printed aLines (each ended by a line feed, in any order when aSorted)
// followed by a summary line with the counts aCounts ("seen:1 exported:1
// skipped:0 failed:0 bytes:12") and a number of seconds, then by aWhy, the
// line that says why the run fell short, unless it is empty.
void ExpectSync(const process_result& aResult, int aStatus,
                std::vector<std::string> aLines, const std::string& aCounts,
                bool aSorted = false, const std::string& aWhy = "");

}  // namespace orvim_test

#endif  // ORVIM_TESTS_ARCHIVE_ARCHIVE_FIXTURE_H_
