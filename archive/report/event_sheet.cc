#include "archive/report/event_sheet.h"

#include <fcntl.h>

#include <cerrno>
#include <map>

#include "archive/event_dirs.h"
#include "archive/event_record_file.h"
#include "archive/manifest.h"
#include "archive/report/event_table.h"
#include "archive/report/record_fields.h"
#include "archive/report/report_thumbs.h"
#include "archive/report/report_url.h"
#include "archive/report/thumbnail.h"
#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;

// The largest file that a sheet checks.
constexpr size_t kMaxFile = size_t{256} << 20;

// What a sheet says of a file that its manifest lists.
struct file_check {
  const char* match_;  // "yes", "no", "missing" or "unreadable"
  const char* shown_;
};

// Checks the file aName of the directory aDirFd against aDigest; records
// in *aProblems what keeps it from being shown as it was archived.
file_check _T_check(int aDirFd, const std::string& aName,
                    const std::string& aDigest,
                    std::map<std::string, std::string>* aProblems) {
  std::string bytes;
  if (!Wim::FileRead__Whole(aDirFd, aName, kMaxFile, &bytes)) {
    if (errno == ENOENT) {
      (*aProblems)[aName] = "missing";
      return {"missing", "missing"};
    }
    (*aProblems)[aName] = "cannot be read";
    return {"unreadable", "cannot be read"};
  }
  if (!Thumbnail__Readable(bytes.data(), bytes.size())) {
    (*aProblems)[aName] = "not a picture that can be shown";
  }
  if (Manifest__Digest(bytes.data(), bytes.size()) != aDigest) {
    (*aProblems)[aName] = "changed since it was archived";
    return {"no", "no: changed since it was archived"};
  }
  return {"yes", "yes"};
}

// The link to the file aName of the event directory aDir, from a sheet.
std::string _T_href(const std::string& aDir, const std::string& aName) {
  return "../../" + ReportUrl__Segment(aDir) + "/" + ReportUrl__Segment(aName);
}

}  // namespace

uint64_t event_sheet::write(const report_event& aEvent) const {
  data view;
  view.set("plate", aEvent.plate_);
  view.set("time", EventTable__Time(aEvent, true));
  view.set("lane", aEvent.lane_);
  view.set("gvw", std::to_string(aEvent.gvw_));
  view.set("speed", std::to_string(aEvent.speed_));
  view.set("violations", aEvent.violations_);
  view.set("violated", data(!aEvent.violations_.empty()));
  view.set("made_at", madeAt_);
  view.set("placeholder", kPlaceholderPath);

  const dir_up_t dir =
      EventDirs__Open(rootFd_, aEvent.dir_.c_str(), O_NOFOLLOW);
  const int dirFd = dir ? dirfd(dir.get()) : -1;
  std::map<std::string, std::string> problems;
  uint64_t mismatches = 0;
  list files;
  std::string manifest;
  std::vector<manifest_entry> entries;
  if (dirFd >= 0 && Manifest__Read(dirFd, &manifest) &&
      Manifest__Parse(manifest, &entries)) {
    for (const manifest_entry& entry : entries) {
      const file_check check =
          _T_check(dirFd, entry.name_, entry.digest_, &problems);
      if (std::string(check.match_) != "yes") ++mismatches;
      data file;
      file.set("name", entry.name_);
      file.set("href", _T_href(aEvent.dir_, entry.name_));
      file.set("present", data(std::string(check.match_) != "missing"));
      file.set("digest", entry.digest_);
      file.set("match", check.match_);
      file.set("shown", check.shown_);
      files.push_back(file);
    }
  }
  view.set("files", files);

  std::string text;
  std::string completedAt;
  orvim::archive::EventRecord record;
  if (EventRecordFile__ReadText(rootFd_, aEvent.dir_, &text, &completedAt) ==
          record_file::read &&
      EventRecordFile__Parse(aEvent.dir_, text, &record)) {
    list fields;
    for (const auto& [name, value] : RecordFields__List(record)) {
      data field;
      field.set("name", name);
      field.set("value", value);
      fields.push_back(field);
    }
    data shown;
    shown.set("fields", fields);
    view.set("record", shown);
    list pictures;
    for (const auto& image : record.images().images()) {
      data picture;
      const std::string href = _T_href(aEvent.dir_, image.file());
      picture.set("kind",
                  com::orvimtek::kelto::ImageType_IsValid(image.type())
                      ? com::orvimtek::kelto::ImageType_Name(image.type())
                      : std::to_string(image.type()));
      const auto problem = problems.find(image.file());
      picture.set("href", href);
      picture.set("event_id", std::to_string(record.event().event_id()));
      // A changed picture is still shown, beside what is wrong with it.
      picture.set("readable",
                  data(problem == problems.end() ||
                       problem->second == "changed since it was archived"));
      if (problem != problems.end()) picture.set("problem", problem->second);
      pictures.push_back(picture);
    }
    view.set("pictures", pictures);
  } else {
    view.set("missing", "The event has no record.json that can be read.");
  }
  site_.page(report_folder::kEvents, aEvent.dir_ + ".html",
             "Event " + aEvent.dir_.substr(aEvent.dir_.find('_') + 1) + " at " +
                 EventTable__Time(aEvent, true) + " UTC",
             "sheet.mustache", view);
  return mismatches;
}

}  // namespace Ostrel::Support::Orvim::Archive
