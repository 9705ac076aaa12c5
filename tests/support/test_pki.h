// Certificates for TLS tests, made by the openssl command once per test
// program in a temporary directory that lives until the program ends.
#ifndef ORVIM_TESTS_SUPPORT_TEST_PKI_H_
#define ORVIM_TESTS_SUPPORT_TEST_PKI_H_

#include <string>

namespace orvim_test {

// Paths of PEM files: two certificate authorities, a station certificate for
// the name "station.test" and the address 127.0.0.1 and a client
// certificate, both issued by the first authority, and a client certificate
// issued by the other one. Keys are unencrypted. trusted_ca_ is the first
// authority with trust settings, as a "TRUSTED CERTIFICATE" block.
struct test_pki {
  std::string ca_;
  std::string trusted_ca_;
  std::string server_cert_;
  std::string server_key_;
  std::string client_cert_;
  std::string client_key_;
  std::string other_ca_;
  std::string other_client_cert_;
  std::string other_client_key_;
};

// The certificates of this test program, made on the first call. Throws
// std::runtime_error, with what openssl said, when they cannot be made.
const test_pki& TestPki();

// The content of the file aPath; throws std::runtime_error when it cannot
// be read or is empty.
std::string ReadPem(const std::string& aPath);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_TEST_PKI_H_
