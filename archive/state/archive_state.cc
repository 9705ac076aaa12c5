/*
 * Converts the archive's state between a protobuf message and a JSON file. Reading goes through a
 * size limit, the parser, a conversion of the older list of failures and a check of the values,
 * and the caller's message is replaced only when all of them pass. Writing makes the JSON text
 * first and then hands it to the file writer.
 */
#include "archive/state/archive_state.h"

#include <google/protobuf/util/json_util.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "archive/state/state_check.h"
#include "core/errors.h"
#include "core/text.h"
#include "log/log.h"
#include "src/kelto/file_read.h"
#include "src/kelto/whole_file.h"

namespace Ostrel::Support::Orvim::Archive {

namespace json = google::protobuf::util;

const char kStateFileName[] = "state.json";

namespace {

// A state holds a line per failed event; this bounds what it may make a
// command read.
constexpr size_t kMaxStateSize = 64 << 20;

}  // namespace

bool ArchiveState__Read(int aRootFd, const std::string& aRootPath,
                        orvim::archive::ArchiveState* aState, bool* aFound) {
  const std::string path = aRootPath + "/" + kStateFileName;
  std::string text;
  if (!Wim::FileRead__Whole(aRootFd, kStateFileName, kMaxStateSize, &text)) {
    // Only a missing file counts as an empty state; any other error fails the read, so an
    // unreadable state is not taken for a new archive.
    if (errno == ENOENT) {
      aState->Clear();
      *aFound = false;
      return true;
    }
    LOG_WRITE(LOG_ERROR, "fail: read <%s> (%s)", path.c_str(), strerror(errno));
    return false;
  }
  // Parsed into a local message, so that *aState and *aFound keep their values when a later step
  // fails.
  orvim::archive::ArchiveState state;
  const auto status = json::JsonStringToMessage(text, &state);
  if (!status.ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <%s> (%s)", path.c_str(),
              std::string(status.message()).c_str());
    return false;
  }
  // Archives made before the failures had their details kept only names.
  for (const std::string& dir : state.failed_events()) {
    state.add_failures()->set_dir(dir);
  }
  // Emptied once copied, so that a state written back doesn't list the same events in both fields.
  state.clear_failed_events();
  const std::string problem =
      StateCheck__Problem(state, static_cast<int64_t>(time(nullptr)));
  if (!problem.empty()) {
    // The problem may quote a directory name from the file, so its control bytes are masked for
    // the log.
    LOG_WRITE(LOG_ERROR, "fail: state <%s> (%s)", path.c_str(),
              TextMaskControls(problem).c_str());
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
  // Keeps the keys as state.proto spells them instead of lowerCamelCase; the parser accepts both.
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
