/*
 * Splits a list into numbered pages: the row count gives the number of pages, that number gives
 * their file names, and the names feed both the pager's links and the removal of surplus pages.
 * The code that makes names and the code that recognizes them must follow one rule, or pages of a
 * longer, earlier list would stay behind.
 */
#include "archive/report/report_pages.h"

#include <algorithm>

#include "archive/report/report_render.h"
#include "archive/report/report_url.h"

namespace Ostrel::Support::Orvim::Archive {

using kainjow::mustache::data;
using kainjow::mustache::list;

int64_t ReportPages__Count(int64_t aCount) {
  // Rounds up without first adding to aCount, which could overflow: 1000 rows give 1 + 0 = 1 page,
  // 1001 give 1 + 1 = 2.
  return std::max<int64_t>(1, aCount / kPageRows + (aCount % kPageRows > 0));
}

std::vector<std::string> ReportPages__Names(const std::string& aStem,
                                            int64_t aPages) {
  std::vector<std::string> names = {aStem + ".html"};
  for (int64_t page = 2; page <= aPages; ++page) {
    names.push_back(aStem + "-" + std::to_string(page) + ".html");
  }
  return names;
}

bool ReportPages__IsPage(const std::string& aStem, const std::string& aName) {
  const std::string suffix = ".html";
  if (aName == aStem + suffix) return true;
  // The size check leaves at least one character between the dash and the suffix, so number[0]
  // below exists.
  if (aName.size() <= aStem.size() + 1 + suffix.size() ||
      aName.compare(0, aStem.size() + 1, aStem + "-") != 0 ||
      aName.compare(aName.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string number = aName.substr(
      aStem.size() + 1, aName.size() - aStem.size() - 1 - suffix.size());
  // Judged as text, so a long number cannot overflow: "2" and "10" pass, "1", "02" and "2x" do
  // not.
  return number[0] != '0' && number != "1" &&
         std::all_of(number.begin(), number.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string ReportPages__Pager(const std::vector<std::string>& aNames,
                               int64_t aPage, const std::string& aLabel) {
  const int64_t pages = static_cast<int64_t>(aNames.size());
  list links;
  for (int64_t page = 1; page <= pages; ++page) {
    data link;
    link.set("number", std::to_string(page));
    link.set("href", ReportUrl__Segment(aNames[static_cast<size_t>(page - 1)]));
    link.set("current", data(page == aPage));
    links.push_back(link);
  }
  data pager;
  pager.set("paged", data(pages > 1));
  pager.set("page", std::to_string(aPage));
  pager.set("pages", std::to_string(pages));
  pager.set("links", links);
  pager.set("label", aLabel);
  return ReportRender__Text("pager.mustache", pager);
}

void ReportPages__Forget(const report_site& aSite, report_folder aFolder,
                         const std::string& aStem,
                         const std::vector<std::string>& aNames) {
  for (const std::string& name : aSite.names(aFolder, ".html")) {
    // The stem test spares the pages of other lists in the same folder.
    if (ReportPages__IsPage(aStem, name) &&
        std::find(aNames.begin(), aNames.end(), name) == aNames.end()) {
      aSite.remove(aFolder, name);
    }
  }
}

}  // namespace Ostrel::Support::Orvim::Archive
