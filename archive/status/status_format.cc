/*
 * Turns the arguments of "status" into a format and an age limit, and a judged report into the
 * string to print. The two functions share no state: the caller carries the chosen status_format
 * from one to the other. Text and metrics are left to their own writers, while JSON is made here.
 */
#include "archive/status/status_format.h"

#include <google/protobuf/util/json_util.h>

#include <optional>

#include "archive/options/command_args.h"
#include "archive/status/status_prometheus.h"
#include "archive/status/status_text.h"
#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

bool StatusFormat__Parse(const std::vector<std::string>& aArgs,
                         status_format* aFormat, int64_t* aMaxAge,
                         std::string* aProblem) {
  command_args args;
  if (!args.read(aArgs, {"format", "max-age"}, {}, aProblem)) return false;
  if (!args.positional().empty()) {
    *aProblem = "an argument given";
    return false;
  }
  std::optional<uint64_t> maxAge;
  // The upper bound is 365 days of 86400 seconds, so the cast below cannot overflow. *aMaxAge is
  // set before the format is checked, so it may have changed even when false is returned.
  if (!args.number("max-age", 1, 31536000, &maxAge, aProblem)) return false;
  *aMaxAge = maxAge ? static_cast<int64_t>(*maxAge) : kDefaultMaxAge;
  const std::vector<std::string> format = args.values("format");
  if (format.empty() || format.front() == "text") {
    *aFormat = status_format::kText;
  } else if (format.front() == "json") {
    *aFormat = status_format::kJson;
  } else if (format.front() == "prometheus") {
    *aFormat = status_format::kPrometheus;
  } else {
    *aProblem = "bad value of format";
    return false;
  }
  return true;
}

std::string StatusFormat__Write(const orvim::archive::StatusReport& aReport,
                                status_format aFormat) {
  switch (aFormat) {
    case status_format::kText:
      return StatusText__Write(aReport);
    case status_format::kPrometheus:
      return StatusPrometheus__Write(aReport);
    // JSON is written after the switch, which has no default so that a compiler can warn of a
    // format without a case.
    case status_format::kJson:
      break;
  }
  google::protobuf::util::JsonPrintOptions options;
  // Without this, a false or zero field without presence would vanish from the output; the next
  // option keeps last_run from becoming lastRun.
  options.always_print_primitive_fields = true;
  options.preserve_proto_field_names = true;
  std::string json;
  const auto status =
      google::protobuf::util::MessageToJsonString(aReport, &json, options);
  if (!status.ok()) {
    LOG_WRITE(LOG_ERROR, "fail: json <status> (%s)",
              std::string(status.message()).c_str());
    throw internal_error();
  }
  return json + "\n";
}

}  // namespace Ostrel::Support::Orvim::Archive
