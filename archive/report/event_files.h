// The files of an event directory as the report finds them: each file
// that its manifest (.sha256) lists, read once, checked against its
// digest and, for a picture, whether it can be shown; the bytes of one
// picture are kept for its thumbnail.
#ifndef ORVIM_ARCHIVE_REPORT_EVENT_FILES_H_
#define ORVIM_ARCHIVE_REPORT_EVENT_FILES_H_

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// One file that the manifest lists.
struct checked_file {
  std::string name_;
  std::string digest_;  // as the manifest has it
  const char* match_;   // "yes", "no", "missing" or "unreadable"
  // What is wrong with the file: "missing", "cannot be read", "changed
  // since it was archived", and for a picture (".jpeg") that a browser
  // cannot show, "not a picture that can be shown"; empty when nothing is.
  std::string problem_;
  bool showable_ = false;  // read, and a picture that can be shown if one
};

struct event_files {
  bool listed_ = false;              // the manifest could be read
  std::vector<checked_file> files_;  // in the manifest's order
  std::string picture_;  // the bytes of the picture asked for, when read
};

// Checks the files of the event directory aDir of the root open as
// aRootFd, keeping the bytes of the file aPicture (none when empty).
// Never follows a link, reads only regular files, each in blocks, and
// keeps one file's bytes at a time besides aPicture's. Thread-safe.
event_files EventFiles__Check(int aRootFd, const std::string& aDir,
                              const std::string& aPicture);

// The file aName of aFiles; null when the manifest does not list it.
const checked_file* EventFiles__Find(const event_files& aFiles,
                                     const std::string& aName);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_EVENT_FILES_H_
