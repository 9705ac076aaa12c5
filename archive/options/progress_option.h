// "progress=0|1", which every long command takes: whether it draws its
// progress line on a terminal (archive/progress/progress.h).
#ifndef ORVIM_ARCHIVE_OPTIONS_PROGRESS_OPTION_H_
#define ORVIM_ARCHIVE_OPTIONS_PROGRESS_OPTION_H_

#include <string>

#include "archive/options/command_args.h"

namespace Ostrel::Support::Orvim::Archive {

// The name of the option, for the known options of a command.
extern const char kProgressOption[];

// Sets *aShown to whether aArgs, read with kProgressOption known, ask for
// the progress line: yes unless progress=0. False with "bad value of
// progress" when the value is neither 0 nor 1.
bool ProgressOption__Read(const command_args& aArgs, bool* aShown,
                          std::string* aProblem);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_OPTIONS_PROGRESS_OPTION_H_
