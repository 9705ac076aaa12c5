// Checking an archive (tree_check.h) and telling what was found: one line
// per finding and a summary, with nothing but reads.
#ifndef ORVIM_ARCHIVE_VERIFY_H_
#define ORVIM_ARCHIVE_VERIFY_H_

#include <cstdio>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Checks the root aRoot as TreeCheck__Run does, writing to aOut each
// finding as the line "<kind> <path>", in one write, in the order found,
// then "summary: events:%llu intact:%llu damaged:%llu incomplete:%llu
// absent:%llu norecord:%llu catalog:%llu". events counts the event
// directories checked, absent the catalog's events that have no directory,
// norecord the complete events made without a record (by an archive older
// than records), catalog the catalog's other findings.
//
// Returns 0 when every event directory is complete and intact, the catalog
// agrees with the tree and every line reached aOut, else 70. Logs "done:
// verify <root> (events:%llu, intact:%llu, damaged:%llu, incomplete:%llu,
// absent:%llu, norecord:%llu, catalog:%llu)"; when a write to aOut failed,
// "fail: fwrite <stdout> (<reason>)" and the same line with "fail:" instead.
// When the root cannot be listed, writes nothing and returns 70. Before
// the summary, the state's failed events that the tree lacks, as
// VerifyRecord__Failures gives them; they do not change the status. When
// the root has a state, the result is recorded in it (VerifyRecord__Save).
int Verify__Run(const std::string& aRoot, FILE* aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_VERIFY_H_
