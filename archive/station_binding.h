// Whether the station that answers is the one a root belongs to: the
// identity GetInfo gave at the root's first sync (state.proto). A pure
// function.
#ifndef ORVIM_ARCHIVE_STATION_BINDING_H_
#define ORVIM_ARCHIVE_STATION_BINDING_H_

#include "archive/state/state.pb.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

enum class station_match {
  unbound,  // the root belongs to no station yet
  same,     // the root's station
  other,    // another station
};

// Compares the station named by aInfo with aBound: by uuid, or by name when
// the root's station gave no uuid.
station_match StationBinding__Match(
    const orvim::archive::StationIdentity& aBound,
    const com::orvimtek::kelto::KeltoInfoResponse& aInfo);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATION_BINDING_H_
