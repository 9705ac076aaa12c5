/*
 * Mounts file systems for tests inside a private mount namespace and unmounts them when their
 * owning object is destroyed. Each factory passes its mount call to a shared helper, which enters
 * the namespace first and turns a failure into a readable reason. An object exists only for a
 * mount that succeeded, so the destructor has something to undo.
 */
#include "tests/support/private_mount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvim_test {

namespace {

// Moves the calling thread into a mount namespace of its own, once, in
// which no mount propagates back to the machine's. Returns 0 or the errno.
int _T_enter_namespace() {
  // The static makes this run once, and a failure is remembered too, so later calls report the
  // same error without trying again.
  static const int error = [] {
    if (unshare(CLONE_NEWNS) != 0) return errno;
    // A new namespace can still share mount events with the old one. Making the whole tree
    // private, recursively, stops them from spreading back.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return errno;
    }
    return 0;
  }();
  return error;
}

// Runs aMount in the private namespace; false, with *aWhy set, on failure.
template <typename aMount>
bool _T_mount(const std::string& aTarget, std::string* aWhy, aMount aDoMount) {
  int error = _T_enter_namespace();
  // The mount is attempted only after the namespace was entered, and errno is read before another
  // call can change it.
  if (error == 0 && aDoMount() != 0) error = errno;
  if (error != 0) {
    *aWhy = "cannot mount at " + aTarget + ": " + strerror(error);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<private_mount> private_mount::Tmpfs(const std::string& aTarget,
                                                    const std::string& aOptions,
                                                    std::string* aWhy) {
  const bool mounted = _T_mount(aTarget, aWhy, [&] {
    return mount("tmpfs", aTarget.c_str(), "tmpfs", 0, aOptions.c_str());
  });
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<private_mount>(mounted ? new private_mount(aTarget)
                                                : nullptr);
}

std::unique_ptr<private_mount> private_mount::ReadOnly(
    const std::string& aTarget, std::string* aWhy) {
  const bool mounted = _T_mount(aTarget, aWhy, [&] {
    return mount("tmpfs", aTarget.c_str(), "tmpfs", MS_RDONLY, "size=64k");
  });
  return std::unique_ptr<private_mount>(mounted ? new private_mount(aTarget)
                                                : nullptr);
}

std::unique_ptr<private_mount> private_mount::Bind(const std::string& aSource,
                                                   const std::string& aTarget,
                                                   std::string* aWhy) {
  const bool mounted = _T_mount(aTarget, aWhy, [&] {
    return mount(aSource.c_str(), aTarget.c_str(), nullptr, MS_BIND, nullptr);
  });
  return std::unique_ptr<private_mount>(mounted ? new private_mount(aTarget)
                                                : nullptr);
}

// MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
private_mount::~private_mount() { umount2(target_.c_str(), MNT_DETACH); }

bool MountsRequired() {
  const char* value = std::getenv("ORVIM_TEST_MOUNTS");
  return value != nullptr && std::strcmp(value, "required") == 0;
}

bool FillUp(const std::string& aDirectory) {
  const int fd = open((aDirectory + "/.filler").c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  static const char block[4096] = {};
  // A short write counts as progress; the next one then finds no room and ends the loop.
  while (write(fd, block, sizeof block) > 0) {
  }
  // errno is checked before close, which could overwrite it. Another error, such as an I/O error,
  // does not count as full.
  const bool full = errno == ENOSPC;
  close(fd);
  return full;
}

}  // namespace orvim_test
