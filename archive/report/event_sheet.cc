/*
 * Builds the template view of one event's evidence sheet and hands it to the site, which writes
 * the page. The catalog row gives the headline values, the files already looked up give the file
 * list and the missing count, and record.json, read here from the root, gives the labelled fields,
 * the full field rows and the pictures. A record that cannot be read or parsed does not stop the
 * sheet: a message takes the place of those three. The stamp goes to the site with the page, so it
 * must cover what should cause the sheet to be written again.
 */
#include "archive/report/event_sheet.h"

#include <cctype>

#include "archive/event_record_file.h"
#include "archive/report/event_table.h"
#include "archive/report/record_fields.h"
#include "archive/report/report_render.h"
#include "archive/report/report_thumbs.h"
#include "archive/report/report_time.h"
#include "archive/report/report_url.h"
#include "archive/report/sheet_fields.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;

// The link to the file aName of the event directory aDir, from a sheet.
std::string _T_href(const std::string& aDir, const std::string& aName) {
  // The sheet lies in events/ below the report's top, so the first ".." reaches that top and the
  // second the directory holding it, where the event directories are. Each name is escaped on its
  // own, which keeps the "/" between them a separator.
  return "../../" + ReportUrl__Segment(aDir) + "/" + ReportUrl__Segment(aName);
}

// The link to the sheet of the event aDir, from another sheet.
std::string _T_sheet_href(const std::string& aDir) {
  return ReportUrl__Segment(aDir) + ".html";
}

// aText with each character that a stamp cannot hold as '.': an event
// directory's '_'.
std::string _T_stamp_part(std::string aText) {
  // The cast matters because isalnum() is undefined for negative values, which a plain char may
  // hold. A '+' is replaced too, so it stays free to separate the parts of the stamp.
  for (char& c : aText) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') {
      c = '.';
    }
  }
  // "-" stands for no neighbour, so that a part of the stamp is never empty.
  return aText.empty() ? "-" : aText;
}

}  // namespace

std::string EventSheet__Stamp(const report_event& aEvent,
                              const sheet_links& aLinks) {
  // With day page "2025-12-16.html", no event before and "a_1" after, the part behind the
  // completion time is "+2025-12-16.html+-+a.1". The completion time goes in unchanged, so it must
  // already hold only characters that a stamp accepts.
  return aEvent.completed_at_ + "+" + _T_stamp_part(aLinks.day_page_) + "+" +
         _T_stamp_part(aLinks.before_) + "+" + _T_stamp_part(aLinks.after_);
}

uint64_t event_sheet::write(const report_event& aEvent,
                            const event_files& aFiles,
                            const sheet_links& aLinks) const {
  data view;
  view.set("day_href", "../days/" + ReportUrl__Segment(aLinks.day_page_) + "#" +
                           ReportUrl__Segment(aEvent.dir_));
  // At the ends of the report the key stays unset, which a mustache section treats as false.
  if (!aLinks.before_.empty()) {
    view.set("before_href", _T_sheet_href(aLinks.before_));
  }
  if (!aLinks.after_.empty()) {
    view.set("after_href", _T_sheet_href(aLinks.after_));
  }
  view.set("plate", aEvent.plate_);
  view.set("time", EventTable__Time(aEvent, true));
  view.set("lane", aEvent.lane_);
  view.set("gvw", std::to_string(aEvent.gvw_));
  view.set("speed", std::to_string(aEvent.speed_));
  view.set("violations", aEvent.violations_);
  view.set("violated", data(!aEvent.violations_.empty()));
  view.set("made_at", madeAt_);
  if (station_.found_) {
    data station;
    station.set("name", station_.name_);
    station.set("road", station_.road_);
    station.set("uuid", station_.uuid_);
    view.set("station", station);
  }
  view.set("placeholder", kPlaceholderPath);

  uint64_t missing = 0;
  list files;
  for (const checked_file& checked : aFiles.files_) {
    // Only present_ decides the count. A file that is there but has a problem is listed with that
    // problem and does not add to the result.
    if (!checked.present_) ++missing;
    data file;
    file.set("name", checked.name_);
    file.set("href", _T_href(aEvent.dir_, checked.name_));
    file.set("present", data(checked.present_));
    file.set("there", checked.present_ ? "yes" : "no");
    file.set("digest", checked.digest_);
    file.set("shown", checked.problem_.empty() ? "yes" : checked.problem_);
    files.push_back(file);
  }
  view.set("files", files);

  std::string text;
  std::string completedAt;
  orvim::archive::EventRecord record;
  // The order matters: the parse needs the text that the read fills in, and && skips it when the
  // read fails. Either failure leads to the same message below.
  if (EventRecordFile__ReadText(rootFd_, aEvent.dir_, &text, &completedAt) ==
          record_file::read &&
      EventRecordFile__Parse(aEvent.dir_, text, &record)) {
    list labelled;
    for (const auto& [label, value] :
         SheetFields__List(record, EventTable__Time(aEvent, true))) {
      data field;
      field.set("label", label);
      field.set("value", value);
      labelled.push_back(field);
    }
    // These rows are rendered one by one into a single string, whereas the labelled fields go to
    // the sheet's template as a list.
    std::string fields;
    for (const auto& [name, value] : RecordFields__List(record)) {
      data field;
      field.set("name", name);
      field.set("value", value);
      fields += ReportRender__Text("record_row.mustache", field);
    }
    data shown;
    shown.set("labelled", labelled);
    shown.set("fields", fields);
    shown.set("href", _T_href(aEvent.dir_, "record.json"));
    view.set("record", shown);
    list pictures;
    for (const auto& image : record.images().images()) {
      data picture;
      const std::string href = _T_href(aEvent.dir_, image.file());
      // A type that the enum does not know is shown as its number, since ImageType_Name() would
      // give an empty string for it.
      picture.set("kind",
                  com::orvimtek::kelto::ImageType_IsValid(image.type())
                      ? com::orvimtek::kelto::ImageType_Name(image.type())
                      : std::to_string(image.type()));
      // The pictures come from the record and the checked files from a separate list, so a picture
      // may have no entry there. It is then marked unreadable, with the reason set below.
      const checked_file* file = EventFiles__Find(aFiles, image.file());
      picture.set("href", href);
      picture.set("event_id", std::to_string(record.event().event_id()));
      // A changed picture is still shown, beside what is wrong with it.
      picture.set("readable", data(file != nullptr && file->showable_));
      if (file == nullptr) {
        picture.set("problem", "not in the event's .sha256");
      } else if (!file->problem_.empty()) {
        picture.set("problem", file->problem_);
      }
      pictures.push_back(picture);
    }
    view.set("pictures", pictures);
  } else {
    view.set("missing", "The event has no record.json that can be read.");
  }
  // The title takes what follows the first '_': "20251216_77" gives "77". Without a '_', npos + 1
  // wraps to 0 and the whole name is used. When the page cannot be written this throws, and no
  // count is returned.
  site_.page(report_folder::kEvents, aEvent.dir_ + ".html",
             "Event " + aEvent.dir_.substr(aEvent.dir_.find('_') + 1) + " at " +
                 EventTable__Time(aEvent, true) + " " + kReportZone,
             "sheet.mustache", view, EventSheet__Stamp(aEvent, aLinks));
  return missing;
}

}  // namespace Ostrel::Support::Orvim::Archive
