// Number-plate transliteration: Cyrillic capitals to their Latin
// look-alikes.
#include <map>

#include "core/text_utf8.h"

namespace Ostrel::Support {

std::wstring TextTransPlate(const std::wstring& aSource) {
  // Built once, on the first call, under the thread-safe initialisation of
  // a function-local static; only read afterwards.
  static const std::map<wchar_t, wchar_t> _S_ucode_to_ascii_map = {
      {L'\u0410', L'A'}, {L'\u0412', L'B'}, {L'\u0421', L'C'},
      {L'\u0415', L'E'}, {L'\u041D', L'H'}, {L'\u0406', L'I'},
      {L'\u041A', L'K'}, {L'\u041C', L'M'}, {L'\u041E', L'O'},
      {L'\u0420', L'P'}, {L'\u0422', L'T'}, {L'\u0425', L'X'},
  };
  std::wstring result(aSource);
  for (wchar_t& c : result) {
    const auto found = _S_ucode_to_ascii_map.find(c);
    if (found != _S_ucode_to_ascii_map.end()) c = found->second;
  }
  return result;
}

}  // namespace Ostrel::Support
