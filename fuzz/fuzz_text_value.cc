// TextDecodeParamValue and TextDecodeValue. Input: the first byte is the
// delimiter, the rest the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "fuzz/fuzz_check.h"

using Ostrel::params_error;
using Ostrel::Support::TextDecodeParamValue;
using Ostrel::Support::TextDecodeValue;

namespace {

const std::string kBlanks = "\t ";

bool OnlyBlanks(const std::string& aText) {
  return aText.find_first_not_of(kBlanks) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  const char delim = static_cast<char>(aData[0]);
  const std::string text(reinterpret_cast<const char*>(aData) + 1, aSize - 1);

  std::string param = "old name";
  std::string value = "old value";
  TextDecodeParamValue(text, param, value, delim);
  const std::string::size_type delimPos = text.find(delim);
  if (delimPos == std::string::npos) {
    FUZZ_CHECK(param == text && value.empty());
  } else {
    // text == param, blanks, delimiter, blanks, value; the name ends and
    // the value starts with something other than a blank.
    const std::string before = text.substr(0, delimPos);
    const std::string after = text.substr(delimPos + 1);
    FUZZ_CHECK(before.compare(0, param.size(), param) == 0);
    FUZZ_CHECK(OnlyBlanks(before.substr(param.size())));
    FUZZ_CHECK(param.empty() ||
               kBlanks.find(param.back()) == std::string::npos);
    FUZZ_CHECK(value.size() <= after.size());
    const std::string::size_type valueBegin = after.size() - value.size();
    FUZZ_CHECK(after.compare(valueBegin, value.size(), value) == 0);
    FUZZ_CHECK(OnlyBlanks(after.substr(0, valueBegin)));
    FUZZ_CHECK(value.empty() ||
               kBlanks.find(value.front()) == std::string::npos);
  }

  // TextDecodeValue gives the same value, and fails exactly when there is
  // no delimiter or no value.
  const bool fails = delimPos == std::string::npos || value.empty();
  try {
    const std::string decoded = TextDecodeValue(text, delim);
    FUZZ_CHECK(!fails && decoded == value);
  } catch (const params_error&) {
    FUZZ_CHECK(fails);
  }
  return 0;
}
