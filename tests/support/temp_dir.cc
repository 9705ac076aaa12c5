/*
 * Creates uniquely named directories that remove themselves, and reads, writes, lists and splits
 * small files. Apart from the temp_dir constructor, which throws, the helpers report failure
 * through their result: an empty string or list, or false.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvim_test {

temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/orvim-test-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  // Give back write and search rights that a test took away, so that
  // everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied,
           ignored);
       it != std::filesystem::recursive_directory_iterator();
       it.increment(ignored)) {
    // Changing permissions follows links, so links are skipped to leave their targets alone. The
    // rights are added before the iterator advances, which is when it enters the directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFile(const std::string& aPath, const std::string& aData) {
  std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
  out.write(aData.data(), static_cast<std::streamsize>(aData.size()));
  // Closing flushes the buffered data, so a write that fails only then still shows in the result.
  out.close();
  return static_cast<bool>(out);
}

bool Exists(const std::string& aPath) {
  struct stat st;
  // lstat looks at the link itself, so a dangling link counts too.
  return lstat(aPath.c_str(), &st) == 0;
}

std::vector<std::string> ListDirectory(const std::string& aPath) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(aPath, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SplitLines(const std::string& aText) {
  std::vector<std::string> lines;
  // An empty line is kept, but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b".
  std::istringstream in(aText);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace orvim_test
