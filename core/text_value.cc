// Value decoding of the text module: name, delimiter, value.
#include <utility>

#include "core/errors.h"
#include "core/text.h"
#include "log/log.h"

namespace Ostrel::Support {

namespace {

const std::string kBlanks = "\t ";

}  // namespace

void TextDecodeParamValue(const std::string& aText, std::string& aParam,
                          std::string& aValue, char aDelim) {
  const std::string::size_type delimPos = aText.find(aDelim);
  if (delimPos == std::string::npos) {
    aParam = aText;
    aValue.clear();
    return;
  }
  // TextTrimR with a position before the first character would stand for
  // the whole text: a delimiter at the start means an empty name. Both parts
  // are taken before either output is written, so aText may be one of them.
  std::string param =
      delimPos == 0 ? std::string() : TextTrimR(aText, kBlanks, delimPos - 1);
  std::string value = TextTrimL(aText, kBlanks, delimPos + 1);
  aParam = std::move(param);
  aValue = std::move(value);
}

std::string TextDecodeValue(const std::string& aText, char aDelim) {
  const std::string::size_type delimPos = aText.find(aDelim);
  if (delimPos == std::string::npos) {
    LOG_WRITE(LOG_ERROR, "fail: find (text:<%s>, delim:<%c>)", aText.c_str(),
              aDelim);
    throw params_error();
  }
  std::string value = TextTrimL(aText, kBlanks, delimPos + 1);
  if (value.empty()) {
    LOG_WRITE(LOG_ERROR, "fail: value absent (text:<%s>, delim:<%c>)",
              aText.c_str(), aDelim);
    throw params_error();
  }
  return value;
}

}  // namespace Ostrel::Support
