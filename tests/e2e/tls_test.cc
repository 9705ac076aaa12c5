// load-images over TLS and mutual TLS, against a station serving plaintext, TLS
// or TLS with client certificates, and every setting that cannot be used.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/test_pki.h"

namespace orvim_test {
namespace {

// Runs load-images as a separate process for each row of a table that pairs a kind of station with
// TLS settings in the environment. A first run over plaintext gives the report that a successful
// TLS row must repeat. Before each row the station is served anew and the log is removed, so that
// output, status, request count and log messages belong to that row alone. A refused setting
// prints "FAIL", a failed call prints nothing, and both end with status 70. Whatever the outcome,
// no log message may hold part of a private key.
enum class station_kind { plaintext, tls, mutual };

// One row of the table. status and refused together name three outcomes: 0 is a success that
// prints the report, 70 alone is a call that failed after the settings were accepted, and 70 with
// refused is a run that ended before it called the station. Rows that leave out the last value are
// not refused.
struct tls_case {
  const char* name;
  station_kind station;
  // An empty map leaves every TLS variable out of the row. That differs from a variable set to "",
  // which has rows of its own and is refused.
  env_changes_t env;
  int status;
  // The start of a log message that the run must write.
  std::string line;
  // A setting that ends the run before any call, with "FAIL".
  bool refused = false;
};

// Turns the kind into what Serve takes: a default value for plaintext, else the certificate, its
// key and the CA for client certificates. That third text stays empty for plain TLS; only the
// mutual kind fills it, so the same server certificate serves both kinds.
station_sim::server_tls _T_station_tls(station_kind aKind,
                                       const test_pki& aPki) {
  if (aKind == station_kind::plaintext) return {};
  return {ReadPem(aPki.server_cert_), ReadPem(aPki.server_key_),
          aKind == station_kind::mutual ? ReadPem(aPki.ca_) : ""};
}

// The first base64 line of each private key: the log must never show it.
std::vector<std::string> _T_key_secrets(const test_pki& aPki) {
  std::vector<std::string> secrets;
  for (const std::string& path :
       {aPki.server_key_, aPki.client_key_, aPki.other_client_key_}) {
    secrets.push_back(SplitLines(ReadPem(path)).at(1));
  }
  return secrets;
}

// aPem followed by lines of padding, aSize bytes in all: the PEM reader
// passes over text outside its blocks.
std::string _T_padded(const std::string& aPem, size_t aSize) {
  std::string text = aPem;
  // Each round adds one line of at most 64 bytes, line feed included, and the last one is cut to
  // fit. With 100 bytes to go it adds 63 '#' and a line feed, then 35 '#' and a line feed. With
  // one byte to go, line is 1 and only the line feed is added, so line - 1 never wraps below zero.
  // A text that already has aSize bytes or more comes back unchanged.
  while (text.size() < aSize) {
    const size_t line = std::min<size_t>(64, aSize - text.size());
    text += std::string(line - 1, '#') + "\n";
  }
  return text;
}

// One event with one image. The event id 7 is the one the test passes to load-images, so the two
// must change together. Each call builds a new scenario, which gives every station the same data.
orvim::sim::Scenario _T_scenario() {
  orvim::sim::Scenario scenario;
  AddImage(AddEvent(scenario, 7, 1765000000, "PI-PL-W1"), "img-7", 1, "JPEG");
  return scenario;
}

// The order matters here: the files that the settings point to are made first, then the plaintext
// report is taken, and only then is the table built and run, since its rows hold these paths and
// its successes are compared with that report.
TEST_F(E2eTest, TlsConnectionsAndSettings) {
  const test_pki& pki = TestPki();
  // This path is only named and must never be created: the rows that use it expect "No such file
  // or directory".
  const std::string missing = dir_.path() + "/missing.pem";
  const std::string garbage = dir_.path() + "/garbage.pem";
  ASSERT_TRUE(WriteFile(garbage, "not PEM at all\n"));
  const std::string fifo = dir_.path() + "/fifo.pem";
  // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would wait
  // for good. The rows that use it expect a refusal as "not a regular file" instead.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Roots of the largest size read, and one byte more.
  const size_t mib = 1 << 20;
  const std::string largest = dir_.path() + "/largest.pem";
  const std::string tooLarge = dir_.path() + "/too-large.pem";
  // Both files begin with the same valid CA certificate, so size alone separates them: 1048576
  // bytes must be accepted and 1048577 refused.
  ASSERT_TRUE(WriteFile(largest, _T_padded(ReadPem(pki.ca_), mib)));
  ASSERT_TRUE(WriteFile(tooLarge, _T_padded(ReadPem(pki.ca_), mib + 1)));
  // The contents of the key file, not its path. One row puts this text where a path belongs, to
  // see that the message about it does not repeat the key.
  const std::string keyText = ReadPem(pki.client_key_);

  // The image listing over plaintext; every run that succeeds over TLS
  // prints the same. A failed call logs the library's reason as its
  // error-text.
  const std::vector<std::string> args = {"load-images", "7"};
  // Without a second argument the station speaks plaintext, and the run gets no TLS settings
  // either.
  Serve(_T_scenario());
  const std::string report = Run(args).out;
  // A failed call is expected to print nothing, so an empty report would make a success look the
  // same as a failure.
  ASSERT_NE(report, "");

  using sk = station_kind;
  // Left open after the roots, so that each row can add its own certificate and server name.
  const std::string tlsDone = "done: tls (roots:" + pki.ca_;
  // Stops where the library's own reason begins, because that text is not fixed here. A row needs
  // only the start of the message to match.
  const std::string failed =
      "fail: LoadVehicleEventImages error-code <14> (error-text:<";
  const std::string ca = pki.ca_;
  // The expected line shows how far a run gets. The row with system roots has status 70 and still
  // a "done: tls" line: its settings are accepted, and only the call fails, as the test CA is
  // unknown to the system. Refused rows name the variable that is to blame, which may be the one
  // left unset, as with a certificate without its key.
  const tls_case cases[] = {
      {"CA file",
       sk::tls,
       {{"RPC_TLS_CA_FILE", ca}},
       0,
       tlsDone + ", certificate:none, server-name:target)"},
      {"CA file with trust settings (TRUSTED CERTIFICATE)",
       sk::tls,
       {{"RPC_TLS_CA_FILE", pki.trusted_ca_}},
       0,
       "done: tls (roots:" + pki.trusted_ca_ +
           ", certificate:none, server-name:target)"},
      {"CA file of exactly 1 MiB",
       sk::tls,
       {{"RPC_TLS_CA_FILE", largest}},
       0,
       "done: tls (roots:" + largest +
           ", certificate:none, server-name:target)"},
      {"CA file and RPC_TLS=1",
       sk::tls,
       {{"RPC_TLS", "1"}, {"RPC_TLS_CA_FILE", ca}},
       0,
       tlsDone + ", certificate:none, server-name:target)"},
      {"server name for an address",
       sk::tls,
       {{"RPC_TLS_CA_FILE", ca}, {"RPC_TLS_SERVER_NAME", "station.test"}},
       0,
       tlsDone + ", certificate:none, server-name:station.test)"},
      {"server name not in the certificate",
       sk::tls,
       {{"RPC_TLS_CA_FILE", ca}, {"RPC_TLS_SERVER_NAME", "other.test"}},
       70,
       failed},
      {"wrong CA", sk::tls, {{"RPC_TLS_CA_FILE", pki.other_ca_}}, 70, failed},
      {"system roots do not know the test CA",
       sk::tls,
       {{"RPC_TLS", "1"}},
       70,
       "done: tls (roots:system, certificate:none, "
       "server-name:target)"},
      {"plaintext client, TLS station", sk::tls, {}, 70, failed},
      {"RPC_TLS=0, TLS station", sk::tls, {{"RPC_TLS", "0"}}, 70, failed},
      {"TLS client, plaintext station",
       sk::plaintext,
       {{"RPC_TLS_CA_FILE", ca}},
       70,
       failed},
      {"RPC_TLS=0, plaintext station",
       sk::plaintext,
       {{"RPC_TLS", "0"}},
       0,
       "done: getenv <ROOT_DIR> (" + root_ + ")"},
      {"mutual TLS",
       sk::mutual,
       {{"RPC_TLS_CA_FILE", ca},
        {"RPC_TLS_CERT_FILE", pki.client_cert_},
        {"RPC_TLS_KEY_FILE", pki.client_key_}},
       0,
       tlsDone + ", certificate:" + pki.client_cert_ + ", server-name:target)"},
      {"mutual TLS without a client certificate",
       sk::mutual,
       {{"RPC_TLS_CA_FILE", ca}},
       70,
       failed},
      {"mutual TLS with a certificate of another CA",
       sk::mutual,
       {{"RPC_TLS_CA_FILE", ca},
        {"RPC_TLS_CERT_FILE", pki.other_client_cert_},
        {"RPC_TLS_KEY_FILE", pki.other_client_key_}},
       70,
       failed},
      {"RPC_TLS neither 0 nor 1",
       sk::tls,
       {{"RPC_TLS", "yes"}},
       70,
       "fail: getenv <RPC_TLS> (reason:not 0 or 1)",
       true},
      {"RPC_TLS empty",
       sk::tls,
       {{"RPC_TLS", ""}},
       70,
       "fail: getenv <RPC_TLS> (reason:not 0 or 1)",
       true},
      {"CA file missing",
       sk::tls,
       {{"RPC_TLS_CA_FILE", missing}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:" + missing +
           ", reason:No such file or directory)",
       true},
      {"CA file a directory",
       sk::tls,
       {{"RPC_TLS_CA_FILE", dir_.path()}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:" + dir_.path() +
           ", reason:not a regular file)",
       true},
      {"CA file a device without end",
       sk::tls,
       {{"RPC_TLS_CA_FILE", "/dev/zero"}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:/dev/zero, reason:not a regular "
       "file)",
       true},
      {"CA file a FIFO without a writer",
       sk::tls,
       {{"RPC_TLS_CA_FILE", fifo}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:" + fifo +
           ", reason:not a regular file)",
       true},
      {"CA file of 1 MiB and one byte",
       sk::tls,
       {{"RPC_TLS_CA_FILE", tooLarge}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:" + tooLarge +
           ", reason:larger than 1 MiB)",
       true},
      // A regular file whose size (0) says nothing of what a read returns,
      // as with a file that grows while it is read.
      {"CA file longer than its size says",
       sk::tls,
       {{"RPC_TLS_CA_FILE", "/proc/self/pagemap"}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:/proc/self/pagemap, "
       "reason:larger than 1 MiB)",
       true},
      {"CA file not PEM",
       sk::tls,
       {{"RPC_TLS_CA_FILE", garbage}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:" + garbage +
           ", reason:not a PEM certificate)",
       true},
      {"CA file holding a key",
       sk::tls,
       {{"RPC_TLS_CA_FILE", pki.client_key_}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (path:" + pki.client_key_ +
           ", reason:not a PEM certificate)",
       true},
      {"certificate without key",
       sk::mutual,
       {{"RPC_TLS_CA_FILE", ca}, {"RPC_TLS_CERT_FILE", pki.client_cert_}},
       70,
       "fail: getenv <RPC_TLS_KEY_FILE> (reason:missing while "
       "RPC_TLS_CERT_FILE is set)",
       true},
      {"key without certificate",
       sk::mutual,
       {{"RPC_TLS_KEY_FILE", pki.client_key_}},
       70,
       "fail: getenv <RPC_TLS_CERT_FILE> (reason:missing while "
       "RPC_TLS_KEY_FILE is set)",
       true},
      {"certificate file not PEM",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", garbage}, {"RPC_TLS_KEY_FILE", pki.client_key_}},
       70,
       "fail: getenv <RPC_TLS_CERT_FILE> (path:" + garbage +
           ", reason:not a PEM certificate)",
       true},
      {"certificate file a device without end",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", "/dev/zero"},
        {"RPC_TLS_KEY_FILE", pki.client_key_}},
       70,
       "fail: getenv <RPC_TLS_CERT_FILE> (path:/dev/zero, reason:not a "
       "regular file)",
       true},
      {"key file a FIFO without a writer",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", pki.client_cert_}, {"RPC_TLS_KEY_FILE", fifo}},
       70,
       "fail: getenv <RPC_TLS_KEY_FILE> (path:" + fifo +
           ", reason:not a regular file)",
       true},
      {"key file missing",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", pki.client_cert_}, {"RPC_TLS_KEY_FILE", missing}},
       70,
       "fail: getenv <RPC_TLS_KEY_FILE> (path:" + missing +
           ", reason:No such file or directory)",
       true},
      {"key file holding a certificate",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", pki.client_cert_},
        {"RPC_TLS_KEY_FILE", pki.client_cert_}},
       70,
       "fail: getenv <RPC_TLS_KEY_FILE> (path:" + pki.client_cert_ +
           ", reason:not a PEM private key without passphrase)",
       true},
      {"key of another certificate",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", pki.client_cert_},
        {"RPC_TLS_KEY_FILE", pki.other_client_key_}},
       70,
       "fail: getenv <RPC_TLS_KEY_FILE> (path:" + pki.other_client_key_ +
           ", reason:does not belong to the certificate)",
       true},
      {"key text in place of a path",
       sk::mutual,
       {{"RPC_TLS_CERT_FILE", pki.client_cert_}, {"RPC_TLS_KEY_FILE", keyText}},
       70,
       "fail: getenv <RPC_TLS_KEY_FILE> (path:PEM text, not shown, reason:",
       true},
      {"RPC_TLS=0 with a CA file",
       sk::tls,
       {{"RPC_TLS", "0"}, {"RPC_TLS_CA_FILE", ca}},
       70,
       "fail: getenv <RPC_TLS_CA_FILE> (reason:set while RPC_TLS is 0)",
       true},
      {"RPC_TLS=0 with a key pair",
       sk::mutual,
       {{"RPC_TLS", "0"},
        {"RPC_TLS_CERT_FILE", pki.client_cert_},
        {"RPC_TLS_KEY_FILE", pki.client_key_}},
       70,
       "fail: getenv <RPC_TLS_CERT_FILE> (reason:set while RPC_TLS is 0)",
       true},
      {"RPC_TLS=0 with a server name",
       sk::tls,
       {{"RPC_TLS", "0"}, {"RPC_TLS_SERVER_NAME", "station.test"}},
       70,
       "fail: getenv <RPC_TLS_SERVER_NAME> (reason:set while RPC_TLS is 0)",
       true},
      {"server name empty",
       sk::tls,
       {{"RPC_TLS_CA_FILE", ca}, {"RPC_TLS_SERVER_NAME", ""}},
       70,
       "fail: getenv <RPC_TLS_SERVER_NAME> (reason:empty)",
       true},
  };
  // Read once before the loop, so that each row is checked against all three keys, also those it
  // does not use.
  const std::vector<std::string> secrets = _T_key_secrets(pki);
  for (const tls_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new station for each row, since the kind changes and the request count below must start
    // from zero.
    Serve(_T_scenario(), _T_station_tls(c.station, pki));
    // Removes the log of the row before. Its lines could otherwise satisfy this row's search, as
    // many rows expect the same message.
    unlink(log_.c_str());
    // A generous bound: a file that makes the run wait (a FIFO) must not
    // hang the test.
    ExpectRun(RunWrapped({"/usr/bin/timeout", "-s", "KILL", "30"}, args, c.env),
              c.refused       ? "FAIL\n"
              : c.status == 0 ? report
                              : "",
              c.status);
    // A success asks the station exactly once. In every other row no request may be recorded,
    // whether the setting was refused or the connection failed.
    EXPECT_EQ(Requests().size(), c.status == 0 ? 1u : 0u);
    const std::vector<log_line> log = Log();
    bool found = false;
    for (const log_line& line : log) {
      // rfind with position 0 can match only at the start of the message, so this is a prefix
      // test. found stays true once a line matched, while the loop goes on to look for secrets in
      // the remaining lines.
      found = found || line.message.rfind(c.line, 0) == 0;
      for (const std::string& secret : secrets) {
        EXPECT_EQ(line.message.find(secret), std::string::npos);
      }
    }
    EXPECT_TRUE(found) << c.line << "\n"
                       << ::testing::PrintToString(Messages(log));
  }
}

}  // namespace
}  // namespace orvim_test
