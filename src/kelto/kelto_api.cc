/*
 * Implements the station API over one channel, opened at construction: plain calls use the
 * generated stub, image calls use ImageCall__Load on the same channel. loadEvents first fetches
 * the events, then takes each in turn: it opens the directory, writes the event text, fetches the
 * images and stores them. A failure ends the loop, and what was stored for earlier events stays.
 * Failed calls give false, while failed file writes and refused image ids leave as exceptions. The
 * other two operations only format a response and print it.
 */
#include "src/kelto/kelto_api.h"

#include <grpcpp/grpcpp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/fsutils.h"
#include "log/log.h"
#include "src/kelto/call_failure.h"
#include "src/kelto/event_paths.h"
#include "src/kelto/event_text.h"
#include "src/kelto/image_call.h"
#include "src/kelto/request_uuid.h"
#include "src/kelto/station_channel.h"
#include "src/kelto/whole_file.h"
#include "src/orvim-proto/kelto.grpc.pb.h"

namespace Ostrel::Support::Orvim::Wim {

namespace kelto = com::orvimtek::kelto;

namespace {

const char kDefaultRootDir[] = "/home/user/orvim-cli/";
const mode_t kDirMode = 0755;

// Writes aText to standard output and flushes it; false, after logging,
// when the text could not be written.
bool _T_print(const std::string& aText) {
  const size_t written = fwrite(aText.data(), 1, aText.size(), stdout);
  // The flush brings failures of buffered output to light here, since fwrite can succeed while the
  // bytes still wait in the buffer. An empty text passes: 0 bytes written equals its size.
  if (written != aText.size() || fflush(stdout) != 0) {
    LOG_WRITE(LOG_ERROR, "fail: fwrite <stdout> (%s)", strerror(errno));
    return false;
  }
  return true;
}

// The info report, one line without its line feed.
std::string _T_info_text(const kelto::KeltoInfoResponse& aInfo) {
  std::ostringstream out;
  out << "{\"stats\":{"
      << "\"uuid\":\"" << aInfo.uuid() << "\","
      << "\"name\":\"" << aInfo.name() << "\","
      << "\"vendor\":\"" << aInfo.vendor() << "\","
      << "\"version\":\"" << aInfo.version() << "\","
      << "\"road\": \"" << aInfo.road() << "\","
      << "\"latitude\": " << aInfo.latitude() << ","
      << "\"longitude\": " << aInfo.longitude() << ","
      << "\"last-event\": [" << aInfo.lastvehicleid() << ",\""
      << aInfo.lastvehicletimestamp() << "\"]"
      << "},"
      << "\"limits\": {\"lanes\": [";
  for (int i = 0; i < aInfo.lanes_size(); ++i) {
    const kelto::KeltoLane& lane = aInfo.lanes(i);
    // The comma goes before each lane but the first, so two lanes give {..},{..} and no lanes give
    // an empty list.
    if (i != 0) out << ",";
    out << "{"
        << "\"name\":\"" << lane.name() << "\","
        << "\"desc\":\"" << lane.description() << "\""
        << "}";
  }
  out << "]"
      << "}}";
  return out.str();
}

// The members are set in the constructor and not reassigned later; each operation keeps its
// context, request and response in local variables.
class api : public api_like {
 public:
  api();
  ~api() override = default;

  bool loadEvents(uint64_t aTimeFrom, uint64_t aTimeTo) const override;
  bool loadEventImage(uint64_t anEventId) const override;
  bool getInfo() const override;

 private:
  // Stores the images of one response in aEventDir.
  void writeImages(const whole_file_dir& aEventDir,
                   const kelto::VehicleEventImageResponse& aImages) const;

