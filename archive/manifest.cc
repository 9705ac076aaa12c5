#include "archive/manifest.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr size_t kDigestSize = 64;
const char kSeparator[] = "  ";
// What a name never holds: '/' and NUL cannot be in a file name, a line
// feed would end the line, and `sha256sum` takes a carriage return before
// it for the line's end. A backslash stays: `sha256sum -c` reads a line
// that does not begin with one as it stands.
constexpr std::string_view kForbidden("/\r\n\0", 4);

bool _T_is_digest(std::string_view aText) {
  return aText.size() == kDigestSize &&
         std::all_of(aText.begin(), aText.end(), [](char aChar) {
           return (aChar >= '0' && aChar <= '9') ||
                  (aChar >= 'a' && aChar <= 'f');
         });
}

}  // namespace

const char kManifestName[] = ".sha256";

bool Manifest__Read(int aDirFd, std::string* aText) {
  return Wim::FileRead__Whole(aDirFd, kManifestName, kMaxManifestBytes, aText);
}

size_t Manifest__LineSize(const std::string& aName) {
  return kDigestSize + sizeof(kSeparator) - 1 + aName.size() + 1;
}

bool Manifest__NameFits(const std::string& aName) {
  return !aName.empty() && aName.find_first_of(kForbidden) == std::string::npos;
}

std::string Manifest__Compose(std::vector<manifest_entry> aEntries) {
  std::sort(aEntries.begin(), aEntries.end(),
            [](const manifest_entry& aLeft, const manifest_entry& aRight) {
              return aLeft.name_ < aRight.name_;
            });
  std::string text;
  for (const manifest_entry& entry : aEntries) {
    text += entry.digest_ + kSeparator + entry.name_ + "\n";
  }
  return text;
}

bool Manifest__Parse(const std::string& aText,
                     std::vector<manifest_entry>* aEntries) {
  const size_t nameOffset = kDigestSize + sizeof kSeparator - 1;
  std::vector<manifest_entry> entries;
  std::set<std::string> names;
  size_t begin = 0;
  while (begin < aText.size()) {
    const size_t end = aText.find('\n', begin);
    if (end == std::string::npos || end - begin <= nameOffset) return false;
    const std::string_view line(aText.data() + begin, end - begin);
    manifest_entry entry{std::string(line.substr(nameOffset)),
                         std::string(line.substr(0, kDigestSize))};
    if (!_T_is_digest(entry.digest_) ||
        line.substr(kDigestSize, nameOffset - kDigestSize) != kSeparator ||
        !Manifest__NameFits(entry.name_) || !names.insert(entry.name_).second) {
      return false;
    }
    entries.push_back(std::move(entry));
    begin = end + 1;
  }
  if (entries.empty()) return false;
  *aEntries = std::move(entries);
  return true;
}

}  // namespace Ostrel::Support::Orvim::Archive
