// What each command of orvim-archive takes and does, in one table: its
// usage lines, the few lines that "orvim-archive help <command>" adds, and
// so the options it knows, read from its usage lines. The usage text, the
// help and the near misses (near_miss.h) all come from it.
#ifndef ORVIM_ARCHIVE_COMMAND_HELP_H_
#define ORVIM_ARCHIVE_COMMAND_HELP_H_

#include <map>
#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

struct command_help {
  std::string name_;
  // Its usage lines, each without "orvim-archive " and without line feed.
  std::vector<std::string> usage_;
  // What it does and what its options mean, lines ended by a line feed.
  std::string about_;
};

// The option names and values of a command: each name that its usage
// lines write as "name=VALUE", with the values they spell out in lower-case
// words ("format=csv|jsonl|table" gives csv, jsonl and table; "page=N"
// none).
using command_options_t = std::map<std::string, std::vector<std::string>>;

// The commands, in the order of the usage text. The table never changes.
const std::vector<command_help>& CommandHelp__Table();

// The command named aName, byte for byte; nullptr when there is none.
const command_help* CommandHelp__Find(const std::string& aName);

// The usage text: every usage line of every command after
// "orvim-archive ", each ended by a line feed.
std::string CommandHelp__Usage();

// The help of "orvim-archive help": what the program is, the usage text
// and where to read more.
std::string CommandHelp__Overview();

// The help of aCommand: its usage lines, a blank line, then its about_.
std::string CommandHelp__Text(const command_help& aCommand);

// The options of aCommand, read from its usage lines.
command_options_t CommandHelp__Options(const command_help& aCommand);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_COMMAND_HELP_H_
