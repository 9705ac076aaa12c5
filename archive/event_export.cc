/*
 * Turns one event into a directory with its pictures, texts and manifest. Both public ways in
 * first pass turn, which holds a call slot while fetch asks for the images and gives it back
 * before the disk is touched; store then writes the files and ends with the manifest. add stores
 * straight into the event's directory, while replace stores into a staging directory and swaps it
 * in when it is complete. Trouble with one event comes back as an outcome with a reason, while
 * disk errors leave as exceptions. The call slots and the run's stop are what concurrent events
 * share.
 */
#include "archive/event_export.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "archive/event_record_file.h"
#include "archive/event_swap.h"
#include "archive/image_answer.h"
#include "archive/manifest.h"
#include "archive/record/event_record.h"
#include "archive/run_reason.h"
#include "core/errors.h"
#include "core/text.h"
#include "log/log.h"
#include "src/kelto/event_paths.h"
#include "src/kelto/event_text.h"
#include "src/kelto/file_failure.h"
#include "src/kelto/image_call.h"
#include "src/kelto/whole_file.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;

namespace {

using Wim::durability;
using Wim::whole_file_dir;

const mode_t kDirMode = 0755;

// The digests of an event's files, by name.
using digests_t = std::map<std::string, std::string>;

// Writes aData as the file aName of aDir and keeps its digest.
void _T_write(const whole_file_dir& aDir, const std::string& aName,
              const std::string& aData, digests_t* aDigests) {
  aDir.write(aName, aData.data(), aData.size());
  (*aDigests)[aName] = Manifest__Digest(aData.data(), aData.size());
}

// Adds the digest of every regular file of aDir that is not a dot file, not
// in *aDigests yet and has a name that a manifest can hold, read from the
// disk; each such file, written by an earlier run, is flushed too.
void _T_digest_others(const whole_file_dir& aDir, digests_t* aDigests) {
  // A descriptor of its own is opened because closedir closes the one that the stream was made
  // from, and aDir still needs its own afterwards.
  const int listFd = openat(aDir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::unique_ptr<DIR, int (*)(DIR*)> list(
      listFd < 0 ? nullptr : fdopendir(listFd), closedir);
  if (!list) {
    const int error = errno;
    if (listFd >= 0) close(listFd);
    errno = error;
    Wim::FileFailure__Throw("opendir", aDir.path());
  }
  while (const dirent* entry = readdir(list.get())) {
    const std::string name = entry->d_name;
    struct stat st;
    // Files that this run wrote already have their digest and are not read again. The test for a
    // regular file does not follow links, so a link never gets into the manifest.
    if (name[0] == '.' || aDigests->count(name) != 0 ||
        !Manifest__NameFits(name) ||
        fstatat(aDir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    std::string digest;
    if (!Manifest__DigestFile(aDir.fd(), name, &digest)) {
      Wim::FileFailure__Throw("read", aDir.path() + "/" + name);
    }
    aDir.sync_file(name);
    (*aDigests)[name] = std::move(digest);
  }
}

// The manifest's text for aDigests.
std::string _T_manifest(const digests_t& aDigests) {
  std::vector<manifest_entry> entries;
  entries.reserve(aDigests.size());
  // The map yields its entries in name order, each name once.
  for (const auto& [name, digest] : aDigests) {
    entries.push_back({name, digest});
  }
  return Manifest__Compose(std::move(entries));
}

// Completes the event of aDir, whose files, synced, are those of aDigests:
// their names are flushed, with the directory's own name when it is new,
// before the manifest is written, and the manifest's name last.
void _T_complete(const whole_file_dir& aDir, const digests_t& aDigests) {
  aDir.sync();
  if (aDir.created()) aDir.sync_parent();
  const std::string manifest = _T_manifest(aDigests);
  aDir.write(kManifestName, manifest.data(), manifest.size());
  // The sync above came before the manifest had a name in the directory, so a second one is needed
  // to make that name last.
  aDir.sync();
}

}  // namespace

// The channel and the stop are kept by reference and must outlive this object.
event_export::event_export(grpc::Channel& aChannel, run_stop& aStop,
                           std::string aRoot, unsigned aDeadline,
                           unsigned aParallel, bool aRefresh)
    : channel_(aChannel),
      stop_(aStop),
      root_(std::move(aRoot)),
      deadline_(aDeadline),
      refresh_(aRefresh),
      slots_(aParallel) {}

// Files that the directory already holds under other names stay, and store takes them into the new
// manifest.
event_export::outcome event_export::add(const kelto::VehicleEvent& aEvent,
                                        uint64_t* aBytes, exported_event* aDone,
                                        std::string* aWhy) const {
  kelto::VehicleEventImageResponse images;
  outcome ended;
  if (!turn(aEvent, &images, &ended, aWhy)) return ended;
  return store(aEvent, images, Wim::EventPaths__Dir(root_, aEvent), aBytes,
               aDone, aWhy);
}

event_export::outcome event_export::replace(const kelto::VehicleEvent& aEvent,
                                            uint64_t* aBytes,
                                            exported_event* aDone,
                                            std::string* aWhy) const {
  kelto::VehicleEventImageResponse images;
  outcome ended;
  if (!turn(aEvent, &images, &ended, aWhy)) return ended;
  const std::string dirName = Wim::EventPaths__DirName(aEvent);
  // What an earlier attempt left in the staging directory goes first.
  EventSwap__Discard(root_, dirName);
  // Collected apart from the caller's values, so that a publish that fails leaves *aBytes and
  // *aDone untouched.
  uint64_t bytes = 0;
  exported_event done;
  const outcome stored =
      store(aEvent, images, EventSwap__StagedPath(root_, dirName), &bytes,
            &done, aWhy);
  // What a failed store left in the staging directory stays there until the next replace of the
  // same event discards it.
  if (stored != outcome::exported) return stored;
  if (!EventSwap__Publish(root_, dirName)) {
    *aWhy = "something else stands in its directory's place";
    return outcome::failed;
  }
  *aDone = std::move(done);
  *aBytes += bytes;
  return outcome::exported;
}

bool event_export::turn(const kelto::VehicleEvent& aEvent,
                        kelto::VehicleEventImageResponse* aImages,
                        outcome* aOutcome, std::string* aWhy) const {
  // The call's slot is given back before the event is written: writing
  // waits for the disk, while another call can be in flight.
  const held_slot slot(slots_);
  // Asked only after the slot is held, since the wait for it can be long and the run may have
  // stopped meanwhile. An event dropped here has made no call and written nothing.
  if (stop_.stopped()) {
    *aOutcome = outcome::dropped;
    return false;
  }
  if (!fetch(aEvent, aImages, aWhy)) {
    *aOutcome = outcome::failed;
    return false;
  }
  return true;
}

bool event_export::fetch(const kelto::VehicleEvent& aEvent,
                         kelto::VehicleEventImageResponse* aImages,
                         std::string* aWhy) const {
  kelto::VehicleEventImageRequest request =
      Wim::ImageCall__Request(aEvent.event_id());
  // The same number of seconds goes to the station in the request and to the client's own deadline
  // below, so the call ends on this side even when no answer comes.
  request.set_timeout(deadline_);
  grpc::Status status;
  {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() +
                         std::chrono::seconds(deadline_));
    // Declared after the context, so it is destroyed first: the run's stop no longer watches the
    // call when the context goes. The inner block ends both before the answer is looked at.
    const watched_call watched(stop_, &context);
    status = Wim::ImageCall__Load(channel_, &context, request, aImages);
  }
  const std::string dirName = Wim::EventPaths__DirName(aEvent);
  if (!status.ok()) {
    *aWhy = RunReason__Failure("LoadVehicleEventImages", status);
    LOG_WRITE(LOG_ERROR,
              "fail: LoadVehicleEventImages <%s> (error-code:%d, "
              "error-text:%s)",
              dirName.c_str(), static_cast<int>(status.error_code()),
              TextMaskControls(status.error_message()).c_str());
    return false;
  }
  // A call that succeeded can still bring an answer that does not fit the event, so it is checked
  // before anything is written.
  const std::string problem = ImageAnswer__Problem(aEvent.event_id(), *aImages);
  if (!problem.empty()) {
    *aWhy = TextMaskControls(problem);
    LOG_WRITE(LOG_ERROR, "fail: %s (dir:%s)", problem.c_str(), dirName.c_str());
    return false;
  }
  return true;
}

event_export::outcome event_export::store(
    const kelto::VehicleEvent& aEvent,
    const kelto::VehicleEventImageResponse& aImages, const std::string& aPath,
    uint64_t* aBytes, exported_event* aDone, std::string* aWhy) const {
  size_t bytes = 0;
  digests_t digests;
  std::vector<std::string> files;
  // Only memory is filled here. files keeps the order of the images, so files[i] names images(i)
  // when they are written below, and the record needs the digests before any file exists.
  for (const kelto::VehicleImage& image : aImages.images()) {
    bytes += image.image().size();
    files.push_back(Wim::EventPaths__ImageName(image));
    digests[files.back()] =
        Manifest__Digest(image.image().data(), image.image().size());
  }
  LOG_WRITE(
      LOG_INFO, "done: LoadVehicleEventImages <%s> (images:%d, bytes:%zu)",
      Wim::EventPaths__DirName(aEvent).c_str(), aImages.images_size(), bytes);
  // The record is made first: an event that it cannot hold leaves nothing.
  exported_event done;
  done.record_ = EventRecord__Make(aEvent, aImages, files, digests);
  std::string record;
  if (!EventRecord__Compose(done.record_, &record)) {
    *aWhy = "its record cannot be written: see the log";
    return outcome::failed;
  }

  whole_file_dir dir;
  if (!dir.open(aPath, kDirMode, durability::synced)) {
    // Saved at once, because the log call may change errno before it is compared below.
    const int error = errno;
    LOG_WRITE(LOG_WARNING, "fail: mkdir <%s> (%s)", aPath.c_str(),
              strerror(error));
    // Something else in the event directory's place fails this event only.
    if (error == ELOOP || error == ENOTDIR || error == EEXIST) {
      *aWhy = "something else stands in its directory's place";
      return outcome::failed;
    }
    // Any other error is not taken as this event's own trouble and leaves as an exception instead
    // of an outcome.
    throw file_error(error);
  }
  // With refresh the old manifest goes before any file is replaced, so a run that ends midway
  // leaves an event without a manifest, not an old manifest beside new files. A directory that has
  // none yet is fine, hence ENOENT.
  if (refresh_ && unlinkat(dir.fd(), kManifestName, 0) != 0 &&
      errno != ENOENT) {
    Wim::FileFailure__Throw("unlink", aPath + "/" + kManifestName);
  }

  // The pictures are written without _T_write because their digests were already taken for the
  // record.
  for (int i = 0; i < aImages.images_size(); ++i) {
    const std::string& image = aImages.images(i).image();
    dir.write(files[static_cast<size_t>(i)], image.data(), image.size());
  }
  // The record was made from the digests of the pictures alone; those of the event text and of the
  // record itself are added now, for the manifest.
  _T_write(dir, Wim::kEventFileName, Wim::EventText__Compose(aEvent), &digests);
  _T_write(dir, kRecordFileName, record, &digests);
  // This must follow the writes above: a name not yet in digests would be taken for a file of an
  // earlier run and read back from the disk.
  _T_digest_others(dir, &digests);
  _T_complete(dir, digests);
  struct stat written;
  // The completion time is taken from the manifest file itself, not from a clock, so it can be
  // read only after _T_complete has written it.
  if (fstatat(dir.fd(), kManifestName, &written, AT_SYMLINK_NOFOLLOW) != 0) {
    Wim::FileFailure__Throw("stat", aPath + "/" + kManifestName);
  }
  // The caller's values are set last, so a failure or an exception before this point leaves them
  // unchanged. *aBytes is a running total to which only the picture bytes are added, not the texts
  // or the manifest.
  done.completed_at_ = EventRecordFile__Time(written);
  *aDone = std::move(done);
  *aBytes += bytes;
  return outcome::exported;
}

}  // namespace Ostrel::Support::Orvim::Archive
