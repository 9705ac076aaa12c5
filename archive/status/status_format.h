// The formats of "orvim-archive status": its one option, and the report
// written in the format it names.
#ifndef ORVIM_ARCHIVE_STATUS_STATUS_FORMAT_H_
#define ORVIM_ARCHIVE_STATUS_STATUS_FORMAT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "archive/status/status.pb.h"

namespace Ostrel::Support::Orvim::Archive {

enum class status_format { kText, kJson, kPrometheus };

// The age in seconds past which an archive without progress is stale,
// unless max-age= says otherwise.
constexpr int64_t kDefaultMaxAge = 1800;

// Reads the arguments of "status" (after its name) into *aFormat and
// *aMaxAge: nothing but format=text|json|prometheus, text when absent, and
// max-age=SECONDS (1 to 31536000), kDefaultMaxAge when absent. False with
// *aProblem naming the first problem ("an argument given", "unknown option
// NAME", "bad value of format", ...).
bool StatusFormat__Parse(const std::vector<std::string>& aArgs,
                         status_format* aFormat, int64_t* aMaxAge,
                         std::string* aProblem);

// Returns aReport, whose health is judged, in aFormat: text
// (status_text.h), the metrics of status_prometheus.h, or JSON: one line
// in Protocol Buffers' JSON mapping, with the field names of status.proto
// and every field that has no presence written even when it holds its
// default. Throws internal_error (logged) when the JSON cannot be made.
std::string StatusFormat__Write(const orvim::archive::StatusReport& aReport,
                                status_format aFormat);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATUS_STATUS_FORMAT_H_
