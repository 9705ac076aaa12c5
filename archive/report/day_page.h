// The pages of one day: its charts (vehicles per hour and lane, speeds
// with their 85th percentile, gross weights) and its events in tables of
// at most kPageRows rows, each with its thumbnail and its evidence
// sheet. The first page is days/<YYYY-MM-DD>.html, the next ones
// days/<YYYY-MM-DD>-<k>.html from k = 2. Each page leads to the days
// before and after it that have events, and each sheet to the page that
// lists its event and to the events before and after it, across days.
#ifndef ORVIM_ARCHIVE_REPORT_DAY_PAGE_H_
#define ORVIM_ARCHIVE_REPORT_DAY_PAGE_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "archive/catalog/catalog_db.h"
#include "archive/report/report_events.h"
#include "archive/report/report_failures.h"
#include "archive/report/report_options.h"
#include "archive/report/report_pages.h"

namespace Ostrel::Support::Orvim::Archive {

// The date of the day that begins at aDay, "2025-12-16".
std::string DayPage__Date(int64_t aDay);

// The file names of the pages of the day aDay that has aEvents events.
std::vector<std::string> DayPage__Names(int64_t aDay, int64_t aEvents);

// What a day's pages and the sheets of its first and last events lead to
// outside the day: the nearest days before and after it that have events
// in the report (their dates, empty when none), and their last and first
// events (their dirs).
struct day_neighbours {
  std::string before_day_;
  std::string after_day_;
  std::string before_event_;
  std::string after_event_;
};

// The neighbours of aDays[aIndex] among aDays, the report's days with
// events, oldest first, with the events that aOptions selects from aDb.
day_neighbours DayPage__Neighbours(const catalog_db& aDb,
                                   const report_options& aOptions,
                                   const std::vector<report_day>& aDays,
                                   size_t aIndex);

// The text of aNeighbours for the day's fingerprint: a day is written
// again when what it leads to changes. Holds no white space.
std::string DayPage__NeighboursText(const day_neighbours& aNeighbours);

// Writes the pages of the day aDay, which has aEvents events among those
// that aOptions selects from aDb, with the thumbnails and the sheets of
// its events that are due (aEvents makes them), adding the events'
// directories to *aListed, leading to aNeighbours, and advancing the
// progress line (archive/progress/progress.h) by the events of each page.
// The first page lists aFailures, the day's events that are not archived.
// Throws file_error or
// internal_error (logged) when a page cannot be made.
void DayPage__Write(const catalog_db& aDb, const report_options& aOptions,
                    int64_t aDay, int64_t aEvents,
                    const day_neighbours& aNeighbours,
                    const std::vector<report_failure>& aFailures,
                    report_events& aMakers, const report_site& aSite,
                    std::set<std::string>* aListed);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_DAY_PAGE_H_
