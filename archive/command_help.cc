/*
 * Keeps the command table and answers from it, either as text for people or as option names and
 * values for code. The table is put together once from shared usage fragments, and the lookup, the
 * usage text and the options all walk that one copy. A usage line is therefore both prose and
 * data: CommandHelp__Options scans the same strings that CommandHelp__Usage prints, so a change to
 * their spelling or punctuation also changes the options a command is known to have.
 */
#include "archive/command_help.h"

#include <algorithm>
#include <cctype>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Options common to the three usage lines of sync. Like the fragments below, it opens with a
// space, so that it can be appended straight to a command's words.
const char kRun[] =
    " [page=N] [parallel=N] [deadline=SECONDS] [refresh=1] [rebind=1]"
    " [retention=DAYS] [report=1] [progress=0]";
// The nested brackets say that distance= goes only with plate=. Used in the two forms of sync that
// name a window.
const char kWindowed[] = " [lane=NAME]... [plate=TEXT [distance=N]]";
// Shared by events and stats, so that a filter added here appears in the usage and the options of
// both.
const char kFilters[] =
    " [lane=NAME]... [plate=TEXT] [class=N]... [min-gvw=N] [max-gvw=N]"
    " [min-speed=N] [violations=1] [violation=NAME]... [tz=NAME]";
// For the commands whose window may be left out; sync spells out its own forms instead.
const char kWindow[] = " [<min-ts> <max-ts> | last=SECONDS]";
const char kFormat[] = " [format=csv|jsonl|table]";

// What a window is, for every command that takes one.
const char kWindowAbout[] =
    "A bound is seconds since the Unix epoch, a date (2026-12-17: as the\n"
    "end, its whole day) or a date and time (2026-12-17T08:00, with :SS, Z\n"
    "or an offset such as +01:00 if need be; UTC without one). last= takes\n"
    "seconds (90) or a duration (15m, 1h, 7d), up to now.\n";

// The time zone of the questions.
const char kZoneAbout[] =
    "tz= names the time zone (Europe/Prague) that reads a time without an\n"
    "offset and cuts stats' hours and days, ORVIM_ARCHIVE_TZ for a service;\n"
    "UTC when neither is given.\n";

// The order of the entries is the order of the usage text. Usage lines must hold no line feed,
// since the functions that print them add one, while each about text must end with its own.
std::vector<command_help> _T_table() {
  const std::string run = kRun;
  const std::string windowed = std::string(kWindowed) + kRun;
  const std::string filters = kFilters;
  return {
      {"sync",
       {"sync [overlap=SECONDS]" + run, "sync <min-ts> <max-ts>" + windowed,
        "sync last=SECONDS" + windowed},
       std::string(
           "Exports the station's events into ROOT_DIR from RPC_TARGET and\n"
           "adds them to the catalog. Without a window it catches up from the\n"
           "archive's coverage, overlap= seconds back (3600). lane= and\n"
           "plate= (distance= how far it may differ) narrow a window; page=\n"
           "events per call (500), parallel= image calls at once (4),\n"
           "deadline= seconds per call (60), refresh=1 fetches complete\n"
           "events again, rebind=1 binds the root to the station that\n"
           "answers, retention= prunes events older than so many days first,\n"
           "report=1 brings the report up to date after.\n") +
           kWindowAbout},
      {"verify",
       {"verify [progress=0]"},
       "Checks every event directory against its manifest, and the catalog\n"
       "against the tree, without a station.\n"},
      {"repair",
       {"repair [progress=0]"},
       "Fetches again from the station what verify finds damaged or\n"
       "missing.\n"},
      {"events",
       {"events" + std::string(kWindow) + filters +
        " [order=time|gvw] [limit=N]" + kFormat},
       std::string(
           "Writes the catalog's events of the window, the whole archive\n"
           "without one, that pass every filter: lane= and class= (each\n"
           "repeatable), plate= (* for any run of characters), min-gvw=,\n"
           "max-gvw= and min-speed=, violations=1 (with a violation),\n"
           "violation= (repeatable: with a violation of that kind).\n"
           "order=time (oldest first) or gvw (heaviest first), limit= at most\n"
           "so many, format= csv, jsonl or table (the default on a "
           "terminal).\n") +
           kWindowAbout + kZoneAbout},
      {"stats",
       {"stats" + std::string(kWindow) + filters +
        " by=hour|day|lane|class[,...]" + kFormat},
       std::string(
           "Writes counts, speeds, weights and the share of violations of the\n"
           "catalog's events per group: by= one or two of hour, day, lane and\n"
           "class (by=day,lane). The window and filters are those of "
           "events.\n") +
           kWindowAbout + kZoneAbout},
      {"catalog",
       {"catalog [progress=0]"},
       "Makes the catalog again from the event directories.\n"},
      {"status",
       {"status [format=text|json|prometheus] [max-age=SECONDS]"},
       "Tells how the archive and its runs stand, without a station; ends 0\n"
       "when all is well. max-age= is how old the last success may be.\n"},
      {"prune",
       {"prune older-than=DAYS [progress=0]"},
       "Removes the events older than so many days, 1 to 36500.\n"},
      {"report",
       {"report" + std::string(kWindow) + " [max-gvw=N|none] [progress=0]"},
       std::string(
           "Writes the archive as static web pages into ROOT_DIR/report, the\n"
           "events of the window or the whole archive. max-gvw= lists the\n"
           "events heavier than so many kg among the violations, kept for\n"
           "the next runs until another is given; none drops it.\n") +
           kWindowAbout},
      {"acknowledge",
       {"acknowledge <dir> reason=TEXT"},
       "Records that the station will never deliver the failing event <dir>,\n"
       "and why, so that status stops counting it.\n"},
      {"help",
       {"help [<command>]"},
       "Prints the help of orvim-archive, or of one command, and ends 0.\n"},
  };
}

}  // namespace

