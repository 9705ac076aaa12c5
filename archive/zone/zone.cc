#include "archive/zone/zone.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Ostrel::Support::Orvim::Archive {

namespace {

const char kUtc[] = "UTC";

std::string& _T_name() {
  static std::string name = kUtc;
  return name;
}

// True when aName can be the name of a file of the tz database: no way
// out of it, nothing but the characters its names use.
bool _T_well_formed(const std::string& aName) {
  if (aName.empty() || aName.size() > 255) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = aName.find('/', start);
    const std::string part = aName.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (const char c : part) {
      if (std::strchr("abcdefghijklmnopqrstuvwxyz"
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-",
                      c) == nullptr) {
        return false;
      }
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// True when the tz database holds a zone file aName: one that begins as
// every such file does.
bool _T_in_database(const std::string& aName) {
  const char* dir = std::getenv("TZDIR");
  const std::string path =
      std::string(dir != nullptr && *dir != '\0' ? dir
                                                 : "/usr/share/zoneinfo") +
      "/" + aName;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4];
  const bool zone = read(fd, magic, sizeof magic) == sizeof magic &&
                    std::memcmp(magic, "TZif", sizeof magic) == 0;
  close(fd);
  return zone;
}

// The local calendar fields of aSeconds; false beyond the calendar.
bool _T_local(int64_t aSeconds, struct tm* aParts) {
  const time_t time = static_cast<time_t>(aSeconds);
  return (Zone__Utc() ? gmtime_r(&time, aParts) : localtime_r(&time, aParts)) !=
         nullptr;
}

// The zone's offset east of UTC at aSeconds, in seconds; 0 beyond the
// calendar.
int64_t _T_offset(int64_t aSeconds) {
  struct tm parts;
  return _T_local(aSeconds, &parts) ? parts.tm_gmtoff : 0;
}

}  // namespace

bool Zone__Use(const std::string& aName, std::string* aProblem) {
  if (aName != kUtc) {
    if (!_T_well_formed(aName) || !_T_in_database(aName)) {
      *aProblem = "unknown time zone " + aName;
      return false;
    }
    // A leading ':' makes the C library read the zone's file from the
    // database rather than take the value for a rule.
    setenv("TZ", (":" + aName).c_str(), 1);
    tzset();
  }
  _T_name() = aName;
  return true;
}

const std::string& Zone__Name() { return _T_name(); }

bool Zone__Utc() { return _T_name() == kUtc; }

std::string Zone__Date(int64_t aSeconds) {
  struct tm parts;
  if (!_T_local(aSeconds, &parts)) return "";
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900,
           parts.tm_mon + 1, parts.tm_mday);
  return text;
}

int64_t Zone__HourStart(int64_t aSeconds) {
  struct tm parts;
  if (!_T_local(aSeconds, &parts)) return aSeconds;
  return aSeconds - parts.tm_min * 60 - parts.tm_sec;
}

std::string Zone__Time(int64_t aSeconds) {
  struct tm parts;
  if (!_T_local(aSeconds, &parts)) return "";
  char text[48];
  const int written =
      snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d",
               parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
               parts.tm_hour, parts.tm_min, parts.tm_sec);
  std::string shown(text, static_cast<size_t>(written));
  if (Zone__Utc()) return shown + "Z";
  const long offset = parts.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
           minutes / 60, minutes % 60);
  return shown + text;
}

int64_t process_zone::seconds(const civil_time& aTime) const {
  // The time as if it were read in UTC: the instant it names is that less
  // one of the offsets that the zone has about then. A day either side
  // holds every change of offset that can reach it.
  const int64_t read = CivilTime__UtcSeconds(aTime, 0);
  if (Zone__Utc()) return read;
  const int64_t before = _T_offset(read - 86400);
  bool named = false;
  int64_t first = 0;
  for (const int64_t offset :
       {before, _T_offset(read), _T_offset(read + 86400)}) {
    const int64_t instant = read - offset;
    if (_T_offset(instant) == offset && (!named || instant < first)) {
      first = instant;
      named = true;
    }
  }
  return named ? first : read - before;
}

}  // namespace Ostrel::Support::Orvim::Archive
