#include "archive/report/report_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/event_dirs.h"
#include "archive/progress/progress.h"
#include "archive/report/day_page.h"
#include "archive/report/event_sheet.h"
#include "archive/report/index_page.h"
#include "archive/report/report_failures.h"
#include "archive/report/report_files.h"
#include "archive/report/report_memory.h"
#include "archive/report/report_settings.h"
#include "archive/report/report_time.h"
#include "archive/report/violations_page.h"
#include "archive/root_lock.h"
#include "archive/state/archive_state.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The lock that keeps one report at a time in the report's folder: two at
// once would each remove what the other had just written.
const char kReportLockName[] = ".lock";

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

// aOptions with the weight that the report keeps when none is given, or
// the one given, then kept.
report_options _T_settle(const report_site& aSite,
                         const report_options& aOptions) {
  report_options options = aOptions;
  if (!aOptions.max_gvw_given_) {
    options.max_gvw_ = ReportSettings__Read(aSite.fd()).max_gvw_;
    return options;
  }
  const std::string text = ReportSettings__Text({aOptions.max_gvw_});
  aSite.file(report_folder::kTop, kReportSettingsName, text.data(),
             text.size());
  return options;
}

// The memory is written again after a day once the events written since
// its last writing are at least 1/kCheckpointShare of the days it holds:
// after every day in an archive of few days, and at a cost of a few bytes
// per event written in one of many.
constexpr size_t kCheckpointShare = 10;

// Writes aMemory as the report's memory, whole.
void _T_remember(const report_site& aSite, const report_memory& aMemory) {
  const std::string text = ReportMemory__Text(aMemory);
  aSite.file(report_folder::kTop, kReportMemoryName, text.data(), text.size());
}

// What a run makes of a day: its failures, the names of its pages, its
// fingerprint, and whether its pages are written again.
struct day_plan {
  day_neighbours neighbours_;
  std::vector<report_failure> failures_;
  std::vector<std::string> names_;
  std::string fingerprint_;
  bool due_ = false;
};

// The plans of aDays, with aFailures, for a run with aOptions after the run
// that left aBefore in aSite: a day is due when it changed since or has no
// page, or when the days or events it leads to changed, and with it the
// sheets of its events whose links change.
std::vector<day_plan> _T_plan(const catalog_db& aDb,
                              const report_options& aOptions,
                              const std::vector<report_day>& aDays,
                              const std::vector<report_failure>& aFailures,
                              const report_memory& aBefore,
                              const report_site& aSite) {
  const std::string options = _T_options(aOptions);
  std::vector<day_plan> plans;
  for (size_t i = 0; i < aDays.size(); ++i) {
    const report_day& day = aDays[i];
    day_plan plan;
    plan.neighbours_ = DayPage__Neighbours(aDb, aOptions, aDays, i);
    plan.failures_ = ReportFailures__OfDay(aFailures, day.day_);
    plan.fingerprint_ = options + "/" + day.fingerprint_ + "/" +
                        ReportFailures__Fingerprint(plan.failures_) + "/" +
                        DayPage__NeighboursText(plan.neighbours_);
    plan.names_ = DayPage__Names(day.day_, day.events_);
    const auto known = aBefore.days_.find(day.day_);
    plan.due_ = known == aBefore.days_.end() ||
                known->second != plan.fingerprint_ ||
                !aSite.has(report_folder::kDays, plan.names_[0]);
    plans.push_back(std::move(plan));
  }
  return plans;
}

// Writes the pages of the days of aDays that changed since the run that
// left aBefore, or that have no page, with the sheets and thumbnails that
// aEvents finds due; forgets the pages, sheets and thumbnails of what is
// gone. Remembers the days written as it goes, so that a run stopped
// half-way is resumed by the next, which writes neither those days nor
// the sheets made (see report_events) again. Returns what the next run
// needs.
report_memory _T_write_days(const catalog_db& aDb,
                            const report_options& aOptions,
                            const std::vector<report_day>& aDays,
                            const std::vector<report_failure>& aFailures,
                            const report_memory& aBefore,
                            report_events& aEvents, const report_site& aSite,
                            report_counts* aCounts) {
  report_memory after;
  after.found_ = true;
  // The days as the last run left them, those written since updated; kept
  // from the start, so that even a first run stopped half-way leaves one.
  report_memory progress = aBefore;
  if (!progress.found_) {
    progress.found_ = true;
    _T_remember(aSite, progress);
  }
  size_t since = 0;  // events written since the memory was
  // The days written, and those gone since: their events' files that no
  // day lists any more are forgotten.
  std::set<int64_t> rewritten;
  for (const auto& [day, fingerprint] : aBefore.days_) rewritten.insert(day);
  std::set<std::string> pages;
  std::set<std::string> listed;
  const std::vector<day_plan> plans =
      _T_plan(aDb, aOptions, aDays, aFailures, aBefore, aSite);
  uint64_t due = 0;
  for (size_t i = 0; i < aDays.size(); ++i) {
    if (plans[i].due_) due += static_cast<uint64_t>(aDays[i].events_);
  }
  Progress__Start(due, "events in pages");
  for (size_t i = 0; i < aDays.size(); ++i) {
    const report_day& day = aDays[i];
    const day_plan& plan = plans[i];
    pages.insert(plan.names_.begin(), plan.names_.end());
    after.days_[day.day_] = plan.fingerprint_;
    if (!plan.due_) {
      rewritten.erase(day.day_);
      continue;
    }
    rewritten.insert(day.day_);
    DayPage__Write(aDb, aOptions, day.day_, day.events_, plan.neighbours_,
                   plan.failures_, aEvents, aSite, &listed);
    ++aCounts->written_;
    aCounts->events_ += day.events_;
    progress.days_[day.day_] = plan.fingerprint_;
    since += static_cast<size_t>(day.events_);
    if (since * kCheckpointShare >= progress.days_.size()) {
      _T_remember(aSite, progress);
      since = 0;
    }
  }
  _T_forget_pages(aSite, pages);
  _T_forget(aSite, report_folder::kEvents, ".html", rewritten, listed);
  _T_forget(aSite, report_folder::kThumbs, ".jpg", rewritten, listed);
  return after;
}

}  // namespace

