#include "archive/near_miss.h"

#include <algorithm>

#include "archive/command_help.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Words longer than this are nobody's near miss, and are not compared: the
// cost of a comparison stays bounded whatever the arguments.
constexpr size_t kLongestWord = 64;

// The nearest command name to aWord.
std::string _T_command(const std::string& aWord) {
  std::vector<std::string> names;
  for (const command_help& command : CommandHelp__Table()) {
    names.push_back(command.name_);
  }
  return NearMiss__Nearest(aWord, names);
}

// What the argument aArg of the command aCommand probably meant.
std::string _T_argument(const command_help& aCommand, const std::string& aArg,
                        const command_options_t& aOptions) {
  const size_t equal = aArg.find('=');
  if (equal != std::string::npos) {
    const std::string name = aArg.substr(0, equal);
    if (aOptions.count(name) != 0) return "";
    std::vector<std::string> names;
    for (const auto& option : aOptions) names.push_back(option.first);
    const std::string nearest = NearMiss__Nearest(name, names);
    return nearest.empty() ? "" : nearest + "=";
  }
  if (aCommand.name_ == "help") return _T_command(aArg);
  for (const auto& [name, values] : aOptions) {
    if (std::find(values.begin(), values.end(), aArg) != values.end()) {
      return name + "=" + aArg;
    }
  }
  return "";
}

}  // namespace

size_t NearMiss__Distance(const std::string& aFrom, const std::string& aTo) {
  // The optimal string alignment distance, over three rows of the table.
  const size_t width = aTo.size() + 1;
  std::vector<size_t> before(width), last(width), row(width);
  for (size_t j = 0; j < width; ++j) last[j] = j;
  for (size_t i = 1; i <= aFrom.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j < width; ++j) {
      const size_t cost = aFrom[i - 1] == aTo[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && aFrom[i - 1] == aTo[j - 2] &&
          aFrom[i - 2] == aTo[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    before.swap(last);
    last.swap(row);
  }
  return last[aTo.size()];
}

std::string NearMiss__Nearest(const std::string& aWord,
                              const std::vector<std::string>& aNames) {
  if (aWord.size() > kLongestWord) return "";
  // Short words allow fewer edits: "lane" is not a near miss of "last".
  std::string nearest;
  size_t best = std::min<size_t>(
      {3, aWord.size(), std::max<size_t>(2, aWord.size() / 3 + 1)});
  for (const std::string& name : aNames) {
    if (name == aWord) return "";
    const size_t distance = NearMiss__Distance(aWord, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::string NearMiss__Suggest(const std::vector<std::string>& aArgs) {
  if (aArgs.empty()) return "";
  const command_help* command = CommandHelp__Find(aArgs[0]);
  if (command == nullptr) return _T_command(aArgs[0]);
  const command_options_t options = CommandHelp__Options(*command);
  for (size_t i = 1; i < aArgs.size(); ++i) {
    const std::string meant = _T_argument(*command, aArgs[i], options);
    if (!meant.empty()) return meant;
  }
  return "";
}

}  // namespace Ostrel::Support::Orvim::Archive
