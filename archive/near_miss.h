// What a refused request probably meant: a command or an option name a
// letter or two away from one that exists, or a bare word that is a value
// of one of the command's options. The names come from the command table
// (command_help.h).
#ifndef ORVIM_ARCHIVE_NEAR_MISS_H_
#define ORVIM_ARCHIVE_NEAR_MISS_H_

#include <string>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn aFrom into aTo.
size_t NearMiss__Distance(const std::string& aFrom, const std::string& aTo);

// The first of aNames nearest to aWord, when it is at most 2 edits away, at
// most one for every three characters of aWord (but one edit always
// counts), and fewer edits than aWord has characters; empty otherwise, and
// when aWord is one of aNames.
std::string NearMiss__Nearest(const std::string& aWord,
                              const std::vector<std::string>& aNames);

// What the request aArgs (the command's name first, then its arguments)
// probably meant, for the first of its words that suggests something: a
// command for an unknown one ("events"), also after "help"; an option name
// for an unknown one ("lane="); "name=word" for a bare word that is a value
// of the command's option name ("format=json"). Empty when nothing does.
std::string NearMiss__Suggest(const std::vector<std::string>& aArgs);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_NEAR_MISS_H_
