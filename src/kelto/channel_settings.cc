#include "src/kelto/channel_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/pem_check.h"

namespace Ostrel::Support::Orvim::Wim {

namespace {

const char kTls[] = "RPC_TLS";
const char kCaFile[] = "RPC_TLS_CA_FILE";
const char kCertFile[] = "RPC_TLS_CERT_FILE";
const char kKeyFile[] = "RPC_TLS_KEY_FILE";
const char kServerName[] = "RPC_TLS_SERVER_NAME";

using file_up_t = std::unique_ptr<FILE, int (*)(FILE*)>;

// aValue as the log may show it: PEM text put into a variable in place of a
// path (a key, perhaps) is never shown.
std::string _T_shown(const char* aValue) {
  return strstr(aValue, "-----BEGIN") == nullptr ? aValue
                                                 : "PEM text, not shown";
}

// Logs that the setting aVariable cannot be used, with aDetails, and throws
// external_error.
[[noreturn]] void _T_reject(const char* aVariable,
                            const std::string& aDetails) {
  LOG_WRITE(LOG_ERROR, "fail: getenv <%s> (%s)", aVariable, aDetails.c_str());
  throw external_error();
}

// _T_reject for the file aPath named by aVariable, which cannot be used for
// aReason.
[[noreturn]] void _T_reject_file(const char* aVariable, const char* aPath,
                                 const char* aReason) {
  _T_reject(aVariable, "path:" + _T_shown(aPath) + ", reason:" + aReason);
}

// The whole content of the file aPath named by aVariable.
std::string _T_read(const char* aVariable, const char* aPath) {
  file_up_t file(fopen(aPath, "rb"), fclose);
  if (!file) _T_reject_file(aVariable, aPath, strerror(errno));
  std::string text;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    text.append(buffer, count);
  }
  if (ferror(file.get())) _T_reject_file(aVariable, aPath, strerror(errno));
  return text;
}

// The certificates of the file aPath named by aVariable.
std::string _T_read_certificates(const char* aVariable, const char* aPath) {
  std::string pem = _T_read(aVariable, aPath);
  if (const char* problem = Pem__CertificatesProblem(pem)) {
    _T_reject_file(aVariable, aPath, problem);
  }
  return pem;
}

// The first of the variables that ask for TLS which is set; nullptr when
// none is.
const char* _T_first_tls_variable() {
  for (const char* variable : {kCaFile, kCertFile, kKeyFile, kServerName}) {
    if (getenv(variable) != nullptr) return variable;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<grpc::ChannelCredentials> Channel__Credentials(
    grpc::ChannelArguments& aArguments) {
  const char* tls = getenv(kTls);
  if (tls != nullptr && strcmp(tls, "0") != 0 && strcmp(tls, "1") != 0) {
    _T_reject(kTls, "reason:not 0 or 1");
  }
  const bool plaintext = tls != nullptr && strcmp(tls, "0") == 0;
  const char* tlsVariable = _T_first_tls_variable();
  if (tlsVariable == nullptr && (tls == nullptr || plaintext)) {
    return grpc::InsecureChannelCredentials();
  }
  if (plaintext) _T_reject(tlsVariable, "reason:set while RPC_TLS is 0");

  const char* caFile = getenv(kCaFile);
  const char* certFile = getenv(kCertFile);
  const char* keyFile = getenv(kKeyFile);
  const char* serverName = getenv(kServerName);
  if ((certFile == nullptr) != (keyFile == nullptr)) {
    _T_reject(certFile == nullptr ? kCertFile : kKeyFile,
              std::string("reason:missing while ") +
                  (certFile == nullptr ? kKeyFile : kCertFile) + " is set");
  }
  grpc::SslCredentialsOptions options;
  if (caFile != nullptr) {
    options.pem_root_certs = _T_read_certificates(kCaFile, caFile);
  }
  if (certFile != nullptr) {
    options.pem_cert_chain = _T_read_certificates(kCertFile, certFile);
    options.pem_private_key = _T_read(kKeyFile, keyFile);
    if (const char* problem =
            Pem__KeyProblem(options.pem_private_key, options.pem_cert_chain)) {
      _T_reject_file(kKeyFile, keyFile, problem);
    }
  }
  if (serverName != nullptr) {
    if (*serverName == '\0') _T_reject(kServerName, "reason:empty");
    aArguments.SetSslTargetNameOverride(serverName);
  }
  LOG_WRITE(LOG_INFO, "done: tls (roots:%s, certificate:%s, server-name:%s)",
            caFile != nullptr ? _T_shown(caFile).c_str() : "system",
            certFile != nullptr ? _T_shown(certFile).c_str() : "none",
            serverName != nullptr ? _T_shown(serverName).c_str() : "target");
  return grpc::SslCredentials(options);
}

}  // namespace Ostrel::Support::Orvim::Wim
