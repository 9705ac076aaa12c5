/*
 * Builds a small set of keys and certificates by running the openssl command, and hands out their
 * paths. The first call of TestPki makes everything in a temporary directory, and later calls
 * return the same paths. Each openssl run goes through one helper that turns a non-zero status
 * into an exception carrying the command's error output.
 */
#include "tests/support/test_pki.h"

#include <stdexcept>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace orvim_test {

namespace {

// Runs the openssl command aArgv for aName; throws, with what it said, when
// it fails.
void _T_openssl(const std::string& aName,
                const std::vector<std::string>& aArgv) {
  const process_result result = RunProcess(aArgv);
  if (result.status != 0) {
    throw std::runtime_error("openssl failed for " + aName + ": " + result.err);
  }
}

// Makes the key aDir/aName.key and the certificate aDir/aName.pem for the
// subject aName, self-signed when aIssuer is empty and otherwise issued by
// the authority aDir/aIssuer, with the extensions aExtensions.
void _T_make_certificate(const std::string& aDir, const std::string& aName,
                         const std::string& aIssuer,
                         const std::vector<std::string>& aExtensions) {
  std::vector<std::string> argv = {"/usr/bin/openssl",
                                   "req",
                                   "-x509",
                                   "-new",
                                   "-newkey",
                                   "ec",
                                   "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1",
                                   "-noenc",
                                   "-days",
                                   "2",
                                   "-subj",
                                   "/CN=" + aName,
                                   "-keyout",
                                   aDir + "/" + aName + ".key",
                                   "-out",
                                   aDir + "/" + aName + ".pem"};
  // The issuer's certificate and key are read from aDir, so the issuer must have been made by an
  // earlier call. Without these arguments the new key signs its own certificate.
  if (!aIssuer.empty()) {
    argv.insert(argv.end(), {"-CA", aDir + "/" + aIssuer + ".pem", "-CAkey",
                             aDir + "/" + aIssuer + ".key"});
  }
  for (const std::string& extension : aExtensions) {
    argv.insert(argv.end(), {"-addext", extension});
  }
  _T_openssl(aName, argv);
}

// The order matters: each authority comes before whatever it issues, and trusted-ca.pem is derived
// from the finished ca.pem. other-client is issued by other-ca, so it does not chain to ca.
test_pki _T_make_pki(const std::string& aDir) {
  const std::string leaf = "basicConstraints=CA:FALSE";
  _T_make_certificate(aDir, "ca", "", {});
  _T_openssl("trusted-ca",
             {"/usr/bin/openssl", "x509", "-in", aDir + "/ca.pem", "-addtrust",
              "serverAuth", "-out", aDir + "/trusted-ca.pem"});
  _T_make_certificate(aDir, "other-ca", "", {});
  _T_make_certificate(aDir, "station.test", "ca",
                      {leaf, "subjectAltName=DNS:station.test,IP:127.0.0.1"});
  _T_make_certificate(aDir, "client", "ca", {leaf});
  _T_make_certificate(aDir, "other-client", "other-ca", {leaf});
  const std::string d = aDir + "/";
  // These values fill test_pki by position, so their order must follow the order of its fields; a
  // swap would still compile, as all are strings.
  return {
      d + "ca.pem",           d + "trusted-ca.pem",   d + "station.test.pem",
      d + "station.test.key", d + "client.pem",       d + "client.key",
      d + "other-ca.pem",     d + "other-client.pem", d + "other-client.key"};
}

}  // namespace

const test_pki& TestPki() {
  // dir is declared before pki so that the directory exists when the files are made. If making
  // them throws, pki stays uninitialised and the next call tries again in the same directory.
  static const temp_dir dir;
  static const test_pki pki = _T_make_pki(dir.path());
  return pki;
}

std::string ReadPem(const std::string& aPath) {
  const std::string pem = ReadFile(aPath);
  // ReadFile returns "" both for an unreadable file and for an empty one, so the two cannot be
  // told apart here and both throw.
  if (pem.empty()) throw std::runtime_error("cannot read " + aPath);
  return pem;
}

}  // namespace orvim_test
