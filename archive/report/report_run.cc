#include "archive/report/report_run.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/event_dirs.h"
#include "archive/report/day_page.h"
#include "archive/report/event_sheet.h"
#include "archive/report/index_page.h"
#include "archive/report/report_files.h"
#include "archive/report/report_memory.h"
#include "archive/report/report_time.h"
#include "archive/report/violations_page.h"
#include "archive/state/archive_state.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// What the options change on every page, as part of each day's
// fingerprint.
std::string _T_options(const report_options& aOptions) {
  return std::to_string(aOptions.from_) + "/" + std::to_string(aOptions.to_) +
         "/" + (aOptions.max_gvw_ ? std::to_string(*aOptions.max_gvw_) : "-");
}

// The day of the sheet or thumbnail aName ("<event dir>.<suffix>"); false
// when it is no event's.
bool _T_day_of(const std::string& aName, int64_t* aDay) {
  int64_t seconds = 0;
  const size_t dot = aName.rfind('.');
  if (dot == std::string::npos ||
      !EventDirs__Seconds(aName.substr(0, dot), &seconds)) {
    return false;
  }
  *aDay = ReportTime__Day(seconds);
  return true;
}

// Removes from aFolder the files ending in aSuffix of the events of the
// days aGone that are not in aKept.
void _T_forget(const report_site& aSite, report_folder aFolder,
               const std::string& aSuffix, const std::set<int64_t>& aGone,
               const std::set<std::string>& aKept) {
  for (const std::string& name : aSite.names(aFolder, aSuffix)) {
    int64_t day = 0;
    const std::string dir = name.substr(0, name.size() - aSuffix.size());
    if (_T_day_of(name, &day) && aGone.count(day) > 0 &&
        aKept.count(dir) == 0) {
      aSite.remove(aFolder, name);
    }
  }
}

// Removes the day pages that belong to no day of aNames.
void _T_forget_pages(const report_site& aSite,
                     const std::set<std::string>& aNames) {
  for (const std::string& name : aSite.names(report_folder::kDays, ".html")) {
    if (aNames.count(name) == 0) aSite.remove(report_folder::kDays, name);
  }
}

}  // namespace

bool ReportRun__Make(const std::string& aRootPath, int aRootFd,
                     const report_options& aOptions, int64_t aNow,
                     report_counts* aCounts) {
  catalog_db db;
  if (!db.open(aRootPath + "/" + kCatalogName, catalog_db::access::read)) {
    return false;
  }
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(aRootFd, aRootPath, &state, &found)) return false;
  const report_station station = ReportCatalog__Station(db);
  report_site site;
  if (!site.open(aRootPath, station.found_ ? station.name_ : "Archive",
                 ReportTime__Utc(aNow, "%Y-%m-%d %H:%M:%S UTC"))) {
    return false;
  }
  for (size_t i = 0; i < kReportAssetCount; ++i) {
    const std::string text = kReportAssets[i].text_;
    site.file(report_folder::kAssets, kReportAssets[i].name_, text.data(),
              text.size());
  }

  const std::vector<report_day> days =
      ReportCatalog__Days(db, aOptions.from_, aOptions.to_);
  const day_fingerprints before = ReportMemory__Read(site.fd());
  day_fingerprints after;
  std::set<int64_t> rewritten;
  for (const auto& [day, fingerprint] : before) rewritten.insert(day);
  std::set<std::string> pages;
  report_thumbs thumbs(aRootFd, site);
  event_sheet sheets(aRootFd, site,
                     ReportTime__Utc(aNow, "%Y-%m-%d %H:%M:%S UTC"));
  const std::string options = _T_options(aOptions);
  for (const report_day& day : days) {
    const std::string fingerprint = options + "/" + day.fingerprint_;
    const std::vector<std::string> names =
        DayPage__Names(day.day_, day.events_);
    pages.insert(names.begin(), names.end());
    after[day.day_] = fingerprint;
    const auto known = before.find(day.day_);
    if (known != before.end() && known->second == fingerprint &&
        site.has(report_folder::kDays, names[0])) {
      rewritten.erase(day.day_);
      continue;
    }
    rewritten.insert(day.day_);
    DayPage__Write(db, aOptions, day.day_, day.events_, thumbs, sheets, site);
    ++aCounts->written_;
    aCounts->events_ += day.events_;
  }
  _T_forget_pages(site, pages);
  _T_forget(site, report_folder::kEvents, ".html", rewritten, sheets.written());
  _T_forget(site, report_folder::kThumbs, ".jpg", rewritten, sheets.written());

  aCounts->days_ = static_cast<int64_t>(days.size());
  aCounts->violations_ = ViolationsPage__Write(db, aOptions, thumbs, site);
  IndexPage__Write({db, aOptions, days, state, aCounts->violations_}, site);
  const std::string memory = ReportMemory__Text(after);
  site.file(report_folder::kTop, kReportMemoryName, memory.data(),
            memory.size());
  aCounts->thumbnails_ = thumbs.made();
  aCounts->placeholders_ = thumbs.placeholders();
  aCounts->changed_ = sheets.mismatches();
  LOG_WRITE(LOG_INFO,
            "done: report <%s/%s> (days:%lld, written:%lld, thumbnails:%llu)",
            aRootPath.c_str(), kReportDirName,
            static_cast<long long>(aCounts->days_),
            static_cast<long long>(aCounts->written_),
            static_cast<unsigned long long>(aCounts->thumbnails_));
  return true;
}

std::string ReportRun__Summary(const std::string& aRootPath,
                               const report_counts& aCounts, double aSeconds) {
  char seconds[32];
  snprintf(seconds, sizeof(seconds), "%.3f", aSeconds);
  return "report: days:" + std::to_string(aCounts.days_) +
         " written:" + std::to_string(aCounts.written_) +
         " events:" + std::to_string(aCounts.events_) +
         " violations:" + std::to_string(aCounts.violations_) +
         " thumbnails:" + std::to_string(aCounts.thumbnails_) +
         " placeholders:" + std::to_string(aCounts.placeholders_) +
         " changed:" + std::to_string(aCounts.changed_) +
         " seconds:" + seconds + "\nindex: " + aRootPath + "/" +
         kReportDirName + "/index.html\n";
}

}  // namespace Ostrel::Support::Orvim::Archive
