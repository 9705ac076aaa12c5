// Checks of PEM text before it is handed to the RPC library, which would
// otherwise only fail later, at the first call. Read with OpenSSL, as the
// library reads it. The text is neither kept nor logged.
#ifndef ORVIM_SRC_KELTO_PEM_CHECK_H_
#define ORVIM_SRC_KELTO_PEM_CHECK_H_

#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Returns nullptr when aPem holds at least one certificate and every
// certificate block in it can be read as a trusted root: "CERTIFICATE" or
// "TRUSTED CERTIFICATE" (one that carries trust settings); otherwise the
// reason, as a fixed text.
const char* Pem__RootsProblem(const std::string& aPem);

// Returns nullptr when aPem holds a certificate chain that the library
// reads: its first certificate a "CERTIFICATE" or "TRUSTED CERTIFICATE"
// block, and every "CERTIFICATE" block after it readable; otherwise the
// reason, as a fixed text. Like the library, it passes over later blocks of
// other kinds.
const char* Pem__ChainProblem(const std::string& aPem);

// Returns nullptr when aKeyPem holds a private key without a passphrase that
// belongs to the first certificate of aChainPem; otherwise the reason, as a
// fixed text. aChainPem has passed Pem__ChainProblem.
const char* Pem__KeyProblem(const std::string& aKeyPem,
                            const std::string& aChainPem);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_PEM_CHECK_H_
