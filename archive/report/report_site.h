// The report's folder, "report" at the archive's root, and the files in
// it: pages rendered from the templates inside one layout, thumbnails and
// assets, each published whole (a browser sees the earlier file or the
// new one, never a part), never through a link planted in the folder.
//
//   report/index.html, violations.html
//   report/days/<YYYY-MM-DD>.html, <YYYY-MM-DD>-<k>.html (k >= 2)
//   report/events/<event dir>.html
//   report/thumbs/<event dir>.jpg
//   report/assets/ (report.css, report.js, no-picture.svg)
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_SITE_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_SITE_H_

#include <kainjow/mustache.hpp>
#include <string>
#include <vector>

#include "src/kelto/whole_file.h"

namespace Ostrel::Support::Orvim::Archive {

// The report's folder under the archive's root.
extern const char kReportDirName[];

// The folders of the report.
enum class report_folder { kTop, kDays, kEvents, kThumbs, kAssets };

class report_site {
 public:
  // Opens the report's folder under the root aRootPath and its folders,
  // making those that are missing, with aStation (the station's name) for
  // the pages' titles and aMadeAt for their footers. Returns false, with
  // errno set and "fail: open <path> (reason)" logged, when one cannot be
  // had.
  bool open(const std::string& aRootPath, const std::string& aStation,
            const std::string& aMadeAt);

  // Renders the template aTemplate with aView inside the layout, titled
  // aTitle, and publishes it as aName in aFolder. The view's texts are
  // HTML-escaped; "base" is set to the way back to the report's top. A
  // page stamped with aStamp (when not empty) carries it at its head, for
  // stamped(). Throws file_error (logged) when it cannot be written.
  void page(report_folder aFolder, const std::string& aName,
            const std::string& aTitle, const std::string& aTemplate,
            kainjow::mustache::data aView,
            const std::string& aStamp = "") const;

  // True when aFolder holds a page aName stamped with aStamp, which is not
  // empty and holds only letters, digits and ":.+-" (such as a time in
  // RFC 3339). Reads the page's head only.
  bool stamped(report_folder aFolder, const std::string& aName,
               const std::string& aStamp) const;

  // Publishes the aSize bytes at aData as aName in aFolder. Throws
  // file_error (logged) when it cannot.
  void file(report_folder aFolder, const std::string& aName, const void* aData,
            size_t aSize) const;

  // True when aFolder holds a file aName.
  bool has(report_folder aFolder, const std::string& aName) const;

  // Removes the file aName of aFolder, when there is one.
  void remove(report_folder aFolder, const std::string& aName) const;

  // The names of the files of aFolder that end in aSuffix and do not begin
  // with a dot, sorted byte-wise; none when it cannot be read.
  std::vector<std::string> names(report_folder aFolder,
                                 const std::string& aSuffix) const;

  // The descriptor of the report's top folder.
  int fd() const { return folders_[0].fd(); }

 private:
  const Wim::whole_file_dir& dir(report_folder aFolder) const;

  Wim::whole_file_dir folders_[5];
  std::string station_;
  std::string madeAt_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_SITE_H_
