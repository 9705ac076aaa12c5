// Files that appear whole or not at all.
//
// A file is written under a temporary name in the directory of its final
// name, and renamed to the final name only once all its bytes are written
// and it is closed without error. A reader of the directory therefore sees
// under the final name either the file of an earlier run or the whole new
// one, never a part; the final name is never opened for writing, so a link
// planted there is replaced, not followed. Temporary names begin with ".",
// which no final name of the export does.
//
// Durability across a power loss is not promised: nothing is synced to the
// disk.
#ifndef ORVIM_SRC_KELTO_WHOLE_FILE_H_
#define ORVIM_SRC_KELTO_WHOLE_FILE_H_

#include <cstddef>

namespace Ostrel::Support::Orvim::Wim {

// Writes the aFileSize bytes at aFileData as the file aFilePath, replacing
// a file of that name in one step. On failure logs at level 1, naming
// aFilePath, removes the temporary file and throws internal_error: "fail:
// fopen <%s> (%s)", "fail: fwrite <%s> (expected-size:%zu,
// actual-size:%zu)", "fail: fclose <%s> (%s)" or "fail: rename <%s> (%s)".
// Logs "done: <%s>" at level 4 when the file is in place.
void WholeFile__Write(const char* aFilePath, const void* aFileData,
                      size_t aFileSize);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_WHOLE_FILE_H_
