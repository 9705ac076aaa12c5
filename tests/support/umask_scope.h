// Sets the process's file-creation mask for as long as it lives.
#ifndef ORVIM_TESTS_SUPPORT_UMASK_SCOPE_H_
#define ORVIM_TESTS_SUPPORT_UMASK_SCOPE_H_

#include <sys/stat.h>

namespace orvim_test {

class umask_scope {
 public:
  explicit umask_scope(mode_t aMask) : old_(umask(aMask)) {}
  ~umask_scope() { umask(old_); }
  umask_scope(const umask_scope&) = delete;
  umask_scope& operator=(const umask_scope&) = delete;

 private:
  mode_t old_;
};

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_UMASK_SCOPE_H_
