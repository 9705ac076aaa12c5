// Whether the answer to an image call can be stored as the pictures of the
// event asked for: every picture under a name of its own that an event
// directory and its manifest can hold, in a manifest that the archive can
// read back, and no other event's pictures. A
// plain function without state; thread-safe.
#ifndef ORVIM_ARCHIVE_IMAGE_ANSWER_H_
#define ORVIM_ARCHIVE_IMAGE_ANSWER_H_

#include <cstdint>
#include <string>

#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Returns why aImages cannot be stored as the pictures of event aEventId,
// as a log message after "fail: ", or an empty text when it can. The
// problems, the first one met in this order:
//   "LoadVehicleEventImages <asked> (event-id:<answered>)"  the answer names
//       another event (an event id of 0 names none);
//   "image id <id>"  an id that could lead its file out of the event
//       directory ('/' or NUL, Wim::EventPaths__FirstUnsafeImage);
//   "image id <id> (not in a manifest)"  a file name that a manifest line
//       cannot hold (a line feed or a carriage return, Manifest__NameFits);
//   "image name <name> (twice in one answer)"  two pictures of one id and
//       type, whose files would overwrite each other;
//   "LoadVehicleEventImages <asked> (manifest-bytes:N, max:M)"  so many
//       pictures that the event's manifest would be longer than the
//       archive's readers accept (kMaxManifestBytes).
std::string ImageAnswer__Problem(
    uint64_t aEventId,
    const com::orvimtek::kelto::VehicleEventImageResponse& aImages);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_IMAGE_ANSWER_H_
