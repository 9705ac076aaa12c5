#include "src/kelto/channel_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The largest TLS file read: bundles of roots are far smaller.
const size_t kMaxFileBytes = size_t{1} << 20;
const char kTooLarge[] = "larger than 1 MiB";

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

// Reads the file open at aFd into aText. Returns nullptr, or the reason why
// the file cannot be used: only a regular file of at most kMaxFileBytes is
// read, so that a device cannot exhaust memory; one that grows past the
// limit while it is read is refused too.
const char* _T_read_small_file(int aFd, std::string& aText) {
  struct stat status;
  if (fstat(aFd, &status) != 0) return strerror(errno);
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (status.st_size > static_cast<off_t>(kMaxFileBytes)) return kTooLarge;
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(aFd, buffer, sizeof buffer);
    if (count == 0) return nullptr;
    if (count < 0) {
      if (errno == EINTR) continue;
      return strerror(errno);
    }
    aText.append(buffer, static_cast<size_t>(count));
    if (aText.size() > kMaxFileBytes) return kTooLarge;
  }
}

// The whole content of the file aPath named by aVariable. Opened without
// waiting, so that a FIFO with no writer is refused instead of hanging.
std::string _T_read(const char* aVariable, const char* aPath) {
  const int fd = open(aPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) _T_reject_file(aVariable, aPath, strerror(errno));
  std::string text;
  const char* problem = _T_read_small_file(fd, text);
  close(fd);
  if (problem != nullptr) _T_reject_file(aVariable, aPath, problem);
  return text;
}

// The content of the file aPath named by aVariable, which must pass
// aProblem, a check of pem_check.h.
std::string _T_read_checked(const char* aVariable, const char* aPath,
                            const char* (*aProblem)(const std::string&)) {
  std::string pem = _T_read(aVariable, aPath);
  if (const char* problem = aProblem(pem)) {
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
    options.pem_root_certs =
        _T_read_checked(kCaFile, caFile, Pem__RootsProblem);
  }
  if (certFile != nullptr) {
    options.pem_cert_chain =
        _T_read_checked(kCertFile, certFile, Pem__ChainProblem);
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
