/*
 * Loads a file of noted calls into a vector in the file's order, then answers questions on that
 * vector by kind of call, by path and by range of indexes.
 */
#include "tests/archive/noted_calls.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace orvim_test {

std::vector<noted_call> ReadRecord(const std::string& aRecord) {
  std::vector<noted_call> calls;
  for (const std::string& line : SplitLines(ReadFile(aRecord))) {
    const size_t call = line.find(' ');
    // The path is the rest of the line, spaces included. Without a first space, call + 1 wraps to
    // 0 and this search also fails, so the line is reported and skipped.
    const size_t inode = line.find(' ', call + 1);
    EXPECT_NE(inode, std::string::npos) << line;
    if (inode == std::string::npos) continue;
    calls.push_back({line.substr(0, call),
                     line.substr(call + 1, inode - call - 1),
                     line.substr(inode + 1)});
  }
  return calls;
}

bool IsFlush(const noted_call& aCall) {
  return aCall.call == "fsync" || aCall.call == "fdatasync";
}

bool IsNaming(const noted_call& aCall) {
  return aCall.call == "rename" || aCall.call == "link";
}

bool IsIn(const noted_call& aCall, const std::string& aDir) {
  // The added slash keeps "/r/1" from matching "/r/10/x".
  return aCall.path.rfind(aDir + "/", 0) == 0;
}

int DirFlushes(const std::vector<noted_call>& aCalls, const std::string& aDir,
               size_t aFrom, size_t aTo) {
  int count = 0;
  for (size_t i = aFrom; i < aTo && i < aCalls.size(); ++i) {
    count += aCalls[i].call == "fsync" && aCalls[i].path == aDir;
  }
  return count;
}

std::string RealPath(const std::string& aPath) {
  char real[PATH_MAX];
  EXPECT_NE(realpath(aPath.c_str(), real), nullptr) << aPath;
  return real;
}

}  // namespace orvim_test
