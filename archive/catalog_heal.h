// The catalog of a run that writes the root, made good before the run
// writes into it: a catalog that cannot be trusted is built again from the
// tree rather than written into, or refused run after run.
//
// Damage is looked for cheaply enough for every run: SQLite's own codes
// when the catalog is opened, and both ends of every tree
// (catalog_db::open); and, once a day, on every page (PRAGMA
// quick_check), the time of that whole check kept in state.json. Damage
// that a run meets past what the opening looked at stops that run, and
// has the next one check the catalog whole.
#ifndef ORVIM_ARCHIVE_CATALOG_HEAL_H_
#define ORVIM_ARCHIVE_CATALOG_HEAL_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/catalog_feed.h"
#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// How long a whole check of the catalog holds: a run checks it again when
// the last one, by the state, is this old, or in the future.
constexpr int64_t kCatalogCheckSeconds = 24 * 60 * 60;

// Opens the catalog of the root aRoot, open as aRootFd and locked, into
// aFeed, with aState the root's state. When the catalog is damaged, or is
// due for its whole check at aNow and that finds it damaged, it is first
// rebuilt (CatalogRebuild__Replace, which writes "catalog rebuilt: ..." to
// aOut), the damaged file kept aside. Sets aState's `catalog_checked` to
// aNow when the catalog was checked whole and found sound, or rebuilt.
// False (logged) when the catalog cannot be used: refused for another
// reason than damage (catalog_db::open: a newer schema, a lock held too
// long, a symbolic link, another program's database), or not rebuilt.
bool CatalogHeal__Open(const std::string& aRoot, int aRootFd, int64_t aNow,
                       orvim::archive::ArchiveState* aState, FILE* aOut,
                       catalog_feed* aFeed);

// After a run that wrote into the root aRoot, open as aRootFd and locked,
// through aFeed: when a statement of the run found the catalog damaged,
// past what its opening looked at, sets state.json's `catalog_checked` to
// 0, so that the next run checks it whole and builds it again. Logs it; a
// state that cannot be read or written is logged and left as it is.
void CatalogHeal__AfterRun(const std::string& aRoot, int aRootFd,
                           catalog_feed& aFeed);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_HEAL_H_
