#include "archive/manifest.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "core/errors.h"
#include "log/log.h"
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

// One SHA-256 computation, fed block by block.
class sha256_context {
 public:
  sha256_context() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ == nullptr) raise("EVP_MD_CTX_new");
    if (EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
      raise("EVP_DigestInit_ex");
    }
  }
  ~sha256_context() { EVP_MD_CTX_free(ctx_); }
  sha256_context(const sha256_context&) = delete;
  sha256_context& operator=(const sha256_context&) = delete;

  void update(const void* aData, size_t aSize) {
    if (EVP_DigestUpdate(ctx_, aData, aSize) != 1) raise("EVP_DigestUpdate");
  }

  // Returns the digest of everything fed so far, in hexadecimal.
  std::string finish() {
    static const char kHex[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &size) != 1) {
      raise("EVP_DigestFinal_ex");
    }
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
      text += kHex[digest[i] >> 4];
      text += kHex[digest[i] & 0xf];
    }
    return text;
  }

 private:
  [[noreturn]] static void raise(const char* aCall) {
    LOG_WRITE(LOG_ERROR, "fail: %s <sha256> (openssl-error:%lu)", aCall,
              ERR_get_error());
    throw internal_error();
  }

  EVP_MD_CTX* const ctx_;
};

bool _T_is_digest(std::string_view aText) {
  return aText.size() == kDigestSize &&
         std::all_of(aText.begin(), aText.end(), [](char aChar) {
           return (aChar >= '0' && aChar <= '9') ||
                  (aChar >= 'a' && aChar <= 'f');
         });
}

}  // namespace

const char kManifestName[] = ".sha256";

std::string Manifest__Digest(const void* aData, size_t aSize) {
  sha256_context context;
  context.update(aData, aSize);
  return context.finish();
}

bool Manifest__DigestFile(int aDirFd, const std::string& aName,
                          std::string* aDigest) {
  sha256_context context;
  const bool done = Wim::FileRead__Blocks(
      aDirFd, aName, SIZE_MAX, [&context](const char* aData, size_t aSize) {
        context.update(aData, aSize);
      });
  if (done) *aDigest = context.finish();
  return done;
}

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
