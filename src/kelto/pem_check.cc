#include "src/kelto/pem_check.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace Ostrel::Support::Orvim::Wim {

namespace {

using bio_up_t = std::unique_ptr<BIO, decltype(&BIO_free)>;
using x509_up_t = std::unique_ptr<X509, decltype(&X509_free)>;
using pkey_up_t = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Declines every passphrase, so that an encrypted key fails instead of
// prompting on the terminal.
int _T_no_passphrase(char*, int, int, void*) { return 0; }

bio_up_t _T_bio(const std::string& aPem) {
  return bio_up_t(BIO_new_mem_buf(aPem.data(), static_cast<int>(aPem.size())),
                  BIO_free);
}

// How the library reads a file of certificates: every root, and the first
// certificate of a chain, may carry trust settings ("TRUSTED CERTIFICATE");
// the rest of a chain is read as plain certificates, and blocks of other
// kinds are passed over.
enum class certificates_kind { roots, chain };

// The next certificate in aBio, read with trust settings when aTrusted;
// null at the end of the text or at a block that is broken.
x509_up_t _T_next_certificate(BIO* aBio, bool aTrusted) {
  return x509_up_t(
      aTrusted ? PEM_read_bio_X509_AUX(aBio, nullptr, _T_no_passphrase, nullptr)
               : PEM_read_bio_X509(aBio, nullptr, _T_no_passphrase, nullptr),
      X509_free);
}

// The first certificate of aPem, read as aKind; null when there is none or
// when a certificate block cannot be read. Leaves OpenSSL's error queue
// empty.
x509_up_t _T_first_certificate(const std::string& aPem,
                               certificates_kind aKind) {
  ERR_clear_error();
  const bio_up_t bio = _T_bio(aPem);
  x509_up_t first(nullptr, X509_free);
  while (bio) {
    x509_up_t next = _T_next_certificate(
        bio.get(), aKind == certificates_kind::roots || !first);
    if (!next) break;
    if (!first) first = std::move(next);
  }
  // Reading ends at the end of the text, or at a block that is broken.
  const unsigned long error = ERR_peek_last_error();
  const bool clean_end = ERR_GET_LIB(error) == ERR_LIB_PEM &&
                         ERR_GET_REASON(error) == PEM_R_NO_START_LINE;
  ERR_clear_error();
  if (!clean_end) first.reset();
  return first;
}

// The reason why aPem, read as aKind, cannot be used; nullptr when it can.
const char* _T_certificates_problem(const std::string& aPem,
                                    certificates_kind aKind) {
  return _T_first_certificate(aPem, aKind) ? nullptr : "not a PEM certificate";
}

}  // namespace

const char* Pem__RootsProblem(const std::string& aPem) {
  return _T_certificates_problem(aPem, certificates_kind::roots);
}

const char* Pem__ChainProblem(const std::string& aPem) {
  return _T_certificates_problem(aPem, certificates_kind::chain);
}

const char* Pem__KeyProblem(const std::string& aKeyPem,
                            const std::string& aChainPem) {
  const bio_up_t bio = _T_bio(aKeyPem);
  const pkey_up_t key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr,
                                                    _T_no_passphrase, nullptr)
                          : nullptr,
                      EVP_PKEY_free);
  const x509_up_t certificate =
      _T_first_certificate(aChainPem, certificates_kind::chain);
  const bool matches =
      key && certificate &&
      X509_check_private_key(certificate.get(), key.get()) == 1;
  ERR_clear_error();
  if (!key) return "not a PEM private key without passphrase";
  return matches ? nullptr : "does not belong to the certificate";
}

}  // namespace Ostrel::Support::Orvim::Wim
