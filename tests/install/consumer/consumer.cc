// Uses the installed support library: text, file system, command line and
// logging. Prints what it found and exits 0 when all of it worked.
#include <cli/cli.h>
#include <core/errors.h>
#include <core/fsutils.h>
#include <core/text.h>
#include <log/log.h>
#include <log/log_guard.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace Ostrel::Support;
  const cli_request request = cli_request::create(argc, argv, nullptr);
  log_guard log(request.getLogName().c_str(), request.getLogLevel(), 0);
  LOG_WRITE(LOG_INFO, "consumer started with %zu arguments",
            request.args_.size());

  std::vector<std::string> segments;
  TextSplit("a=b==c", '=', segments);
  const std::string joined = TextJoin('+', segments);
  const std::string dir = argc > 1 ? argv[1] : "";
  const int made = dir.empty() ? -1 : fsutils_create_dir_r(0755, dir.c_str());
  bool declined = false;
  try {
    request.assert_min_args(5);
  } catch (const Ostrel::not_found_error&) {
    declined = true;
  }
  std::printf("%s %d %s\n", joined.c_str(), made, declined ? "yes" : "no");
  return joined == "a+b+c" && made == 0 && declined ? 0 : 1;
}
