/*
 * Builds the record of an event from the station's messages and converts records to JSON text and
 * back. EventRecord__Make puts each time that RFC 3339 cannot express into raw_time, since one
 * such Timestamp would make EventRecord__Compose fail for the whole record. EventRecord__Event
 * reverses this for the event's own time. Text and messages are built in locals and handed over on
 * success, so a failed call leaves the caller's result as it was.
 */
#include "archive/record/event_record.h"

#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>

#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace kelto = com::orvimtek::kelto;
namespace record = orvim::archive;
namespace json = google::protobuf::util;

const char kRecordFileName[] = "record.json";

namespace {

using google::protobuf::Timestamp;
using google::protobuf::util::TimeUtil;

// True when the JSON mapping can write aTime as RFC 3339 text.
bool _T_mappable(const Timestamp& aTime) {
  // Nanos count forward from seconds even before 1970, so they are never negative in a valid time:
  // half a second before 1970 is seconds -1, nanos 500000000.
  return aTime.seconds() >= TimeUtil::kTimestampMinSeconds &&
         aTime.seconds() <= TimeUtil::kTimestampMaxSeconds &&
         aTime.nanos() >= 0 && aTime.nanos() <= 999999999;
}

// Keeps aTime in *aHolder, which has a `timestamp` and a `raw_time`: in
// the first when the JSON mapping can hold it, else in the second.
template <typename holder_t>
void _T_keep_time(const Timestamp& aTime, holder_t* aHolder) {
  if (_T_mappable(aTime)) {
    *aHolder->mutable_timestamp() = aTime;
    return;
  }
  // Both numbers are copied unchanged, even out of range, so the station's value is not lost.
  aHolder->mutable_raw_time()->set_seconds(aTime.seconds());
  aHolder->mutable_raw_time()->set_nanos(aTime.nanos());
}

}  // namespace

record::EventRecord EventRecord__Make(
    const kelto::VehicleEvent& aEvent,
    const kelto::VehicleEventImageResponse& aImages,
    const std::vector<std::string>& aFiles,
    const std::map<std::string, std::string>& aDigests) {
  record::EventRecord made;
  *made.mutable_event() = aEvent;
  // The copy above brought the time along, so it has to be cleared here. The numbers are read from
  // aEvent because the copy no longer has them.
  if (aEvent.has_timestamp() && !_T_mappable(aEvent.timestamp())) {
    made.mutable_event()->clear_timestamp();
    made.mutable_raw_time()->set_seconds(aEvent.timestamp().seconds());
    made.mutable_raw_time()->set_nanos(aEvent.timestamp().nanos());
  }
  record::ImageSet* images = made.mutable_images();
  images->set_event_id(aImages.event_id());
  images->set_vrp(aImages.vrp());
  if (aImages.has_timestamp()) _T_keep_time(aImages.timestamp(), images);
  for (int i = 0; i < aImages.images_size(); ++i) {
    const kelto::VehicleImage& image = aImages.images(i);
    record::ImageRecord* kept = images->add_images();
    kept->set_id(image.id());
    kept->set_type(image.type());
    if (image.has_timestamp()) _T_keep_time(image.timestamp(), kept);
    // The index is not checked: aFiles must hold a name for each image, in the same order.
    const std::string& file = aFiles[static_cast<size_t>(i)];
    kept->set_file(file);
    kept->set_bytes(image.image().size());
    const auto digest = aDigests.find(file);
    // A file without a digest is no error; its sha256 just stays unset.
    if (digest != aDigests.end()) kept->set_sha256(digest->second);
  }
  return made;
}

kelto::VehicleEvent EventRecord__Event(const record::EventRecord& aRecord) {
  kelto::VehicleEvent event = aRecord.event();
  if (aRecord.has_raw_time()) {
    event.mutable_timestamp()->set_seconds(aRecord.raw_time().seconds());
    event.mutable_timestamp()->set_nanos(aRecord.raw_time().nanos());
  }
  return event;
}

bool EventRecord__Compose(const record::EventRecord& aRecord,
                          std::string* aText) {
  json::JsonPrintOptions options;
  // Without this, fields without presence that hold their default, such as a zero, would be left
  // out.
  options.always_print_primitive_fields = true;
  // Otherwise raw_time would be written as rawTime.
  options.preserve_proto_field_names = true;
  std::string text;
  const auto status = json::MessageToJsonString(aRecord, &text, options);
  if (!status.ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <record> (%s)", status.ToString().c_str());
    return false;
  }
  text += '\n';
  // The line feed counts too: 67108863 bytes of JSON plus the feed just fit.
  if (text.size() > kMaxRecordBytes) {
    LOG_WRITE(LOG_ERROR, "fail: json <record> (bytes:%zu, max:%zu)",
              text.size(), kMaxRecordBytes);
    return false;
  }
  *aText = std::move(text);
  return true;
}

bool EventRecord__Parse(const std::string& aText, record::EventRecord* aRecord,
                        std::string* aProblem) {
  json::JsonParseOptions options;
  options.ignore_unknown_fields = false;
  record::EventRecord parsed;
  const auto status = json::JsonStringToMessage(aText, &parsed, options);
  if (!status.ok()) {
    *aProblem = status.ToString();
    return false;
  }
  *aRecord = std::move(parsed);
  return true;
}

bool EventRecord__ParseMany(const std::vector<std::string>& aTexts,
                            std::vector<record::EventRecord>* aRecords,
                            std::string* aProblem) {
  // The wrapper takes 14 bytes and each text at most one comma. Two texts of 10 bytes reserve 16 +
  // 22 = 38 and use 35, so the appends below never reallocate.
  size_t size = 16;
  for (const std::string& text : aTexts) size += text.size() + 1;
  std::string batch;
  batch.reserve(size);
  batch += "{\"records\":[";
  for (size_t i = 0; i < aTexts.size(); ++i) {
    if (i > 0) batch += ',';
    // A text's closing line feed may stay, as JSON allows white space before a comma or bracket.
    batch += aTexts[i];
  }
  batch += "]}";
  record::RecordBatch parsed;
  const auto status = json::JsonStringToMessage(batch, &parsed);
  if (!status.ok()) {
    *aProblem = status.ToString();
    return false;
  }
  // A text that holds two records, or none, shows in the count.
  if (static_cast<size_t>(parsed.records_size()) != aTexts.size()) {
    *aProblem = "not one record per text";
    return false;
  }
  aRecords->assign(std::make_move_iterator(parsed.mutable_records()->begin()),
                   std::make_move_iterator(parsed.mutable_records()->end()));
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
