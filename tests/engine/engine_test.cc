// The command engine and its handlers, with a station API stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "log/log_guard.h"
#include "src/cli_engine.h"
#include "tests/support/temp_dir.h"

namespace Ostrel::Support::Orvim {
namespace {

using orvim_test::ReadFile;
using orvim_test::temp_dir;

// Records every call; answers with result_, or runs throw_ first.
class fake_api : public Wim::api_like {
 public:
  // Notes the call before answer() runs, so a call that ends in an exception is recorded too. The
  // numbers are written as unsigned decimals, the form the tests compare.
  bool loadEvents(uint64_t aTimeFrom, uint64_t aTimeTo) const override {
    calls_.push_back("loadEvents " + std::to_string(aTimeFrom) + " " +
                     std::to_string(aTimeTo));
    return answer();
  }
  bool loadEventImage(uint64_t anEventId) const override {
    calls_.push_back("loadEventImage " + std::to_string(anEventId));
    return answer();
  }
  bool getInfo() const override {
    calls_.push_back("getInfo");
    return answer();
  }

  bool result_ = true;
  std::function<void()> throw_;
  // mutable because the overridden methods are const and still have to record.
  mutable std::vector<std::string> calls_;

 private:
  // An empty throw_ is skipped. One that returns without throwing still leads to result_.
  bool answer() const {
    if (throw_) throw_();
    return result_;
  }
};

const char kUsage[] =
    "orvim-cli get-info\n"
    "orvim-cli load-events <min-ts> <max-ts>\n"
    "orvim-cli load-images <event-id>\n";

struct outcome {
  std::string out, err;
  int status;
};

class EngineTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so log_path_ is ready. The variable must be set
  // before a test creates its log_guard.
  EngineTest() { setenv("JOTRA_LOG_FILE", log_path_.c_str(), 1); }
  ~EngineTest() override { unsetenv("JOTRA_LOG_FILE"); }

  // Builds a new engine for each call, so only api_ carries state from one call to the next.
  // Exceptions from activate pass through to the test.
  outcome Activate(std::vector<std::string> aArgs) {
    cli_engine engine(service_pack{api_});
    const cli_request request("orvim-cli", std::move(aArgs), {});
    std::ostringstream out, err;
    const int status = engine.activate(request).render(out, err);
    return {out.str(), err.str(), status};
  }

  // The number of log lines that end with aMessage.
  int LogCount(const std::string& aMessage) const {
    int count = 0;
    for (const std::string& line :
         orvim_test::SplitLines(ReadFile(log_path_))) {
      // The size check must come first: for a line of 10 characters and a message of 23 the
      // subtraction would wrap around, and compare would throw std::out_of_range.
      if (line.size() >= aMessage.size() &&
          line.compare(line.size() - aMessage.size(), aMessage.size(),
                       aMessage) == 0) {
        ++count;
      }
    }
    return count;
  }

  // Must stay declared before log_path_, whose initialiser uses it.
  temp_dir dir_;
  std::string log_path_ = dir_.path() + "/engine.log";
  std::shared_ptr<fake_api> api_ = std::make_shared<fake_api>();
};

TEST_F(EngineTest, UsageIsThreeLinesEachEndedByALineFeed) {
  cli_engine engine(service_pack{api_});
  EXPECT_EQ(engine.usage(), kUsage);
}

TEST_F(EngineTest, RequestsThatNoHandlerServes) {
  const struct {
    std::vector<std::string> args;
    int notFoundLines;
  } cases[] = {
      {{}, 0},
      {{"GET-INFO"}, 1},
      {{"unknown"}, 1},
      {{""}, 1},
      {{"get-info", "extra"}, 1},
      {{"load-events", "1"}, 1},
      {{"load-events", "1", "2", "3"}, 1},
      {{"load-images"}, 1},
      {{"load-images", "1", "2"}, 1},
  };
  for (const auto& c : cases) {
    log_guard log("engine", 4, 0);
    const outcome result = Activate(c.args);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 64);
  }
  // Nine requests give eight lines: the one without arguments gets the usage text but is not
  // logged as not found.
  EXPECT_EQ(LogCount(": fail: not_found_error"), 8);
  EXPECT_TRUE(api_->calls_.empty());
}

