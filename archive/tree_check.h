// Checking an archive root with nothing but reads: every event directory
// against its completion record (archive/manifest.h), and the catalog
// against the tree (catalog_check.h). What is found goes to a sink as it is
// found: verify prints it, repair picks from it the events to fetch again.
#ifndef ORVIM_ARCHIVE_TREE_CHECK_H_
#define ORVIM_ARCHIVE_TREE_CHECK_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

// What the check makes of one event.
enum class event_state {
  kIntact,      // complete, every file as its manifest says
  kDamaged,     // complete, with a problem
  kIncomplete,  // no manifest, or a link in the directory's place
  kAbsent,      // the catalog lists it, the tree has no directory for it
};

// Receives what a check finds, in the order of verify's lines.
class check_sink {
 public:
  virtual ~check_sink() = default;

  // A finding, as verify prints it: its kind ("mismatch") and its path under
  // the root ("100_1/event.json").
  virtual void finding(const char* aKind, const std::string& aPath) = 0;

  // The event directory aDir is aState: after the findings of its files,
  // before the catalog's findings about it.
  virtual void event(const std::string& aDir, event_state aState) = 0;
};

// How many events the check found in each state.
struct check_counts {
  unsigned long long events_ = 0;  // directories checked
  unsigned long long intact_ = 0;
  unsigned long long damaged_ = 0;
  unsigned long long incomplete_ = 0;
  unsigned long long absent_ = 0;
  unsigned long long norecord_ = 0;  // complete, made without a record
  unsigned long long catalog_ = 0;   // the catalog's other findings
};

// Checks the root aRoot, handing aSink what it finds, and sets *aCounts.
//
// Every entry whose name is "<seconds>_<id>" (decimal digits, a '-' allowed
// before the seconds) and that is a directory or a symbolic link is
// checked, in byte-wise order of the names, and within one directory in
// order of the files' names:
//   "incomplete <dir>"         no manifest, or a link in the directory's place
//   "malformed <dir>/.sha256"  a manifest that Manifest__Parse refuses
//   "missing <dir>/<name>"     a listed file that is not there
//   "mismatch <dir>/<name>"    a listed file whose digest differs
//   "unlisted <dir>/<name>"    an entry not listed whose name has no leading
//                              dot
//   "unreadable <dir>[/<name>]"  a directory, manifest or listed file that
//                              cannot be read, or a listed name that is not
//                              a regular file (the reason is logged)
// and, in the same order, where the catalog disagrees with the tree:
//   "absent <dir>"             a row whose event has no directory
// and the other findings of catalog_check.h. An event with a manifest and a
// problem is damaged. Every file is read once, and only through its event
// directory, so no link is ever followed below the root.
//
// The check advances the progress line (archive/progress/progress.h) by
// one for each event directory.
//
// Returns false, after logging "fail: opendir <root> (<reason>)", when the
// root cannot be listed: then nothing is found.
bool TreeCheck__Run(const std::string& aRoot, check_sink& aSink,
                    check_counts* aCounts);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_TREE_CHECK_H_
