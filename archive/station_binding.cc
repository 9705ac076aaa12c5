/*
 * Decides by the bound identity alone which field is compared, uuid or name.
 */
#include "archive/station_binding.h"

namespace Ostrel::Support::Orvim::Archive {

station_match StationBinding__Match(
    const orvim::archive::StationIdentity& aBound,
    const com::orvimtek::kelto::KeltoInfoResponse& aInfo) {
  if (aBound.uuid().empty() && aBound.name().empty()) {
    return station_match::unbound;
  }
  // With a uuid bound, a renamed station still matches, and an equal name with another uuid does
  // not.
  const bool same = aBound.uuid().empty() ? aBound.name() == aInfo.name()
                                          : aBound.uuid() == aInfo.uuid();
  return same ? station_match::same : station_match::other;
}

}  // namespace Ostrel::Support::Orvim::Archive
