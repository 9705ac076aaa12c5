/*
 * Builds an export's file and directory names from message fields alone, without touching the
 * disk.
 */
#include "src/kelto/event_paths.h"

namespace Ostrel::Support::Orvim::Wim {

namespace kelto = com::orvimtek::kelto;

const char kEventFileName[] = "event.json";

// Nanoseconds are left out, so events of the same second differ only by id.
std::string EventPaths__DirName(const kelto::VehicleEvent& aEvent) {
  return std::to_string(aEvent.timestamp().seconds()) + "_" +
         std::to_string(aEvent.event_id());
}

std::string EventPaths__Dir(const std::string& aRootDir,
                            const kelto::VehicleEvent& aEvent) {
  return aRootDir + "/" + EventPaths__DirName(aEvent);
}

// Id "a1" with type 2 gives "id_a1_type_2.jpeg".
std::string EventPaths__ImageName(const kelto::VehicleImage& aImage) {
  return "id_" + aImage.id() + "_type_" +
         std::to_string(static_cast<int>(aImage.type())) + ".jpeg";
}

// The result points into aImages and lasts only as long as it. An id of ".." is accepted:
// "id_.._type_1.jpeg" is still one path component.
const kelto::VehicleImage* EventPaths__FirstUnsafeImage(
    const kelto::VehicleEventImageResponse& aImages) {
  for (const kelto::VehicleImage& image : aImages.images()) {
    if (image.id().find('/') != std::string::npos ||
        image.id().find('\0') != std::string::npos) {
      return &image;
    }
  }
  return nullptr;
}

}  // namespace Ostrel::Support::Orvim::Wim
