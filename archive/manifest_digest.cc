// The digests of the manifest's lines: the one part of the manifest that
// needs OpenSSL, apart so that a program that only reads manifests does not
// load it.
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include "archive/manifest.h"
#include "core/errors.h"
#include "log/log.h"
#include "src/kelto/file_read.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// One SHA-256 computation, fed block by block.
class sha256_context {
 public:
  sha256_context() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ == nullptr) raise("EVP_MD_CTX_new");
    if (EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
      raise("EVP_DigestInit_ex");
    }
  }
  ~sha256_context() { EVP_MD_CTX_free(ctx_); }
  sha256_context(const sha256_context&) = delete;
  sha256_context& operator=(const sha256_context&) = delete;

  void update(const void* aData, size_t aSize) {
    if (EVP_DigestUpdate(ctx_, aData, aSize) != 1) raise("EVP_DigestUpdate");
  }

  // Returns the digest of everything fed so far, in hexadecimal.
  std::string finish() {
    static const char kHex[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &size) != 1) {
      raise("EVP_DigestFinal_ex");
    }
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
      text += kHex[digest[i] >> 4];
      text += kHex[digest[i] & 0xf];
    }
    return text;
  }

 private:
  [[noreturn]] static void raise(const char* aCall) {
    LOG_WRITE(LOG_ERROR, "fail: %s <sha256> (openssl-error:%lu)", aCall,
              ERR_get_error());
    throw internal_error();
  }

  EVP_MD_CTX* const ctx_;
};

}  // namespace

std::string Manifest__Digest(const void* aData, size_t aSize) {
  sha256_context context;
  context.update(aData, aSize);
  return context.finish();
}

bool Manifest__DigestFile(int aDirFd, const std::string& aName,
                          std::string* aDigest) {
  sha256_context context;
  const bool done = Wim::FileRead__Blocks(
      aDirFd, aName, SIZE_MAX, [&context](const char* aData, size_t aSize) {
        context.update(aData, aSize);
      });
  if (done) *aDigest = context.finish();
  return done;
}

}  // namespace Ostrel::Support::Orvim::Archive
