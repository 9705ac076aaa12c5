/* The file-system module: plain C functions that report by result codes
 * and never throw.
 *
 * Result codes: 0 done, -1 failure, -2 wrong argument or kind of file,
 * -4 out of memory, -9 access denied, -10 source missing, -11 too long.
 * Paths are NUL-terminated and at most 4095 bytes long.
 * All functions are reentrant: they keep no state between calls. */
#ifndef ORVIM_CORE_FSUTILS_H_
#define ORVIM_CORE_FSUTILS_H_

#include <stdint.h>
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

/* Removes the file, symbolic link (never its target) or whole directory
 * tree at aTargetPath. Returns 0, -1 (a call failed; logged), -2 (null or
 * empty path) or -11 (a path over 4095 bytes, or an entry of the tree whose
 * path would be; logged). Not atomic: what was removed before a failure
 * stays removed. Writes no log line of its own for its argument. */
int fsutils_rm_r(const char* aTargetPath);

/* Removes everything inside the directory aTargetPath and keeps the
 * directory. Results as fsutils_rm_r; also logs its argument failures. */
int fsutils_clear_dir(const char* aTargetPath);

/* Copies the regular file aSourcePath to aTargetPath, replacing the content
 * of an existing regular file there, and gives the copy the source's whole
 * mode (whatever the file-creation mask). Returns 0, -1, -2 (null path, not
 * a regular file, or both name the same file), -4, -9, -10 (no source) or
 * -11. A failed copy leaves no file at aTargetPath. Logs nothing. */
int fsutils_cp(const char* aSourcePath, const char* aTargetPath);

/* The image loaders read a crop (left aTargetL, top aTargetT, aTargetW by
 * aTargetH pixels) of a raw, headerless aSourceW by aSourceH frame in
 * aSourcePath into aTargetData, packed with the crop's width as row length,
 * using one positioned read per row and nothing else. All six dimensions
 * must be even: an odd one is logged ("fail: precondition <...>") and gives
 * -1 with nothing read or stored. The crop must lie inside the frame and the
 * buffer must hold the crop; neither is checked. Returns 0 when every row
 * was read, else -1. A file that cannot be opened (or, for I420, examined)
 * leaves *aTargetSize untouched; otherwise the crop's byte size is stored
 * there, also on failure. */

/* I420: the Y plane, then the U and V planes of half width and height. The
 * file must be exactly aSourceW * aSourceH * 3 / 2 bytes long, else nothing
 * is read. The crop's size is aTargetW * aTargetH * 3 / 2. */
int fsutils_load_i420(void* aTargetData, size_t* aTargetSize,
                      const char* aSourcePath, uint16_t aSourceW,
                      uint16_t aSourceH, uint16_t aTargetL, uint16_t aTargetT,
                      uint16_t aTargetW, uint16_t aTargetH);

/* 8-bit grey: one plane. The file's size is not checked: a longer file is
 * accepted, a shorter one fails at its first short row. The crop's size is
 * aTargetW * aTargetH. */
int fsutils_load_mono8(void* aTargetData, size_t* aTargetSize,
                       const char* aSourcePath, uint16_t aSourceW,
                       uint16_t aSourceH, uint16_t aTargetL, uint16_t aTargetT,
                       uint16_t aTargetW, uint16_t aTargetH);

#ifdef __cplusplus
}
#endif

#endif /* ORVIM_CORE_FSUTILS_H_ */
