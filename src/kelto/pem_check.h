// Checks of PEM text before it is handed to the RPC library, which would
// otherwise only fail later, at the first call. Read with OpenSSL, as the
// library reads it. The text is neither kept nor logged.
#ifndef ORVIM_SRC_KELTO_PEM_CHECK_H_
#define ORVIM_SRC_KELTO_PEM_CHECK_H_

#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Returns nullptr when aPem holds at least one certificate and every
// certificate block in it can be read; otherwise the reason, as a fixed text.
const char* Pem__CertificatesProblem(const std::string& aPem);

// Returns nullptr when aKeyPem holds a private key without a passphrase that
// belongs to the first certificate of aCertPem; otherwise the reason, as a
// fixed text. aCertPem has passed Pem__CertificatesProblem.
const char* Pem__KeyProblem(const std::string& aKeyPem,
                            const std::string& aCertPem);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_PEM_CHECK_H_
