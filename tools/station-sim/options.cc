/*
 * Turns the command line into sim_options and lays those options over a scenario. ParseOptions
 * reads each value through a small parser that returns nullopt for bad text, stops at the first
 * bad one, and checks combinations only once everything is read, so the order of options does not
 * matter. ApplyOptions runs afterwards, on a loaded scenario, and touches just the settings that
 * were given; an unset optional means the scenario's own value stands. Problems are written to the
 * caller's stream and reported as false, while help and version end the process directly.
 */
#include "tools/station-sim/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace station_sim {

// Printed to standard output for --help, and to the error stream after an unknown option or a
// stray argument; a bad value or combination gets only its one-line message. The text is kept by
// hand, so a change to kLong, to a parser's range or to a default needs a change here too.
const char kUsage[] =
    "usage: orvim-station-sim [--listen ADDR] [--scenario FILE] "
    "[--record FILE]\n"
    "                         [--tls-cert FILE --tls-key FILE "
    "[--tls-client-ca FILE]]\n"
    "                         [--order earliest|latest] [--bounds RULE]\n"
    "                         [--generate COUNT [--seed N]\n"
    "                         [--window FROM:TO] [--image-size BYTES]]\n"
    "                         [--image-delay-ms MS] [--live SECONDS]\n"
    "  --listen ADDR    address to serve on (default 127.0.0.1:50051; port 0 "
    "picks a free one)\n"
    "  --scenario FILE  JSON scenario (default: the built-in one)\n"
    "  --record FILE    append every request received to FILE, one JSON line "
    "each\n"
    "  --tls-cert FILE  serve TLS with this PEM certificate chain\n"
    "  --tls-key FILE   the PEM private key of --tls-cert\n"
    "  --tls-client-ca FILE\n"
    "                   require client certificates issued by these PEM "
    "roots\n"
    "  --order earliest|latest\n"
    "                   which matching events a request's limit keeps "
    "(default: the scenario's, or earliest)\n"
    "  --bounds seconds|seconds-to-excluded|nanos|nanos-to-excluded\n"
    "                   which events lie between a request's from and to: "
    "seconds\n"
    "                   or whole times compared, to included or not "
    "(default:\n"
    "                   the scenario's, or seconds)\n"
    "  --generate COUNT serve COUNT generated events besides the listed ones\n"
    "  --seed N         seed of the generated events (default: the "
    "scenario's, or 0)\n"
    "  --window FROM:TO spread them from FROM to TO, seconds since the epoch\n"
    "                   (default: the scenario's, or the 24 hours before the "
    "start)\n"
    "  --image-size BYTES\n"
    "                   pad their pictures to BYTES (default: the scenario's, "
    "or none)\n"
    "  --image-delay-ms MS\n"
    "                   wait MS milliseconds before each image answer\n"
    "  --live SECONDS   add an event stamped with the current time every "
    "SECONDS\n";

