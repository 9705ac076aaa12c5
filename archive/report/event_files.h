// The files of an event directory as the report finds them: each file
// that its manifest (.sha256) lists, with the digest recorded when the
// event was archived, and whether it is there. Only the picture that the
// thumbnail is made of is read; the others are looked up, not read. The
// report shows the archive: checking every file against its digest is
// verify's work, whose verdict a page written once could not keep fresh.
#ifndef ORVIM_ARCHIVE_REPORT_EVENT_FILES_H_
#define ORVIM_ARCHIVE_REPORT_EVENT_FILES_H_

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// One file that the manifest lists.
struct checked_file {
  std::string name_;
  std::string digest_;    // as the manifest has it
  bool present_ = false;  // a regular file of that name is there
  // What is wrong with the file: "missing", "not a regular file", "cannot
  // be read", and for the picture that was read, "not a picture that can
  // be shown"; empty when nothing is known to be.
  std::string problem_;
  // There, and, for the picture that was read, a picture that can be shown.
  bool showable_ = false;
};

struct event_files {
  bool listed_ = false;              // the manifest could be read
  std::vector<checked_file> files_;  // in the manifest's order
  std::string picture_;  // the bytes of the picture asked for, when read
};

// Looks up the files of the event directory aDir of the root open as
// aRootFd, reading the file aPicture (none when empty) whole. Never
// follows a link and reads only a regular file. Thread-safe.
event_files EventFiles__Check(int aRootFd, const std::string& aDir,
                              const std::string& aPicture);

// The file aName of aFiles; null when the manifest does not list it.
const checked_file* EventFiles__Find(const event_files& aFiles,
                                     const std::string& aName);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_FILES_H_