TEST_F(EngineTest, HandlersCallTheStationApiWithConvertedNumbers) {
  // Numbers are read as signed and handed on as unsigned, so "-5" becomes 2^64 - 5 =
  // 18446744073709551611. Reading stops at the first character that does not fit: "1e3" gives 1
  // and "42abc" gives 42. A range whose start lies after its end is passed on as it stands.
  const struct {
    std::vector<std::string> args;
    std::string call;
  } cases[] = {
      {{"get-info"}, "getInfo"},
      {{"load-events", "100", "200"}, "loadEvents 100 200"},
      {{"load-events", "200", "100"}, "loadEvents 200 100"},
      {{"load-events", "-5", "-1"},
       "loadEvents 18446744073709551611 18446744073709551615"},
      {{"load-events", " +7", "1e3"}, "loadEvents 7 1"},
      {{"load-events", "9223372036854775807", "-9223372036854775808"},
       "loadEvents 9223372036854775807 9223372036854775808"},
      {{"load-images", "42"}, "loadEventImage 42"},
      {{"load-images", "42abc"}, "loadEventImage 42"},
  };
  for (const auto& c : cases) {
    api_->calls_.clear();
    const outcome result = Activate(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(api_->calls_, std::vector<std::string>{c.call});
  }
}

TEST_F(EngineTest, FalseFromTheStationApiIsStatus70WithEmptyTexts) {
  api_->result_ = false;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"get-info"}, {"load-events", "1", "2"}, {"load-images", "3"}}) {
    const outcome result = Activate(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 70);
  }
  EXPECT_EQ(api_->calls_.size(), 3u);
}

TEST_F(EngineTest, NumberConversionFailuresLeaveActivateWithStol) {
  // Covers text without a leading number, the empty text, and values outside the signed 64-bit
  // range, such as one below its minimum of -9223372036854775808.
  const std::vector<std::vector<std::string>> cases = {
      {"load-events", "abc", "1"},
      {"load-events", "1", "x"},
      {"load-events", "99999999999999999999", "1"},
      {"load-events", "1", "-9223372036854775809"},
      {"load-images", "x42"},
      {"load-images", ""},
  };
  for (const auto& args : cases) {
    try {
      Activate(args);
      ADD_FAILURE() << "no exception for " << args[1];
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "stol");
      EXPECT_TRUE(dynamic_cast<const std::invalid_argument*>(&e) != nullptr ||
                  dynamic_cast<const std::out_of_range*>(&e) != nullptr);
    }
  }
  // Both numbers are converted before the station API is called: even "1" followed by "x" leaves
  // no call behind.
  EXPECT_TRUE(api_->calls_.empty());
}

// Internal errors and std::bad_alloc leave activate unchanged, while params_error and
// external_error become status 64.
TEST_F(EngineTest, ErrorKindsFromTheStationApi) {
  log_guard log("engine", 4, 0);
  api_->throw_ = [] { throw internal_error(); };
  EXPECT_THROW(Activate({"get-info"}), internal_error);
  api_->throw_ = [] { throw std::bad_alloc(); };
  EXPECT_THROW(Activate({"load-images", "1"}), std::bad_alloc);

  // An external error from a handler is answered with the usage text.
  api_->throw_ = [] { throw params_error(); };
  const outcome params = Activate({"load-events", "1", "2"});
  EXPECT_EQ(params.out, kUsage);
  EXPECT_EQ(params.status, 64);
  api_->throw_ = [] { throw external_error(); };
  EXPECT_EQ(Activate({"get-info"}).status, 64);
  // A handler was found for each of these requests, so the usage answer alone must not log the
  // not-found message.
  EXPECT_EQ(LogCount(": fail: not_found_error"), 0);
}

TEST_F(EngineTest, EngineSharesTheStationApiAndReleasesIt) {
  std::weak_ptr<fake_api> watch = api_;
  {
    cli_engine engine(service_pack{api_});
    // Drops the fixture's reference, which leaves the engine as the only owner. Activate must not
    // be used after this, as api_ is null.
    api_.reset();
    EXPECT_FALSE(watch.expired());
    const cli_request request("p", {"get-info"}, {});
    std::ostringstream out, err;
    EXPECT_EQ(engine.activate(request).render(out, err), 0);
    // The same engine and request serve a second time, so activate may not use up either of them.
    EXPECT_EQ(engine.activate(request).render(out, err), 0);
  }
  // Fails if anything still holds the API once the engine is gone.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace Ostrel::Support::Orvim
