// Pruning an archive: every event at or before a second taken out of the
// tree, the catalog and the state, whole events only. Run by "orvim-archive
// prune", and callable from any command that holds the root's lock.
#ifndef ORVIM_ARCHIVE_PRUNE_H_
#define ORVIM_ARCHIVE_PRUNE_H_

#include <cstdint>
#include <string>

#include "archive/state/state.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// The hidden directory of the root through which events leave the tree.
extern const char kPrunedName[];

struct prune_counts {
  uint64_t events_ = 0;  // event directories taken out of the tree
  uint64_t bytes_ = 0;   // the bytes of their files
  uint64_t rows_ = 0;    // events deleted from the catalog
};

// Prunes the root aRootPath, open as aRootFd, of every event whose
// directory's seconds (EventDirs__Seconds) are at or before aThrough,
// complete or not. The caller holds the root's lock, and no connection of
// its own holds a transaction on the catalog. aState is the root's state,
// as read; it is changed here and written (ArchiveState__Write):
//  1. what a prune that stopped left in kPrunedName is removed;
//  2. aState loses the coverage at or before aThrough and is written, so
//     that it never claims a second whose events are going;
//  3. the catalog, when there is one, loses the events' rows, a batch per
//     transaction (CatalogPrune__Through), so that it never lists an event
//     that the tree does not hold;
//  4. each event directory is renamed into kPrunedName, one rename per
//     event, so that a reader of the tree finds every event whole or not
//     at all, even after a crash; the root is flushed, then kPrunedName is
//     removed with everything in it, an event at a time, the progress line
//     (archive/progress/progress.h) following both steps;
//  5. aState gets pruned_through aThrough (never an earlier second than it
//     had) and loses the failed events at or before it, and is written.
// *aCounts counts what was done, also when it fails. Returns true when all
// of it was done. Returns false, after logging, when the root cannot be
// listed, an event directory cannot be renamed (the others are) or what is
// renamed cannot be removed: the state then keeps the pruned_through and
// failed events it had, and the next prune does the rest. Throws
// internal_error (logged) when the catalog cannot be used or the state
// cannot be written; what was done stays done.
bool Prune__Run(const std::string& aRootPath, int aRootFd, int64_t aThrough,
                orvim::archive::ArchiveState* aState, prune_counts* aCounts);

// The line "pruned: events:N bytes:N through:<RFC 3339>\n" that reports
// aCounts of a prune through aThrough (between the years 1 and 9999).
std::string Prune__Summary(const prune_counts& aCounts, int64_t aThrough);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_PRUNE_H_
