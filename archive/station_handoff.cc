// StationEntry__Run of orvim-archive: the process becomes
// orvim-archive-station, with the same arguments (the name it was started
// by included, which names the log), environment, standard streams and
// process id; that program's log lines, output and exit status are then the
// command's. The program is found at ORVIM_STATION_PROGRAM, relative to the
// folder of this program's own file (symbolic links resolved), as the build
// tree and every installation lay them out.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/station_entry.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

cli_response StationEntry__Run(const cli_request& aRequest) {
  std::error_code error;
  const std::filesystem::path self =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    LOG_WRITE(LOG_ERROR, "fail: readlink </proc/self/exe> (%s)",
              error.message().c_str());
    return cli_response::fail_internal(
        "stopped: orvim-archive-station cannot be found: see the log\n", "");
  }
  const std::string program =
      (self.parent_path() / ORVIM_STATION_PROGRAM).lexically_normal();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(aRequest.path_.c_str()));
  for (const std::string& arg : aRequest.args_) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  LOG_WRITE(LOG_ERROR, "fail: execv <%s> (%s)", program.c_str(),
            strerror(errno));
  return cli_response::fail_internal(
      "stopped: " + program + " cannot be run: see the log\n", "");
}

}  // namespace Ostrel::Support::Orvim::Archive
