// PEM checks: roots and certificate chains are read as the RPC library reads
// them, so that what it would refuse at the first call is refused at once,
// and what it accepts is never refused.
#include "src/kelto/pem_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_pki.h"

namespace Ostrel::Support::Orvim::Wim {
namespace {

using orvim_test::ReadPem;

// The two are judged by different rules: a broken trusted block after a good certificate spoils
// roots but is passed over in a chain.
enum class pem_kind { roots, chain };

struct pem_case {
  const char* name;
  pem_kind kind;
  std::string pem;
  bool usable;
};

// A certificate block of aLabel whose content is no certificate.
std::string _T_broken_block(const std::string& aLabel) {
  // AAAA is well-formed base64, so the block is sound PEM and fails only when its content is read
  // as a certificate.
  return "-----BEGIN " + aLabel + "-----\nAAAA\n-----END " + aLabel + "-----\n";
}

TEST(PemCheck, RootsAndChainsAsTheLibraryReadsThem) {
  const orvim_test::test_pki& pki = orvim_test::TestPki();
  const std::string ca = ReadPem(pki.ca_);
  const std::string trusted = ReadPem(pki.trusted_ca_);
  const std::string client = ReadPem(pki.client_cert_);
  const std::string key = ReadPem(pki.client_key_);
  // Makes sure the file really starts with the trusted label; with a plain certificate the cases
  // on trust settings would pass without testing them.
  ASSERT_EQ(trusted.rfind("-----BEGIN TRUSTED CERTIFICATE-----", 0), 0u);
  const std::string brokenTrusted = _T_broken_block("TRUSTED CERTIFICATE");
  const std::string brokenPlain = _T_broken_block("CERTIFICATE");

  using pk = pem_kind;
  // For roots, a certificate block under either label counts wherever it stands, so one broken
  // block refuses the whole text. For a chain, the trusted label counts only for the first
  // certificate, and later blocks count only under the plain label. Text without a certificate is
  // refused for both.
  const pem_case cases[] = {
      {"a root", pk::roots, ca, true},
      {"a root with trust settings", pk::roots, trusted, true},
      {"roots with and without trust settings", pk::roots,
       trusted + ReadPem(pki.other_ca_), true},
      {"a key beside the roots is passed over", pk::roots, key + ca, true},
      {"a root, then a broken block", pk::roots, ca + brokenPlain, false},
      {"a root, then a broken trusted block", pk::roots, ca + brokenTrusted,
       false},
      {"roots: only a key", pk::roots, key, false},
      {"roots: empty", pk::roots, "", false},
      {"roots: not PEM", pk::roots, "not PEM at all\n", false},
      {"a chain", pk::chain, client + ca, true},
      {"a chain whose first certificate has trust settings", pk::chain, trusted,
       true},
      {"a later trusted block of a chain is passed over", pk::chain,
       client + brokenTrusted, true},
      {"a chain, then a broken block", pk::chain, client + brokenPlain, false},
      {"a chain that starts with a broken trusted block", pk::chain,
       brokenTrusted + client, false},
      {"chain: only a key", pk::chain, key, false},
      {"chain: empty", pk::chain, "", false},
  };
  for (const pem_case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* problem = c.kind == pk::roots ? Pem__RootsProblem(c.pem)
                                              : Pem__ChainProblem(c.pem);
    if (c.usable) {
      // The message is streamed only when the check fails, and then problem is not null.
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      // EXPECT_STREQ takes a null pointer as a mismatch, so a wrongly accepted case fails without
      // a crash.
      EXPECT_STREQ(problem, "not a PEM certificate");
    }
  }
}

}  // namespace
}  // namespace Ostrel::Support::Orvim::Wim
