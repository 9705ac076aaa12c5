// The calls that the record_syncs library (tests/support/record_syncs.c),
// preloaded into a program under test, noted, in order, and questions
// about their order: what the durability of a file or an event rests on.
#ifndef ORVIM_TESTS_ARCHIVE_NOTED_CALLS_H_
#define ORVIM_TESTS_ARCHIVE_NOTED_CALLS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace orvim_test {

// One call that record_syncs noted.
struct noted_call {
  std::string call;   // fsync, fdatasync, rename, link, mkdir or unlink
  std::string inode;  // the file's "<device>:<inode>"
  std::string path;
};

// The calls noted in the file aRecord (SYNC_RECORD); a line that is no
// call fails the test.
std::vector<noted_call> ReadRecord(const std::string& aRecord);

// True for a flush (fsync, fdatasync), for a naming (rename, link).
bool IsFlush(const noted_call& aCall);
bool IsNaming(const noted_call& aCall);

// True when aCall's path lies inside the directory aDir.
bool IsIn(const noted_call& aCall, const std::string& aDir);

// The number of flushes of the directory aDir among the calls aCalls from
// aFrom up to aTo, not included.
int DirFlushes(const std::vector<noted_call>& aCalls, const std::string& aDir,
               size_t aFrom, size_t aTo);

// aPath with every link resolved, as record_syncs notes paths.
std::string RealPath(const std::string& aPath);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_ARCHIVE_NOTED_CALLS_H_
