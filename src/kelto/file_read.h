// Reading a regular file of a directory open as a descriptor, once, in
// blocks, never through a link and never waiting on a FIFO, with a bound on
// its size, so that a file the program did not write (an archive's records,
// manifests, state) cannot make it hang or read without end. Thread-safe:
// nothing is kept between calls.
#ifndef ORVIM_SRC_KELTO_FILE_READ_H_
#define ORVIM_SRC_KELTO_FILE_READ_H_

#include <cstddef>
#include <functional>
#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Reads the regular file aName of the directory aDirFd, handing every block
// read to aConsume. A file over aMaxSize bytes is refused with EFBIG, one
// that is not a regular file with EINVAL. Returns false, with errno set and
// nothing logged, when the file cannot be opened or read.
bool FileRead__Blocks(int aDirFd, const std::string& aName, size_t aMaxSize,
                      const std::function<void(const char*, size_t)>& aConsume);

// Reads the file aName of aDirFd whole into *aText, as FileRead__Blocks
// reads it; *aText is unchanged when it returns false.
bool FileRead__Whole(int aDirFd, const std::string& aName, size_t aMaxSize,
                     std::string* aText);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_FILE_READ_H_
