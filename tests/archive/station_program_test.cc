// orvim-archive and orvim-archive-station: only the second loads the RPC
// library and OpenSSL, and the first hands "sync", "repair" and "verify"
// over to the second, which it finds relative to its own file.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"

namespace orvim_test {
namespace {

namespace fs = std::filesystem;

// The shared libraries that the program at aPath names (readelf -d).
std::string _T_needed(const std::string& aPath) {
  const process_result result =
      RunProcess({"/bin/sh", "-c", "readelf -d \"$0\" | grep NEEDED", aPath});
  EXPECT_EQ(result.status, 0) << aPath << result.err;
  return result.out;
}

TEST_F(ArchiveTest, OnlyTheStationProgramLoadsTheRpcLibraryAndOpenSsl) {
  const std::string questions = _T_needed(program_);
  const std::string station = _T_needed(ORVIM_STATION_PROGRAM_PATH);
  for (const char* library : {"libgrpc", "libgpr", "libcrypto"}) {
    SCOPED_TRACE(library);
    EXPECT_EQ(questions.find(library), std::string::npos) << questions;
    EXPECT_NE(station.find(library), std::string::npos) << station;
  }
  // Both read and write the archive's records.
  EXPECT_NE(questions.find("libprotobuf"), std::string::npos) << questions;
}

TEST_F(ArchiveTest, StationCommandsRunTheStationProgramBesideTheProgram) {
  orvim::sim::Scenario scenario;
  AddEventWithImages(scenario, 1, 100, 2);
  Serve(scenario);
  // A copy of the program in a folder of its own, run by its own path.
  const std::string bin = dir_.path() + "/copy/bin";
  const std::string copy = bin + "/orvim-archive";
  fs::create_directories(bin);
  fs::copy_file(program_, copy);
  const std::vector<std::string> wrapper = {"/bin/sh", "-c",
                                            "shift; exec \"$0\" \"$@\"", copy};
  const std::string station =
      (fs::path(bin) / ORVIM_STATION_PROGRAM_RELATIVE).lexically_normal();

  // Without orvim-archive-station in its place, nothing is done.
  const struct {
    std::vector<std::string> args;
  } cases[] = {{{"sync", "100", "101"}}, {{"repair"}}, {{"verify"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ExpectRun(RunWrapped(wrapper, c.args),
              "stopped: " + station + " cannot be run: see the log\n", 70);
    const std::vector<log_line> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message,
              "fail: execv <" + station + "> (No such file or directory)");
    EXPECT_EQ(log.back().level, "ERROR");
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(Exists(root_));

  // In its place, relative to the copy, it runs them.
  fs::create_directories(fs::path(station).parent_path());
  fs::copy_file(ORVIM_STATION_PROGRAM_PATH, station);
  ExpectSync(RunWrapped(wrapper, {"sync", "100", "101"}), 0, {"exported 100_1"},
             "seen:1 exported:1 skipped:0 failed:0 bytes:16");
  EXPECT_EQ(ReadTree(root_), ExpectedTree(scenario, 100, 101));
  ExpectRun(RunWrapped(wrapper, {"repair"}),
            "summary: found:0 repaired:0 gone:0 failed:0\n", 0);
  ExpectRun(RunWrapped(wrapper, {"verify"}),
            "summary: events:1 intact:1 damaged:0 incomplete:0 absent:0 "
            "norecord:0 catalog:0\n",
            0);
}

}  // namespace
}  // namespace orvim_test
