// One event added to the archive: its directory, named as load-events names
// it, gets the event's images, then "event.json" as load-events writes it,
// then its lossless record "record.json" (archive/record/event_record.h),
// then the manifest ".sha256" of every file in it. A directory with its
// manifest is a complete event; until the manifest is written the event is
// not complete, and a file under a final name is always whole
// (whole_file.h). Every file and every name in the directory, and the
// directory's name in the root when it is new, is on stable storage before
// the manifest is written, and the manifest and its name are before the
// event is reported exported: a complete event stays complete across a
// power loss.
//
// Thread-safe: several events may be added at once from several threads.
#ifndef ORVIM_ARCHIVE_EVENT_EXPORT_H_
#define ORVIM_ARCHIVE_EVENT_EXPORT_H_

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <string>

#include "archive/call_slots.h"
#include "archive/record/record.pb.h"
#include "archive/run_stop.h"
#include "src/orvim-proto/kelto.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// What an exported event leaves for the catalog: its record and when it
// became complete (the time of its manifest, RFC 3339).
struct exported_event {
  orvim::archive::EventRecord record_;
  std::string completed_at_;
};

class event_export {
 public:
  // dropped: the run stopped before the event's call could start, and
  // nothing was done, as for the events that no thread took yet.
  enum class outcome { exported, failed, dropped };

  // Adds events under the root directory aRoot, asking aChannel for their
  // images with a deadline of aDeadline seconds per call, at most aParallel
  // calls at once whatever the number of threads adding events; each call is
  // registered with aStop while it runs. With aRefresh an existing manifest
  // is removed before anything else is written.
  event_export(grpc::Channel& aChannel, run_stop& aStop, std::string aRoot,
               unsigned aDeadline, unsigned aParallel, bool aRefresh);

  // Fetches aEvent's images with one call, unless the run has stopped while
  // it waited for its turn (dropped), and, when it succeeds, writes the
  // event as above (a failed call leaves nothing behind),
  // adding the image bytes written to *aBytes and setting *aDone when it
  // is exported. failed (logged, with the event's directory, and why in a
  // few words in *aWhy): the call failed, the answer cannot be stored as
  // the event's pictures (ImageAnswer__Problem), a link or file stands in
  // the place of the event directory, or its record would be longer than
  // the archive's readers accept (kMaxRecordBytes). Throws file_error,
  // after logging, when a file cannot be written or read.
  outcome add(const com::orvimtek::kelto::VehicleEvent& aEvent,
              uint64_t* aBytes, exported_event* aDone, std::string* aWhy) const;

  // Fetches aEvent's images and writes the event as add does, but whole
  // into the staging directory (event_swap.h), then puts it in the place of
  // the event directory: the old directory, complete or not, stays as it
  // was until the new one is complete, and is then removed with every file
  // that the new one lacks. failed (logged) as for add, and when something
  // other than a directory stands in the event directory's place. Throws
  // internal_error, after logging, when a file cannot be written or read, or
  // the directories cannot be renamed or removed: the old directory is
  // then in place, or the new one, complete.
  outcome replace(const com::orvimtek::kelto::VehicleEvent& aEvent,
                  uint64_t* aBytes, exported_event* aDone,
                  std::string* aWhy) const;

 private:
  // Makes the image call for aEvent into *aImages; false (logged, why in
  // *aWhy) when it fails or its answer cannot be stored.
  bool fetch(const com::orvimtek::kelto::VehicleEvent& aEvent,
             com::orvimtek::kelto::VehicleEventImageResponse* aImages,
             std::string* aWhy) const;
  // Fetches aEvent's images into *aImages, in the call slot's turn:
  // false with *aOutcome (and *aWhy when it failed) set when the event goes
  // no further.
  bool turn(const com::orvimtek::kelto::VehicleEvent& aEvent,
            com::orvimtek::kelto::VehicleEventImageResponse* aImages,
            outcome* aOutcome, std::string* aWhy) const;
  // Writes aEvent with aImages into the directory aPath, then its manifest;
  // why it failed in *aWhy.
  outcome store(const com::orvimtek::kelto::VehicleEvent& aEvent,
                const com::orvimtek::kelto::VehicleEventImageResponse& aImages,
                const std::string& aPath, uint64_t* aBytes,
                exported_event* aDone, std::string* aWhy) const;

  grpc::Channel& channel_;
  run_stop& stop_;
  const std::string root_;
  const unsigned deadline_;
  const bool refresh_;
  mutable call_slots slots_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_EVENT_EXPORT_H_
