// Temporary directories and small file helpers for tests.
#ifndef ORVIM_TESTS_SUPPORT_TEMP_DIR_H_
#define ORVIM_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <vector>

namespace orvim_test {

// A fresh directory under $TMPDIR (or /tmp), removed with its whole content
// when the object goes away.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  // The directory's absolute path, without a trailing slash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Returns the whole content of the file at aPath ("" when it cannot be read).
std::string ReadFile(const std::string& aPath);

// Writes aData to the file at aPath, replacing it; true on success.
bool WriteFile(const std::string& aPath, const std::string& aData);

// True when something (a link included) is at aPath.
bool Exists(const std::string& aPath);

// Returns the names in the directory aPath, sorted; empty when it cannot be
// read.
std::vector<std::string> ListDirectory(const std::string& aPath);

// Returns the lines of aText, without their line feeds.
std::vector<std::string> SplitLines(const std::string& aText);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_TEMP_DIR_H_
