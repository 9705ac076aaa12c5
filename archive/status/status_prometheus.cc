/*
 * Writes a judged status report as gauges in the Prometheus text format. One exposition object
 * gathers the output: it is given the root's label once, puts it on each sample, and appends lines
 * in the order of the calls. Strings taken from the report pass through the quoting helper, which
 * escapes them and replaces malformed UTF-8, so that an odd path or station name cannot break the
 * output. Health and progress must have been judged beforehand, since they are only copied here.
 */
#include "archive/status/status_prometheus.h"

#include <cstdint>
#include <string>
#include <utility>

#include "archive/status/status_health.h"

namespace Ostrel::Support::Orvim::Archive {

using orvim::archive::RunOutcome;
using orvim::archive::StatusReport;

namespace {

// The length of the UTF-8 character that starts at aText[aAt], or 0 when no
// well-formed one does (RFC 3629: no overlong form, no surrogate, nothing
// above U+10FFFF).
size_t _T_utf8_length(const std::string& aText, size_t aAt) {
  // Reads past the end as 0, which no continuation range accepts, so a character cut off by the
  // end of the text is refused without a separate length check.
  const auto byte = [&](size_t i) {
    return i < aText.size() ? static_cast<unsigned char>(aText[i]) : 0u;
  };
  const unsigned lead = byte(aAt);
  // A position past the end would also land here and give 1, so the caller must keep aAt inside
  // the text.
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 9F BF would be U+07FF, which fits in two bytes, so after E0 the second byte starts at A0.
    // ED A0 80 would be the surrogate U+D800, so after ED it ends at 9F.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 90 80 80 is U+10000, the first character that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last one there is.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(aAt + 1) < low || byte(aAt + 1) > high) return 0;
  // The second byte was checked above with its narrower range; the rest take the full one. A
  // length of 2 skips the loop.
  for (size_t i = 2; i < length; ++i) {
    if (byte(aAt + i) < 0x80 || byte(aAt + i) > 0xBF) return 0;
  }
  return length;
}

// aText as a label value between double quotes.
std::string _T_quoted(const std::string& aText) {
  std::string quoted = "\"";
  for (size_t i = 0; i < aText.size();) {
    const size_t length = _T_utf8_length(aText, i);
    if (length == 0) {
      // The UTF-8 bytes of U+FFFD, the replacement character. Only one byte is skipped, so reading
      // resumes at the next possible start: E9 41 gives U+FFFD and then "A", while a cut-off E2 82
      // gives U+FFFD twice.
      quoted += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const char c = aText[i];
    // The format requires these three characters to be escaped in a label value. Each is a single
    // byte, and the first byte of a longer character is at least C2, so testing c alone cannot hit
    // the middle of one. A bare line feed would end the sample early.
    if (c == '\\') {
      quoted += "\\\\";
    } else if (c == '"') {
      quoted += "\\\"";
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted.append(aText, i, length);
    }
    i += length;
  }
  return quoted + "\"";
}

// Writes gauges, each with the labels of the root.
class exposition {
 public:
  explicit exposition(const std::string& aRoot)
      : labels_("root=" + _T_quoted(aRoot)) {}

  // The HELP and TYPE lines of the gauge aName.
  void family(const char* aName, const char* aHelp) {
    // Must be called once per gauge and before its samples, which have to follow as one group.
    // aHelp is written without escaping, so it may hold no line feed or backslash.
    text_ += std::string("# HELP ") + aName + " " + aHelp + "\n# TYPE " +
             aName + " gauge\n";
  }

  // A sample of the gauge aName with the root's labels and aMore (each
  // ",name=\"value\"").
  void sample(const char* aName, int64_t aValue,
              const std::string& aMore = "") {
    // For the root "/a", a value of 12 and no aMore, this appends name{root="/a"} 12. aMore goes
    // straight after the root's label, hence its leading comma, and its values must already be
    // quoted.
    text_ += std::string(aName) + "{" + labels_ + aMore + "} " +
             std::to_string(aValue) + "\n";
  }

  // A gauge of one sample.
  void gauge(const char* aName, const char* aHelp, int64_t aValue) {
    family(aName, aHelp);
    sample(aName, aValue);
  }

  std::string text() const { return text_; }

 private:
  // Without the braces, so that sample() can add further labels.
  const std::string labels_;
  std::string text_;
};

// When aRun ended, or 0 when aHas is false.
int64_t _T_ended(bool aHas, const RunOutcome& aRun) {
  return aHas ? aRun.ended() : 0;
}

}  // namespace

std::string StatusPrometheus__Write(const StatusReport& aReport) {
  exposition out(aReport.root());
  out.gauge("orvim_archive_healthy",
            "1 when the archive is ok or a run makes progress "
            "(orvim-archive status ends with 0), else 0.",
            aReport.healthy());
  out.family("orvim_archive_health",
             "1 for the archive's health, 0 for the others.");
  // Each state gets a sample on every call, so a series drops to 0 when the health changes instead
  // of disappearing. For a degraded archive, state="degraded" is 1 and the other five are 0.
  for (const StatusReport::Health health :
       {StatusReport::RUNNING, StatusReport::OK, StatusReport::DEGRADED,
        StatusReport::FAILING, StatusReport::STALE, StatusReport::NEVER_RUN}) {
    out.sample("orvim_archive_health", aReport.health() == health,
               std::string(",state=\"") + StatusHealth__Name(health) + "\"");
  }
  out.gauge("orvim_archive_running", "1 while a run holds the root, else 0.",
            aReport.has_running());
  out.gauge("orvim_archive_last_progress_timestamp_seconds",
            "When the archive last made progress: the end of the last run "
            "that went through its work, or the last progress of the run "
            "in progress, in seconds since the Unix epoch; 0 when none.",
            aReport.last_progress());
  out.gauge("orvim_archive_state_ok",
            "1 when state.json was read or is not there yet, 0 when it "
            "cannot be read.",
            aReport.state() != StatusReport::UNREADABLE);
  // The value carries nothing; the labels do, and queries can join them to other metrics by root.
  // With no station, the whole family is left out rather than given empty labels.
  if (aReport.has_station()) {
    out.family("orvim_archive_station_info",
               "The station the root is bound to, as labels; always 1.");
    out.sample("orvim_archive_station_info", 1,
               ",uuid=" + _T_quoted(aReport.station().uuid()) +
                   ",name=" + _T_quoted(aReport.station().name()));
  }
  // When there is no last run this is protobuf's default message, so the counts below come out as
  // 0.
  const RunOutcome& last = aReport.last_run();
  out.gauge("orvim_archive_last_run_timestamp_seconds",
            "When the last run ended, in seconds since the Unix epoch; 0 "
            "when none was recorded.",
            _T_ended(aReport.has_last_run(), last));
  out.gauge("orvim_archive_last_run_ok",
            "1 when the last run succeeded, 0 when it failed or none was "
            "recorded.",
            aReport.has_last_run() && last.ok());
  out.family("orvim_archive_last_run_events",
             "The events that the last run exported and that failed.");
  out.sample("orvim_archive_last_run_events",
             static_cast<int64_t>(last.exported()), ",result=\"exported\"");
  out.sample("orvim_archive_last_run_events",
             static_cast<int64_t>(last.failed()), ",result=\"failed\"");
  out.gauge("orvim_archive_last_success_timestamp_seconds",
            "When the last run that succeeded ended, in seconds since the "
            "Unix epoch; 0 when none did.",
            _T_ended(aReport.has_last_success(), aReport.last_success()));
  out.gauge("orvim_archive_last_failure_timestamp_seconds",
            "When the last run that failed ended, in seconds since the Unix "
            "epoch; 0 when none did.",
            _T_ended(aReport.has_last_failure(), aReport.last_failure()));
  out.gauge("orvim_archive_coverage_first_timestamp_seconds",
            "The first second for which every event is complete, since the "
            "Unix epoch; 0 when none is covered.",
            aReport.covered().first());
  out.gauge("orvim_archive_coverage_last_timestamp_seconds",
            "The last second for which every event is complete, since the "
            "Unix epoch; 0 when none is covered.",
            aReport.covered().last());
  out.gauge("orvim_archive_coverage_gaps",
            "The holes in the coverage between its first and last second.",
            aReport.gaps_size());
  out.gauge("orvim_archive_coverage_gap_seconds",
            "The seconds of those holes in all.",
            static_cast<int64_t>(aReport.gap_seconds()));
  out.gauge("orvim_archive_pruned_through_timestamp_seconds",
            "Every event at or before this second, since the Unix epoch, "
            "was pruned; 0 when none was.",
            aReport.has_pruned_through() ? aReport.pruned_through() : 0);
  out.gauge("orvim_archive_catalog_ok",
            "1 when the catalog was read or is not there yet, 0 when it "
            "cannot be read.",
            aReport.catalog() != StatusReport::UNREADABLE);
  // The samples are left out when the catalog cannot be read, because a 0 would look like an
  // archive that had lost its events. A catalog that is merely missing still gets both.
  if (aReport.catalog() != StatusReport::UNREADABLE) {
    out.gauge("orvim_archive_events", "The events of the catalog.",
              static_cast<int64_t>(aReport.events()));
    out.gauge("orvim_archive_image_bytes",
              "The bytes of the pictures of the catalog's events.",
              static_cast<int64_t>(aReport.image_bytes()));
  }
  // Taken from the length of the report's list, whereas the next two gauges copy counts that the
  // report carries.
  out.gauge("orvim_archive_failed_events",
            "The events that failed and that the tree still holds "
            "incomplete, acknowledged or not.",
            aReport.failed_events_size());
  out.gauge("orvim_archive_failing_events",
            "The failed events that no operator acknowledged.",
            static_cast<int64_t>(aReport.failing_events()));
  out.gauge("orvim_archive_acknowledged_events",
            "The failed events acknowledged as missing at the station.",
            static_cast<int64_t>(aReport.acknowledged_events()));
  out.gauge("orvim_archive_oldest_failure_timestamp_seconds",
            "When the oldest failing event first failed, in seconds since "
            "the Unix epoch; 0 when none fails.",
            aReport.oldest_failure());
  // Without a verify this is the default message, and its gauges are all 0. Read the timestamp
  // together with last_verify_ok: 0 and 0 mean that none was recorded, a later time and 0 that
  // problems were found.
  const orvim::archive::VerifyOutcome& verify = aReport.last_verify();
  out.gauge("orvim_archive_last_verify_timestamp_seconds",
            "When the last verify ended, in seconds since the Unix epoch; 0 "
            "when none was recorded.",
            verify.ended());
  out.gauge("orvim_archive_last_verify_ok",
            "1 when the last verify found the archive intact, 0 when it "
            "found problems or none was recorded.",
            verify.ok());
  out.family("orvim_archive_last_verify_events",
             "The events that the last verify checked, by result.");
  // The pairs form one initializer list, so the counts must share a type; one of another type
  // would not compile.
  for (const auto& [result, count] :
       {std::pair{"intact", verify.intact()},
        std::pair{"damaged", verify.damaged()},
        std::pair{"incomplete", verify.incomplete()},
        std::pair{"absent", verify.absent()}}) {
    out.sample("orvim_archive_last_verify_events", static_cast<int64_t>(count),
               std::string(",result=\"") + result + "\"");
  }
  // Each line was added with its line feed, which the format also requires after the last one.
  return out.text();
}

}  // namespace Ostrel::Support::Orvim::Archive