namespace {

// The decimal number aText (digits only) when it is one that T holds.
template <typename T>
std::optional<T> _T_number(const std::string& aText) {
  // The digits check has to come before strtoull, which would skip leading blanks and accept a
  // sign, turning "-1" into 2^64 - 1.
  if (aText.empty() || aText.find_first_not_of("0123456789") != aText.npos) {
    return std::nullopt;
  }
  // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // reject a good number.
  errno = 0;
  const unsigned long long value = std::strtoull(aText.c_str(), nullptr, 10);
  // Both tests are needed. On overflow strtoull returns its largest value, which passes the limit
  // test when T is uint64_t; a number such as 4294967296 sets no error and is stopped by the limit
  // of uint32_t.
  if (errno == ERANGE || value > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

// The decimal number aText, digits with an optional leading "-".
std::optional<int64_t> _T_signed(const std::string& aText) {
  // The magnitude is parsed without its sign, so "-" alone and "--5" fail as non-digits. It is at
  // most 2^63 - 1, so negating it cannot overflow; the lowest int64_t value is therefore not
  // accepted.
  const bool negative = !aText.empty() && aText[0] == '-';
  const std::optional<int64_t> magnitude =
      _T_number<int64_t>(aText.substr(negative ? 1 : 0));
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

std::optional<std::pair<int64_t, int64_t>> _T_window(const std::string& aText) {
  // The search starts at the second character because FROM needs at least one, so ":5" is refused.
  // "-60:0" splits into -60 and 0, while "1:2:3" fails because "2:3" is not a number.
  const size_t colon = aText.find(':', 1);
  if (colon == aText.npos) return std::nullopt;
  const std::optional<int64_t> from = _T_signed(aText.substr(0, colon));
  const std::optional<int64_t> to = _T_signed(aText.substr(colon + 1));
  // Equal ends are refused as well, so an accepted window is at least one second long.
  if (!from || !to || *from >= *to) return std::nullopt;
  return std::make_pair(*from, *to);
}

std::optional<double> _T_live_seconds(const std::string& aText) {
  char* end = nullptr;
  const double value = std::strtod(aText.c_str(), &end);
  // The end check refuses trailing text such as "5s". The range is written as a negated test so
  // that NaN, for which both comparisons are false, is refused too. Exponents are accepted: "1e3"
  // is 1000 seconds.
  if (aText.empty() || *end != '\0' || !(value >= 0.001 && value <= 86400)) {
    return std::nullopt;
  }
  return value;
}

std::optional<orvim::sim::LimitOrder> _T_order(const std::string& aText) {
  if (aText == "earliest") return orvim::sim::EARLIEST;
  if (aText == "latest") return orvim::sim::LATEST;
  return std::nullopt;
}

std::optional<orvim::sim::BoundRule> _T_bounds(const std::string& aText) {
  if (aText == "seconds") return orvim::sim::SECONDS;
  if (aText == "seconds-to-excluded") return orvim::sim::SECONDS_TO_EXCLUDED;
  if (aText == "nanos") return orvim::sim::NANOS;
  if (aText == "nanos-to-excluded") return orvim::sim::NANOS_TO_EXCLUDED;
  return std::nullopt;
}

// Sets aField to aValue as aRead reads it. Returns false, having said on
// aErr what option aName wants, when aRead finds aValue bad.
template <typename T, typename Read>
bool _T_set(std::optional<T>& aField, Read aRead, const std::string& aValue,
            const char* aName, const char* aWants, std::ostream& aErr) {
  // A bad value leaves the field empty, even if an earlier use of the same option had filled it.
  aField = aRead(aValue);
  if (aField) return true;
  aErr << "orvim-station-sim: " << aName << " wants " << aWants << ", not \""
       << aValue << "\"\n";
  return false;
}

// Returns false, having said why on aErr, when the options do not go
// together.
bool _T_check_together(const sim_options& aOptions, std::ostream& aErr) {
  // The two differ exactly when one of them is missing. An empty value counts as not given, here
  // and for the client CA.
  if (aOptions.tls_cert_.empty() != aOptions.tls_key_.empty()) {
    aErr << "orvim-station-sim: --tls-cert and --tls-key go together\n";
    return false;
  }
  // The check above has already tied certificate and key together, so testing the certificate
  // covers both.
  if (!aOptions.tls_client_ca_.empty() && aOptions.tls_cert_.empty()) {
    aErr << "orvim-station-sim: --tls-client-ca needs --tls-cert\n";
    return false;
  }
  // Tests whether the options were given and not their values: --seed 0 needs --generate as well,
  // and --generate 0 is enough to satisfy it.
  if ((aOptions.seed_ || aOptions.window_ || aOptions.image_size_) &&
      !aOptions.generate_) {
    aErr << "orvim-station-sim: --seed, --window and --image-size need "
            "--generate\n";
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(int aArgc, char** aArgv, sim_options& aOptions,
                  std::ostream& aErr) {
  // With a null flag pointer getopt_long returns the last member, the letter the switch tests.
  // These letters are internal codes: only "h" is also a short option, so -l is refused. The
  // all-zero entry ends the table.
  static const option kLong[] = {
      {"listen", required_argument, nullptr, 'l'},
      {"scenario", required_argument, nullptr, 's'},
      {"record", required_argument, nullptr, 'r'},
      {"tls-cert", required_argument, nullptr, 'c'},
      {"tls-key", required_argument, nullptr, 'k'},
      {"tls-client-ca", required_argument, nullptr, 'a'},
      {"order", required_argument, nullptr, 'o'},
      {"bounds", required_argument, nullptr, 'b'},
      {"generate", required_argument, nullptr, 'g'},
      {"seed", required_argument, nullptr, 'e'},
      {"window", required_argument, nullptr, 'w'},
      {"image-size", required_argument, nullptr, 'i'},
      {"image-delay-ms", required_argument, nullptr, 'd'},
      {"live", required_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  int opt;
  bool good = true;
  // Testing good first stops the parsing after a bad value, so only one such message is printed.
  // When an option with a valid value is repeated, the last one counts.
  while (good && (opt = getopt_long(aArgc, aArgv, "h", kLong, nullptr)) != -1) {
    // optarg is null for options that take no argument, and a std::string must not be built from a
    // null pointer.
    const std::string value = optarg == nullptr ? "" : optarg;
    switch (opt) {
      case 'l':
        aOptions.listen_ = value;
        break;
      case 's':
        aOptions.scenario_ = value;
        break;
      case 'r':
        aOptions.record_ = value;
        break;
      case 'c':
        aOptions.tls_cert_ = value;
        break;
      case 'k':
        aOptions.tls_key_ = value;
        break;
      case 'a':
        aOptions.tls_client_ca_ = value;
        break;
      case 'o':
        good = _T_set(aOptions.order_, _T_order, value, "--order",
                      "earliest or latest", aErr);
        break;
      case 'b':
        good = _T_set(aOptions.bounds_, _T_bounds, value, "--bounds",
                      "seconds, seconds-to-excluded, nanos or "
                      "nanos-to-excluded",
                      aErr);
        break;
      case 'g':
        good = _T_set(aOptions.generate_, _T_number<uint32_t>, value,
                      "--generate", "a count up to 4294967295", aErr);
        break;
      case 'e':
        good = _T_set(aOptions.seed_, _T_number<uint64_t>, value, "--seed",
                      "a number up to 2^64 - 1", aErr);
        break;
      case 'w':
        good = _T_set(aOptions.window_, _T_window, value, "--window",
                      "FROM:TO, seconds since the epoch, FROM before TO", aErr);
        break;
      case 'i':
        good = _T_set(aOptions.image_size_, _T_number<uint64_t>, value,
                      "--image-size", "a number of bytes", aErr);
        break;
      case 'd':
        good =
            _T_set(aOptions.image_delay_ms_, _T_number<uint32_t>, value,
                   "--image-delay-ms", "milliseconds up to 4294967295", aErr);
        break;
      case 'v':
        good = _T_set(aOptions.live_, _T_live_seconds, value, "--live",
                      "seconds from 0.001 to 86400", aErr);
        break;
      case 'h':
        std::cout << kUsage;
        std::exit(0);
      case 'V':
        std::cout << "orvim-station-sim " ORVIM_VERSION "\n";
        std::exit(0);
      // By default getopt_long has already written its own message to standard error about the
      // unknown option or missing argument, so only the usage is added.
      default:
        aErr << kUsage;
        return false;
    }
  }
  if (!good) return false;
  // Options are used up at this point, so whatever is left from optind on is a positional
  // argument, and the program takes none.
  if (optind < aArgc) {
    aErr << "orvim-station-sim: unexpected argument " << aArgv[optind] << "\n"
         << kUsage;
    return false;
  }
  return _T_check_together(aOptions, aErr);
}

// Changes aScenario in place and expects options that ParseOptions accepted: seed, window and
// image size are looked at only when generate is set, which _T_check_together guarantees.
void ApplyOptions(const sim_options& aOptions,
                  orvim::sim::Scenario& aScenario) {
  if (aOptions.order_) aScenario.set_limit_order(*aOptions.order_);
  if (aOptions.bounds_) aScenario.set_bound_rule(*aOptions.bounds_);
  if (aOptions.live_) aScenario.set_live_seconds(*aOptions.live_);
  if (aOptions.generate_) {
    // mutable_generated creates the message when the scenario has none and otherwise keeps its
    // fields, so --generate alone replaces the count but leaves the scenario's seed, window and
    // image size.
    orvim::sim::Generated& generated = *aScenario.mutable_generated();
    generated.set_count(*aOptions.generate_);
    if (aOptions.seed_) generated.set_seed(*aOptions.seed_);
    if (aOptions.window_) {
      // Clearing first drops any nanos the scenario had set; set_seconds alone would keep them and
      // shift the window's start by a fraction of a second. The same holds for the end.
      generated.mutable_from()->Clear();
      generated.mutable_from()->set_seconds(aOptions.window_->first);
      generated.mutable_to()->Clear();
      generated.mutable_to()->set_seconds(aOptions.window_->second);
    }
    if (aOptions.image_size_) generated.set_image_size(*aOptions.image_size_);
  }
  if (aOptions.image_delay_ms_) {
    // The delay is expressed as a fault entry whose code is OK, so it asks for a wait and not for
    // an error. It is appended after the faults the scenario already lists, which stay as they
    // are.
    orvim::sim::Fault* delay = aScenario.add_faults();
    delay->set_method("LoadVehicleEventImages");
    delay->set_code(orvim::sim::OK);
    delay->set_delay_ms(*aOptions.image_delay_ms_);
  }
}

}  // namespace station_sim
