// The completion record of an event directory: a file ".sha256" holding the
// SHA-256 digest of every other file of the directory, in the text format of
// `sha256sum`, so that `sha256sum -c .sha256` run in the directory checks it
// with standard tools.
//
// A line is 64 lower-case hexadecimal digits, two spaces, a file name and a
// line feed. Names are plain names of the directory's files: never empty,
// never with '/' or NUL, and never with a carriage return or a line feed,
// which a line cannot hold. A backslash is written as it stands: a line
// begins with its digest, never with a backslash, so `sha256sum -c
// --strict` reads the name unchanged (it would write such a line escaped,
// beginning with a backslash).
//
// Every function here is thread-safe: none keeps any state between calls.
#ifndef ORVIM_ARCHIVE_MANIFEST_H_
#define ORVIM_ARCHIVE_MANIFEST_H_

#include <cstddef>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// The name of the completion record in its event directory.
extern const char kManifestName[];

// One line of a manifest: a file's name and its digest (64 lower-case
// hexadecimal digits).
struct manifest_entry {
  std::string name_;
  std::string digest_;
};

// The two digest functions are apart (manifest_digest.cc), the only ones
// that need OpenSSL.
// Returns the SHA-256 digest of the aSize bytes at aData as 64 lower-case
// hexadecimal digits. Throws internal_error, after logging, when OpenSSL
// cannot compute it (out of memory).
std::string Manifest__Digest(const void* aData, size_t aSize);

// Computes the digest of the file aName of the directory open as aDirFd,
// reading it once in blocks of 1 MiB, and stores it in *aDigest. A symbolic
// link is never followed and only a regular file is read. Returns false,
// with errno set and nothing logged, when the file cannot be opened or read
// (ELOOP for a link, EINVAL for any other kind of file than a regular one);
// *aDigest is then unchanged. Throws internal_error as Manifest__Digest.
bool Manifest__DigestFile(int aDirFd, const std::string& aName,
                          std::string* aDigest);

// The longest manifest, in bytes, that the archive writes, and so the
// longest that its readers accept (Manifest__Read).
constexpr size_t kMaxManifestBytes = size_t{16} << 20;

// The bytes that the line of the file aName takes in a manifest.
size_t Manifest__LineSize(const std::string& aName);

// Reads the manifest (kManifestName) of the directory open as aDirFd whole
// into *aText, with the same rules as Manifest__DigestFile; a manifest over
// kMaxManifestBytes is refused with EFBIG. Returns false, with errno set and
// nothing logged, when it cannot; *aText is then unchanged.
bool Manifest__Read(int aDirFd, std::string* aText);

// True when aName can be a line's name (see above).
bool Manifest__NameFits(const std::string& aName);

// Returns the text of the manifest of aEntries: one line per entry, sorted
// by name (byte-wise). The names must be unique and fit (Manifest__NameFits)
// and the digests must be 64 lower-case hexadecimal digits.
std::string Manifest__Compose(std::vector<manifest_entry> aEntries);

// Parses the manifest text aText into *aEntries, in the order of its lines.
// Returns false, leaving *aEntries unchanged, when aText is empty, when any
// line does not have the format above (a missing final line feed included)
// or when a name appears twice.
bool Manifest__Parse(const std::string& aText,
                     std::vector<manifest_entry>* aEntries);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_MANIFEST_H_
