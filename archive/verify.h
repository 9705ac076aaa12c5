// Checking an archive: every event directory of the root against its
// completion record (archive/manifest.h), with nothing but reads.
#ifndef ORVIM_ARCHIVE_VERIFY_H_
#define ORVIM_ARCHIVE_VERIFY_H_

#include <cstdio>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Checks every event directory of the root aRoot: every entry whose name is
// "<seconds>_<id>" (decimal digits, a '-' allowed before the seconds) and
// that is a directory or a symbolic link. Other entries are ignored.
//
// Writes to aOut one line per problem, each line in one write, directories
// in byte-wise order of their names and, within one, problems in order of
// the files' names:
//   "incomplete <dir>"         no manifest, or a link in the directory's place
//   "malformed <dir>/.sha256"  a manifest that Manifest__Parse refuses
//   "missing <dir>/<name>"     a listed file that is not there
//   "mismatch <dir>/<name>"    a listed file whose digest differs
//   "unlisted <dir>/<name>"    an entry not listed whose name has no leading
//                              dot
//   "unreadable <dir>[/<name>]"  a directory, manifest or listed file that
//                              cannot be read, or a listed name that is not
//                              a regular file (the reason is logged)
// and, in the same order, where the catalog disagrees with the tree
// (catalog_check.h), then "summary: events:%llu intact:%llu damaged:%llu
// incomplete:%llu norecord:%llu catalog:%llu". An event with a manifest and
// a problem is damaged; norecord counts the complete events made without a
// record (by an archive older than records), catalog the catalog's
// findings. Every file is read once,
// and only through its event directory, so no link is ever followed below
// the root.
//
// Returns 0 when every event directory is complete and intact, the catalog
// agrees with the tree and every line reached aOut, else 70. Logs "done:
// verify <root> (events:%llu, intact:%llu, damaged:%llu, incomplete:%llu,
// norecord:%llu, catalog:%llu)"; when a write to aOut failed, "fail: fwrite
// <stdout> (<reason>)" and the same line with "fail:" instead. When the
// root cannot be listed, logs "fail: opendir <root> (<reason>)", writes
// nothing and returns 70.
int Verify__Run(const std::string& aRoot, FILE* aOut);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_VERIFY_H_
