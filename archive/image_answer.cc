/*
 * Judges an image answer by its content alone, stopping at the first problem. One pass over the
 * pictures checks their file names and adds up the manifest they would need, whose size is judged
 * last.
 */
#include "archive/image_answer.h"

#include <set>

#include "archive/manifest.h"
#include "archive/record/event_record.h"
#include "src/kelto/event_paths.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

std::string ImageAnswer__Problem(
    uint64_t aEventId, const kelto::VehicleEventImageResponse& aImages) {
  if (aImages.event_id() != 0 && aImages.event_id() != aEventId) {
    return "LoadVehicleEventImages <" + std::to_string(aEventId) +
           "> (event-id:" + std::to_string(aImages.event_id()) + ")";
  }
  if (const kelto::VehicleImage* unsafe =
          Wim::EventPaths__FirstUnsafeImage(aImages)) {
    return "image id <" + unsafe->id() + ">";
  }
  std::set<std::string> names;
  // The manifest lists the pictures beside event.json and record.json.
  size_t manifest = Manifest__LineSize(Wim::kEventFileName) +
                    Manifest__LineSize(kRecordFileName);
  for (const kelto::VehicleImage& image : aImages.images()) {
    const std::string name = Wim::EventPaths__ImageName(image);
    if (!Manifest__NameFits(name)) {
      return "image id <" + image.id() + "> (not in a manifest)";
    }
    // File names are compared, not ids, since it is the files that would collide.
    if (!names.insert(name).second) {
      return "image name <" + name + "> (twice in one answer)";
    }
    // A line takes 64 digits, two spaces, the name and a line feed: "a.jpg" adds 72 bytes. A sum
    // of exactly kMaxManifestBytes still passes.
    manifest += Manifest__LineSize(name);
  }
  if (manifest > kMaxManifestBytes) {
    return "LoadVehicleEventImages <" + std::to_string(aEventId) +
           "> (manifest-bytes:" + std::to_string(manifest) +
           ", max:" + std::to_string(kMaxManifestBytes) + ")";
  }
  return "";
}

}  // namespace Ostrel::Support::Orvim::Archive
