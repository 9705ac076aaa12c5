#include "archive/state/archive_state.h"

#include <fcntl.h>
#include <google/protobuf/util/json_util.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/whole_file.h"

namespace Ostrel::Support::Orvim::Archive {

namespace json = google::protobuf::util;

const char kStateFileName[] = "state.json";

namespace {

// A state holds a line per failed event; this bounds what it may make a
// command read.
constexpr size_t kMaxStateSize = 64 << 20;

// Reads the file aName of the directory aDirFd into *aText; false with
// errno set when it cannot, EFBIG when it is larger than kMaxStateSize.
bool _T_read(int aDirFd, const char* aName, std::string* aText) {
  const int fd = openat(aDirFd, aName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxStateSize) {
      errno = EFBIG;
      got = -1;
      break;
    }
  }
  const int error = errno;
  close(fd);
  if (got < 0) {
    errno = error;
    return false;
  }
  *aText = std::move(text);
  return true;
}

}  // namespace

bool ArchiveState__Read(int aRootFd, const std::string& aRootPath,
                        orvim::archive::ArchiveState* aState, bool* aFound) {
  const std::string path = aRootPath + "/" + kStateFileName;
  std::string text;
  if (!_T_read(aRootFd, kStateFileName, &text)) {
    if (errno == ENOENT) {
      aState->Clear();
      *aFound = false;
      return true;
    }
    LOG_WRITE(LOG_ERROR, "fail: read <%s> (%s)", path.c_str(), strerror(errno));
    return false;
  }
  orvim::archive::ArchiveState state;
  const auto status = json::JsonStringToMessage(text, &state);
  if (!status.ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <%s> (%s)", path.c_str(),
              std::string(status.message()).c_str());
    return false;
  }
  *aState = std::move(state);
  *aFound = true;
  return true;
}

void ArchiveState__Write(const std::string& aRootPath,
                         const orvim::archive::ArchiveState& aState) {
  json::JsonPrintOptions options;
  options.add_whitespace = true;
  options.preserve_proto_field_names = true;
  std::string text;
  const auto status = json::MessageToJsonString(aState, &text, options);
  if (!status.ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <%s/%s> (%s)", aRootPath.c_str(),
              kStateFileName, std::string(status.message()).c_str());
    throw internal_error();
  }
  Wim::whole_file_dir root;
  if (!root.open(aRootPath, 0755, Wim::durability::synced)) {
    LOG_WRITE(LOG_ERROR, "fail: open <%s> (%s)", aRootPath.c_str(),
              strerror(errno));
    throw internal_error();
  }
  root.write(kStateFileName, text.data(), text.size());
  root.sync();
}

}  // namespace Ostrel::Support::Orvim::Archive