// Built at the first call and kept until the program ends, so references and pointers into it,
// such as those CommandHelp__Find returns, stay valid and are not the caller's to free.
const std::vector<command_help>& CommandHelp__Table() {
  static const std::vector<command_help> table = _T_table();
  return table;
}

const command_help* CommandHelp__Find(const std::string& aName) {
  for (const command_help& command : CommandHelp__Table()) {
    if (command.name_ == aName) return &command;
  }
  return nullptr;
}

std::string CommandHelp__Usage() {
  std::string usage;
  for (const command_help& command : CommandHelp__Table()) {
    for (const std::string& line : command.usage_) {
      usage += "orvim-archive " + line + "\n";
    }
  }
  return usage;
}

std::string CommandHelp__Overview() {
  return "orvim-archive keeps a resumable, verifiable archive of a "
         "weigh-in-motion\nstation's events in ROOT_DIR, with a catalog, a "
         "status and a report.\n\n" +
         CommandHelp__Usage() +
         "\n\"orvim-archive help <command>\" tells more of a command; "
         "orvim-archive(1)\nand the archive guide tell all.\n";
}

// Adds nothing after about_, which already ends its last line.
std::string CommandHelp__Text(const command_help& aCommand) {
  std::string text;
  for (const std::string& line : aCommand.usage_) {
    text += "orvim-archive " + line + "\n";
  }
  return text + "\n" + aCommand.about_;
}

// Finds each "=" and reads the name to its left and the values to its right. In "sync
// [overlap=SECONDS]" the "=" is at 13: the name runs back to 6, just after the bracket, and the
// value is the 7 characters from 14 up to the closing bracket.
command_options_t CommandHelp__Options(const command_help& aCommand) {
  command_options_t options;
  for (const std::string& line : aCommand.usage_) {
    for (size_t equal = line.find('='); equal != std::string::npos;
         equal = line.find('=', equal + 1)) {
      // Walks back over lower-case letters and hyphens, so that "max-gvw" is taken whole and the
      // bracket or space before a name is left out. The cast is needed because islower is
      // undefined for a negative char.
      size_t start = equal;
      while (start > 0 &&
             (std::islower(static_cast<unsigned char>(line[start - 1])) != 0 ||
              line[start - 1] == '-')) {
        --start;
      }
      // An opening bracket ends a value too: "by=hour|day|lane|class[,...]" stops after class.
      // With nothing after the value, as in "reason=TEXT", end is npos, and substr cuts the
      // oversized length to the rest of the line.
      const size_t end = line.find_first_of(" []", equal);
      const std::string name = line.substr(start, equal - start);
      // Creates the entry even if no value follows, so that "page=N" still makes page a known
      // option, with an empty list.
      std::vector<std::string>& values = options[name];
      const std::string spelled = line.substr(equal + 1, end - equal - 1);
      size_t from = 0;
      for (;;) {
        // On the last value bar is npos, which again makes substr take all that is left.
        const size_t bar = spelled.find('|', from);
        const std::string value = spelled.substr(from, bar - from);
        // Capitals and digits mark a placeholder or a number rather than a word to spell:
        // "max-gvw=N|none" gives only none, and "refresh=1" gives nothing.
        bool word = !value.empty();
        for (const char c : value) {
          word = word && std::islower(static_cast<unsigned char>(c)) != 0;
        }
        // An option may stand in several usage lines of a command, which share one entry; a value
        // already listed is not added twice.
        if (word &&
            std::find(values.begin(), values.end(), value) == values.end()) {
          values.push_back(value);
        }
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
    }
  }
  return options;
}

}  // namespace Ostrel::Support::Orvim::Archive
