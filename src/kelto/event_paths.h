// The names of an export's tree: one directory per event under the output
// root, holding "event.json" and one file per image.
#ifndef ORVIM_SRC_KELTO_EVENT_PATHS_H_
#define ORVIM_SRC_KELTO_EVENT_PATHS_H_

#include <string>

#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Wim {

// The name of the event file in its event directory.
extern const char kEventFileName[];

// Returns the name of aEvent's directory: its timestamp seconds (signed
// decimal), "_" and its id (unsigned decimal), as "100_7".
std::string EventPaths__DirName(
    const com::orvimtek::kelto::VehicleEvent& aEvent);

// Returns the path of aEvent's directory under the root aRootDir, which is
// used as it stands: aRootDir, "/" and the directory's name.
std::string EventPaths__Dir(const std::string& aRootDir,
                            const com::orvimtek::kelto::VehicleEvent& aEvent);

// Returns the file name of aImage in its event directory: "id_", its id,
// "_type_", its type (signed decimal) and ".jpeg". Only for an image whose
// id EventPaths__FirstUnsafeImageId accepts.
std::string EventPaths__ImageName(
    const com::orvimtek::kelto::VehicleImage& aImage);

// Returns the first image of aImages whose id could lead its file name out
// of the event directory or cut it short (a '/' or a NUL byte in it);
// nullptr when every id is safe.
const com::orvimtek::kelto::VehicleImage* EventPaths__FirstUnsafeImage(
    const com::orvimtek::kelto::VehicleEventImageResponse& aImages);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_EVENT_PATHS_H_
