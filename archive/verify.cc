#include "archive/verify.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "archive/event_dirs.h"
#include "archive/progress/progress.h"
#include "archive/state/archive_state.h"
#include "archive/tree_check.h"
#include "archive/verify_record.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

constexpr int kStatusIntact = 0;
constexpr int kStatusFailed = 70;

// aCounts as "events:N", "intact:N" and so on, separated by aSeparator.
std::string _T_counts(const check_counts& aCounts, const char* aSeparator) {
  const struct {
    const char* name;
    unsigned long long value;
  } fields[] = {
      {"events", aCounts.events_},   {"intact", aCounts.intact_},
      {"damaged", aCounts.damaged_}, {"incomplete", aCounts.incomplete_},
      {"absent", aCounts.absent_},   {"norecord", aCounts.norecord_},
      {"catalog", aCounts.catalog_},
  };
  std::string text;
  for (const auto& field : fields) {
    if (!text.empty()) text += aSeparator;
    text += std::string(field.name) + ":" + std::to_string(field.value);
  }
  return text;
}

// Writes what a check finds to its output, a line at a time, and keeps
// why output was lost, if it was.
class verify_report : public check_sink {
 public:
  verify_report(const std::string& aRoot, FILE* aOut)
      : root_(aRoot), out_(aOut) {}

  void finding(const char* aKind, const std::string& aPath) override {
    put(std::string(aKind) + " " + aPath + "\n");
  }

  void event(const std::string&, event_state) override {}

  // Writes aLines, the summary line for aCounts, logs the run's result and
  // returns its status.
  int finish(const std::vector<std::string>& aLines,
             const check_counts& aCounts) {
    for (const std::string& line : aLines) put(line + "\n");
    put("summary: " + _T_counts(aCounts, " ") + "\n");
    if (fflush(out_) != 0) lose();
    // A report that did not reach its reader is a failed check.
    if (lost_ != 0) {
      LOG_WRITE(LOG_ERROR, "fail: fwrite <stdout> (%s)", strerror(lost_));
    }
    LOG_WRITE(lost_ == 0 ? LOG_INFO : LOG_WARNING, "%s: verify <%s> (%s)",
              lost_ == 0 ? "done" : "fail", root_.c_str(),
              _T_counts(aCounts, ", ").c_str());
    const bool intact = aCounts.damaged_ == 0 && aCounts.incomplete_ == 0 &&
                        aCounts.absent_ == 0 && aCounts.catalog_ == 0 &&
                        lost_ == 0;
    return intact ? kStatusIntact : kStatusFailed;
  }

 private:
  // Writes aLine; a write that fails loses the output.
  void put(const std::string& aLine) {
    const progress_pause pause;
    if (fwrite(aLine.data(), 1, aLine.size(), out_) != aLine.size()) lose();
  }

  // Keeps errno as the reason why output is lost, unless one is kept.
  void lose() {
    if (lost_ == 0) lost_ = errno != 0 ? errno : EIO;
  }

  const std::string root_;
  FILE* const out_;
  int lost_ = 0;  // why output was lost, 0 while none was
};

}  // namespace

int Verify__Run(const std::string& aRoot, FILE* aOut) {
  verify_report report(aRoot, aOut);
  check_counts counts;
  const bool checked = TreeCheck__Run(aRoot, report, &counts);
  Progress__Finish();
  if (!checked) return kStatusFailed;
  const dir_up_t root = EventDirs__Open(AT_FDCWD, aRoot.c_str(), 0);
  orvim::archive::ArchiveState state;
  bool found = false;
  // A state that cannot be read is logged; the tree's check stands.
  if (root) ArchiveState__Read(dirfd(root.get()), aRoot, &state, &found);
  const int status =
      report.finish(root ? VerifyRecord__Failures(state, dirfd(root.get()))
                         : std::vector<std::string>(),
                    counts);
  if (root && found) {
    orvim::archive::VerifyOutcome outcome;
    outcome.set_ended(static_cast<int64_t>(time(nullptr)));
    outcome.set_ok(status == kStatusIntact);
    outcome.set_events(counts.events_);
    outcome.set_intact(counts.intact_);
    outcome.set_damaged(counts.damaged_);
    outcome.set_incomplete(counts.incomplete_);
    outcome.set_absent(counts.absent_);
    outcome.set_norecord(counts.norecord_);
    outcome.set_catalog(counts.catalog_);
    VerifyRecord__Save(aRoot, dirfd(root.get()), outcome);
  }
  return status;
}

}  // namespace Ostrel::Support::Orvim::Archive