  std::string root_dir_;
  // The channel that stub_ holds, for the image call, which bypasses the
  // stub.
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<kelto::Kelto::Stub> stub_;
};

api::api() {
  const char* target = getenv("RPC_TARGET");
  // The target must not be null beyond this point, because the channel is created from it as a
  // string. A variable that is set but empty passes this test.
  if (target == nullptr) {
    LOG_WRITE(LOG_ERROR, "fail: getenv <RPC_TARGET>");
    throw external_error();
  }
  LOG_WRITE(LOG_INFO, "done: getenv <RPC_TARGET> (%s)", target);
  channel_ = StationChannel__Create(target);
  stub_ = kelto::Kelto::NewStub(channel_);

  const char* rootDir = getenv("ROOT_DIR");
  // A ROOT_DIR that is set but empty is kept as it is, not replaced by the default; loadEvents
  // then refuses to store anything under it.
  if (rootDir != nullptr) {
    root_dir_ = rootDir;
    LOG_WRITE(LOG_INFO, "done: getenv <ROOT_DIR> (%s)", rootDir);
  } else {
    root_dir_ = kDefaultRootDir;
    LOG_WRITE(LOG_INFO, "fail: getenv <ROOT_DIR> (using /home/user/orvim-cli)");
  }
  // Only a warning, because getInfo and loadEventImage do not need the root, and loadEvents opens
  // each event directory itself and reports a failure there.
  if (fsutils_create_dir_r(kDirMode, root_dir_.c_str()) != 0) {
    LOG_WRITE(LOG_WARNING, "fail: mkdir <%s>", root_dir_.c_str());
  }
}

bool api::getInfo() const {
  grpc::ClientContext context;
  const google::protobuf::Empty request;
  kelto::KeltoInfoResponse response;
  const grpc::Status status = stub_->GetInfo(&context, request, &response);
  if (!status.ok()) {
    LOG_WRITE(LOG_ERROR, "fail: GetInfo");
    return false;
  }
  return _T_print(_T_info_text(response) + "\n");
}

bool api::loadEvents(uint64_t aTimeFrom, uint64_t aTimeTo) const {
  LOG_WRITE(LOG_INFO, "exec");
  kelto::VehicleEventRequest request;
  request.mutable_from()->set_seconds(static_cast<int64_t>(aTimeFrom));
  request.mutable_from()->set_nanos(0);
  request.mutable_to()->set_seconds(static_cast<int64_t>(aTimeTo));
  request.mutable_to()->set_nanos(0);
  request.set_limit(3);
  request.set_timeout(10);
  request.set_vrp("123456");
  request.set_vrp_distance(6);
  request.add_lanes("PI-PL-W1");
  LOG_WRITE(LOG_INFO, "req lane %s", request.lanes(0).c_str());
  request.set_uuid(RequestUuid__New());

  kelto::VehicleEventsResponse events;
  {
    grpc::ClientContext context;
    const grpc::Status status =
        stub_->GetLatestVehicleEvents(&context, request, &events);
    if (!status.ok()) {
      CallFailure__Log(__FILE__, __LINE__, __func__, "GetLatestVehicleEvents",
                       status);
      return false;
    }
  }
  LOG_WRITE(LOG_INFO, "done: GetLatestVehicleEvents, %d", events.events_size());

  // The id 0 is never sent: the loop sets the event's own id before each call.
  kelto::VehicleEventImageRequest imageRequest = ImageCall__Request(0);

  for (const kelto::VehicleEvent& event : events.events()) {
    LOG_WRITE(LOG_INFO, "reply lane %s", event.lane().c_str());
    // A root that is not absolute never holds an export (an empty one would
    // put the event directories into "/"), and no link in the place of an
    // event directory is followed.
    const std::string eventPath = EventPaths__Dir(root_dir_, event);
    whole_file_dir eventDir;
    // The order of the tests matters: open creates directories, so it may run only once the root
    // is known to be absolute. With the root "data/" it is not reached, and the operation ends
    // with false.
    if (root_dir_.empty() || root_dir_[0] != '/' ||
        !eventDir.open(eventPath, kDirMode)) {
      LOG_WRITE(LOG_WARNING, "fail: mkdir <%s>", eventPath.c_str());
      return false;
    }
    const std::string eventText = EventText__Compose(event);
    // Written before the images are requested, so the event text remains even when the image call
    // fails. A failed write throws and ends the whole operation.
    eventDir.write(kEventFileName, eventText.data(), eventText.size());

    imageRequest.set_event_id(event.event_id());
    kelto::VehicleEventImageResponse images;
    // A ClientContext serves a single call, so every event gets a new one, whereas the request is
    // reused with only its id changed.
    grpc::ClientContext context;
    const grpc::Status status =
        ImageCall__Load(*channel_, &context, imageRequest, &images);
    if (!status.ok()) {
      CallFailure__Log(__FILE__, __LINE__, __func__, "LoadVehicleEventImages",
                       status);
      return false;
    }
    LOG_WRITE(LOG_INFO, "done: LoadVehicleEventImages");
    writeImages(eventDir, images);
  }
  LOG_WRITE(LOG_INFO, "done");
  return true;
}

void api::writeImages(const whole_file_dir& aEventDir,
                      const kelto::VehicleEventImageResponse& aImages) const {
  // All ids are checked before the first write, so one refused id means that no image of this
  // response is stored, not even those listed before it.
  if (const kelto::VehicleImage* unsafe =
          EventPaths__FirstUnsafeImage(aImages)) {
    LOG_WRITE(LOG_ERROR, "fail: image id <%s>", unsafe->id().c_str());
    throw internal_error();
  }
  // If two images yield the same name, the later one replaces the earlier, because write renames
  // over an existing file. An image without bytes gives an empty file.
  for (const kelto::VehicleImage& image : aImages.images()) {
    aEventDir.write(EventPaths__ImageName(image), image.image().data(),
                    image.image().size());
  }
}

// The response arrives with its pictures, but only their index, type and id are printed; nothing
// is stored on disk.
bool api::loadEventImage(uint64_t anEventId) const {
  const kelto::VehicleEventImageRequest request = ImageCall__Request(anEventId);

  grpc::ClientContext context;
  kelto::VehicleEventImageResponse response;
  const grpc::Status status =
      ImageCall__Load(*channel_, &context, request, &response);
  if (!status.ok()) {
    CallFailure__Log(__FILE__, __LINE__, __func__, "LoadVehicleEventImages",
                     status);
    return false;
  }
  LOG_WRITE(LOG_INFO, "done: LoadVehicleEventImages req %d reply %d",
            request.types_size(), response.images_size());
  // The whole listing is gathered first and printed in one go, so the result covers all of it. Six
  // types and two images give a head line ending in "req 6 reply 2", then the lines for index 0
  // and index 1.
  std::ostringstream out;
  out << "done: LoadVehicleEventImages req " << request.types_size()
      << " reply " << response.images_size() << "\n";
  for (int i = 0; i < response.images_size(); ++i) {
    const kelto::VehicleImage& image = response.images(i);
    out << "index " << i << " type " << static_cast<int>(image.type()) << " id "
        << image.id() << "\n";
  }
  return _T_print(out.str());
}

}  // namespace

// Exceptions from the constructor pass through to the caller, so a returned pointer is never null.
api_sp_t Api__Create() { return std::make_shared<api>(); }

}  // namespace Ostrel::Support::Orvim::Wim
