// A list too long for one page, split over pages of at most kPageRows
// rows: its first page <stem>.html, the next ones <stem>-<k>.html from
// k = 2, linked to each other. So that no page, and no string the report
// builds, grows with the archive.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_PAGES_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_PAGES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/report/report_site.h"

namespace Ostrel::Support::Orvim::Archive {

// The most rows a page of a list shows.
constexpr int64_t kPageRows = 1000;

// How many pages aCount rows take: at least 1, so that an empty list has
// its first page.
int64_t ReportPages__Count(int64_t aCount);

// The file names of the aPages pages of the list aStem, in order.
std::vector<std::string> ReportPages__Names(const std::string& aStem,
                                            int64_t aPages);

// True when aName is a page of the list aStem, of any number:
// "<stem>.html", or "<stem>-<k>.html" for a k from 2 written in digits
// without a leading 0.
bool ReportPages__IsPage(const std::string& aStem, const std::string& aName);

// The pager of the aPage-th (from 1) of the pages aNames, labelled aLabel
// (pages/pager.mustache): "Page <k> of <n>" and a link to each page,
// percent-encoded; nothing when there is one page.
std::string ReportPages__Pager(const std::vector<std::string>& aNames,
                               int64_t aPage, const std::string& aLabel);

// Removes from aFolder of aSite the pages of the list aStem that are not
// among aNames: those of a longer list that an earlier run wrote.
void ReportPages__Forget(const report_site& aSite, report_folder aFolder,
                         const std::string& aStem,
                         const std::vector<std::string>& aNames);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_PAGES_H_