report_result ReportRun__Make(const std::string& aRootPath, int aRootFd,
                              const report_options& aOptions, int64_t aNow,
                              report_counts* aCounts) {
  catalog_db db;
  if (!db.open(aRootPath + "/" + kCatalogName, catalog_db::access::read)) {
    return report_result::failed;
  }
  orvim::archive::ArchiveState state;
  bool found = false;
  if (!ArchiveState__Read(aRootFd, aRootPath, &state, &found))
    return report_result::failed;
  const report_station station = ReportCatalog__Station(db);
  report_site site;
  const std::string madeAt =
      ReportTime__Utc(aNow, "%Y-%m-%d %H:%M:%S ") + kReportZone;
  if (!site.open(aRootPath, station.found_ ? station.name_ : "Archive",
                 madeAt)) {
    return report_result::failed;
  }
  root_lock lock;
  switch (
      lock.take(site.fd(), aRootPath + "/" + kReportDirName, kReportLockName)) {
    case root_lock::result::held:
      break;
    case root_lock::result::busy:
      return report_result::busy;
    case root_lock::result::failed:
      return report_result::failed;
  }
  for (size_t i = 0; i < kReportAssetCount; ++i) {
    const std::string text = kReportAssets[i].text_;
    site.file(report_folder::kAssets, kReportAssets[i].name_, text.data(),
              text.size());
  }

  const report_options options = _T_settle(site, aOptions);
  const std::vector<report_day> days =
      ReportCatalog__Days(db, options.from_, options.to_);
  const report_memory before = ReportMemory__Read(site.fd());
  report_events events(aRootFd, site, madeAt, station, before.found_);
  const std::vector<report_failure> failures =
      ReportFailures__List(state, options.from_, options.to_);
  const report_memory after =
      _T_write_days(db, options, days, failures, before, events, site, aCounts);
  aCounts->days_ = static_cast<int64_t>(days.size());
  aCounts->violations_ = ViolationsPage__Write(db, options, events, site);
  IndexPage__Write(
      {db, options, days, state, failures, aNow, aCounts->violations_}, site);
  _T_remember(site, after);
  aCounts->sheets_ = events.sheets();
  aCounts->missing_ = events.missing();
  aCounts->thumbnails_ = events.thumbnails();
  aCounts->placeholders_ = events.placeholders();
  LOG_WRITE(LOG_INFO,
            "done: report <%s/%s> (days:%lld, written:%lld, thumbnails:%llu)",
            aRootPath.c_str(), kReportDirName,
            static_cast<long long>(aCounts->days_),
            static_cast<long long>(aCounts->written_),
            static_cast<unsigned long long>(aCounts->thumbnails_));
  return report_result::made;
}

std::string ReportRun__Summary(const std::string& aRootPath,
                               const report_counts& aCounts, double aSeconds) {
  char seconds[32];
  snprintf(seconds, sizeof(seconds), "%.3f", aSeconds);
  return "report: days:" + std::to_string(aCounts.days_) +
         " written:" + std::to_string(aCounts.written_) +
         " events:" + std::to_string(aCounts.events_) +
         " sheets:" + std::to_string(aCounts.sheets_) +
         " violations:" + std::to_string(aCounts.violations_) +
         " thumbnails:" + std::to_string(aCounts.thumbnails_) +
         " placeholders:" + std::to_string(aCounts.placeholders_) +
         " missing:" + std::to_string(aCounts.missing_) +
         " seconds:" + seconds + "\nindex: " + aRootPath + "/" +
         kReportDirName + "/index.html\n";
}

}  // namespace Ostrel::Support::Orvim::Archive
