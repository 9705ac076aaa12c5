// Mounts that only the calling thread and the processes it starts see: a
// small tmpfs to fill a disk up, or a directory of the test's bound over a
// system path. The first use moves the calling thread into a mount
// namespace of its own, so nothing the tests mount reaches the rest of the
// machine. Needs the privilege to make a namespace (root, as in CI).
#ifndef ORVIM_TESTS_SUPPORT_PRIVATE_MOUNT_H_
#define ORVIM_TESTS_SUPPORT_PRIVATE_MOUNT_H_

#include <memory>
#include <string>

namespace orvim_test {

class private_mount {
 public:
  // A tmpfs with aOptions ("size=64k", "nr_inodes=2", ...) at the existing
  // directory aTarget; null when it cannot be mounted, with the reason in
  // *aWhy.
  static std::unique_ptr<private_mount> Tmpfs(const std::string& aTarget,
                                              const std::string& aOptions,
                                              std::string* aWhy);

  // An empty read-only file system at the existing directory aTarget; null
  // when it cannot be mounted, with the reason in *aWhy.
  static std::unique_ptr<private_mount> ReadOnly(const std::string& aTarget,
                                                 std::string* aWhy);

  // The existing directory aSource bound over the existing directory
  // aTarget; null when it cannot be mounted, with the reason in *aWhy.
  static std::unique_ptr<private_mount> Bind(const std::string& aSource,
                                             const std::string& aTarget,
                                             std::string* aWhy);

  // Unmounts.
  ~private_mount();
  private_mount(const private_mount&) = delete;
  private_mount& operator=(const private_mount&) = delete;

 private:
  explicit private_mount(std::string aTarget) : target_(std::move(aTarget)) {}

  std::string target_;
};

// True when a test that cannot mount must fail instead of being skipped:
// ORVIM_TEST_MOUNTS is "required", as the CI job (.ci/run, run as root)
// sets it, so that the tests that only a mount can run are never skipped
// there unnoticed.
bool MountsRequired();

// Fills the file system that holds aDirectory until it has no room left,
// with a file of its own there; true when it is full.
bool FillUp(const std::string& aDirectory);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_PRIVATE_MOUNT_H_
