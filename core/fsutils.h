/* The file-system module: plain C functions that report by result codes
 * and never throw.
 *
 * Result codes: 0 done, -1 failure, -2 wrong argument or kind of file,
 * -4 out of memory, -9 access denied, -10 source missing, -11 too long.
 * Paths are NUL-terminated and at most 4095 bytes long.
 * All functions are reentrant: they keep no state between calls. */
#ifndef ORVIM_CORE_FSUTILS_H_
#define ORVIM_CORE_FSUTILS_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes sure that the absolute directory aPath exists, creating every
 * missing directory on the way with aMode (less the file-creation mask).
 * Returns 0 when the whole path is a directory on return, else -1 (with
 * errno describing the failed call, when there was one). A relative path,
 * the empty path or one longer than 4095 bytes gives -1 at once. The
 * caller's string is never written. */
int fsutils_create_dir_r(mode_t aMode, const char* aPath);

/* The worker of fsutils_create_dir_r, on the writable path aPath of length
 * aPathLen. It cuts the string at separators while it runs and puts every
 * cut back before it returns, on success and on failure alike. */
int fsutils_mkdir_r(mode_t aMode, char* aPath, size_t aPathLen);

#ifdef __cplusplus
}
#endif

#endif /* ORVIM_CORE_FSUTILS_H_ */
