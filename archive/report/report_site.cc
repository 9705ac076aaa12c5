/*
 * Keeps the report's five folders open and does the reading, writing and deleting in them relative
 * to those descriptors. open() has to succeed first, since it fills the folders, station name and
 * time that the other methods use. A page is rendered in two passes, its own template and then the
 * layout around it, and goes out through file() like any other content. stamped() later looks for
 * the mark in the head of such a page, so a caller can tell whether it was made from the same
 * state.
 */
#include "archive/report/report_site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "archive/event_dirs.h"
#include "archive/report/report_render.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

const char kReportDirName[] = "report";

namespace {

using kainjow::mustache::data;

// How far into a page its stamp is looked for: the layout puts it before
// anything of the station.
constexpr size_t kStampHead = 512;

// The stamp aStamp as the layout writes it (pages/layout.mustache).
std::string _T_stamp_mark(const std::string& aStamp) {
  return "<meta name=\"orvim-made-from\" content=\"" + aStamp + "\">";
}

// The folders' names under the report's top, in report_folder's order.
const char* const kFolders[] = {"", "days", "events", "thumbs", "assets"};

}  // namespace

bool report_site::open(const std::string& aRootPath,
                       const std::string& aStation,
                       const std::string& aMadeAt) {
  station_ = aStation;
  madeAt_ = aMadeAt;
  const std::string top = aRootPath + "/" + kReportDirName;
  // The top folder comes first because the other four lie inside it. The index is also the value
  // of report_folder that dir() casts back, so kFolders, the enum and this bound must change
  // together.
  for (size_t i = 0; i < 5; ++i) {
    const std::string path = i == 0 ? top : top + "/" + kFolders[i];
    if (!folders_[i].open(path, 0755)) {
      // Logging may change errno, so the value is saved here and put back for the caller.
      const int error = errno;
      LOG_WRITE(LOG_ERROR, "fail: open <%s> (%s)", path.c_str(),
                strerror(error));
      errno = error;
      return false;
    }
  }
  return true;
}

const Wim::whole_file_dir& report_site::dir(report_folder aFolder) const {
  return folders_[static_cast<size_t>(aFolder)];
}

void report_site::page(report_folder aFolder, const std::string& aName,
                       const std::string& aTitle, const std::string& aTemplate,
                       data aView, const std::string& aStamp) const {
  // The subfolders are one level deep, so a single step up reaches the top from any of them.
  const std::string base = aFolder == report_folder::kTop ? "" : "../";
  aView.set("base", base);
  data layout;
  layout.set("base", base);
  layout.set("title", aTitle);
  // A page titled with the station's own name does not repeat it in the window title.
  layout.set("window_title",
             aTitle == station_ ? aTitle : aTitle + " · " + station_);
  layout.set("station", station_);
  layout.set("made_at", madeAt_);
  if (!aStamp.empty()) layout.set("stamp", aStamp);
  layout.set("body", ReportRender__Text(aTemplate, aView));
  const std::string html = ReportRender__Text("layout.mustache", layout);
  file(aFolder, aName, html.data(), html.size());
}

void report_site::file(report_folder aFolder, const std::string& aName,
                       const void* aData, size_t aSize) const {
  dir(aFolder).write(aName, aData, aSize);
}

bool report_site::stamped(report_folder aFolder, const std::string& aName,
                          const std::string& aStamp) const {
  // A character that HTML escaping rewrites, such as a quote, would stand in the page in another
  // form than in the mark searched for below.
  const bool plain =
      !aStamp.empty() && std::all_of(aStamp.begin(), aStamp.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::strchr(":.+-", c) != nullptr;
      });
  if (!plain || !has(aFolder, aName)) return false;
  const std::string mark = _T_stamp_mark(aStamp);
  const int fd = openat(dir(aFolder).fd(), aName.c_str(),
                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // The stamp is among the first lines of the layout.
  char head[kStampHead];
  // The mark has to lie wholly within these first bytes to be found. An empty file or a failed
  // read counts as not stamped, which at worst has the page made again.
  const ssize_t size = pread(fd, head, sizeof(head), 0);
  close(fd);
  return size > 0 && std::string(head, static_cast<size_t>(size)).find(mark) !=
                         std::string::npos;
}

// A symbolic link counts as absent even when it leads to a regular file, and so does a directory.
bool report_site::has(report_folder aFolder, const std::string& aName) const {
  struct stat info;
  return fstatat(dir(aFolder).fd(), aName.c_str(), &info,
                 AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode);
}

void report_site::remove(report_folder aFolder,
                         const std::string& aName) const {
  // A file already gone is no failure. Other errors are only logged, so the caller cannot tell
  // that the file is still there.
  if (unlinkat(dir(aFolder).fd(), aName.c_str(), 0) != 0 && errno != ENOENT) {
    LOG_WRITE(LOG_WARNING, "fail: unlink <%s/%s> (%s)",
              dir(aFolder).path().c_str(), aName.c_str(), strerror(errno));
  }
}

std::vector<std::string> report_site::names(report_folder aFolder,
                                            const std::string& aSuffix) const {
  std::vector<std::string> all;
  const dir_up_t entries = EventDirs__Open(dir(aFolder).fd(), ".", 0);
  if (!entries || !EventDirs__List(entries.get(), &all)) return {};
  std::vector<std::string> found;
  for (std::string& name : all) {
    // The name must be longer than the suffix: for ".html", "a.html" is listed but a bare ".html"
    // is not.
    if (name.size() > aSuffix.size() &&
        name.compare(name.size() - aSuffix.size(), aSuffix.size(), aSuffix) ==
            0) {
      found.push_back(std::move(name));
    }
  }
  return found;
}

}  // namespace Ostrel::Support::Orvim::Archive
