/* A library preloaded (LD_PRELOAD) into a program to turn its flushes to
 * stable storage into no-ops: fsync, fdatasync and syncfs return 0 at once
 * and flush nothing. For measuring what the flushes cost, never for a run
 * whose files must last. */
#define _GNU_SOURCE
#include <unistd.h>

int fsync(int aFd) {
  (void)aFd;
  return 0;
}

int fdatasync(int aFd) {
  (void)aFd;
  return 0;
}

int syncfs(int aFd) {
  (void)aFd;
  return 0;
}
