// Runs a call without the superuser's rights, so that permission bits
// apply even when the tests run as root.
#ifndef ORVIM_TESTS_CORE_UNPRIVILEGED_H_
#define ORVIM_TESTS_CORE_UNPRIVILEGED_H_

#include <sys/types.h>

#include <functional>
#include <optional>

namespace orvim_test {

// The user and group a root test drops to.
constexpr uid_t kNobody = 65534;

// Returns aCall's result (a result code of the file-system module, 0 to
// -127). Not root: aCall runs in this process. Root: aCall runs in a child
// process that has dropped to kNobody; nullopt when it cannot drop, and
// 128 plus the signal's number when the child was killed.
std::optional<int> RunUnprivileged(const std::function<int()>& aCall);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_CORE_UNPRIVILEGED_H_
