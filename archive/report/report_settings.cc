/*
 * Converts the report's settings to a short text and back. Reader and writer build the expected
 * start from the same two constants, so a change to either makes files already written read as
 * having no weight. Unusable content gives empty settings, not an error.
 */
#include "archive/report/report_settings.h"

#include <charconv>

#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

const char kReportSettingsName[] = ".settings";

namespace {

// The first line of the file, then "max-gvw=<kg>" or "max-gvw=none".
const char kHeader[] = "orvim-archive report settings 1\n";
const char kMaxGvw[] = "max-gvw=";
const char kNone[] = "none";

// The largest file read.
constexpr size_t kMaxSize = 4096;

}  // namespace

report_settings ReportSettings__Read(int aReportFd) {
  std::string text;
  if (!Wim::FileRead__Whole(aReportFd, kReportSettingsName, kMaxSize, &text) ||
      text.rfind(std::string(kHeader) + kMaxGvw, 0) != 0 ||
      text.back() != '\n') {
    return {};
  }
  // Each sizeof counts the array's closing NUL, hence the two subtractions. The newline checked
  // above lies past this prefix, so the length below cannot wrap.
  const size_t from = sizeof(kHeader) - 1 + sizeof(kMaxGvw) - 1;
  const std::string value = text.substr(from, text.size() - 1 - from);
  uint64_t weight = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), weight);
  report_settings settings;
  // The number must fill the whole value: "44000" is taken, while "44000kg" stops at the k and is
  // dropped.
  if (value != kNone && error == std::errc() &&
      end == value.data() + value.size() && weight <= UINT32_MAX) {
    settings.max_gvw_ = weight;
  }
  return settings;
}

std::string ReportSettings__Text(const report_settings& aSettings) {
  return std::string(kHeader) + kMaxGvw +
         (aSettings.max_gvw_ ? std::to_string(*aSettings.max_gvw_) : kNone) +
         "\n";
}

}  // namespace Ostrel::Support::Orvim::Archive
