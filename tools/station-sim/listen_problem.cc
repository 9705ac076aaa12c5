#include "tools/station-sim/listen_problem.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace station_sim {

namespace {

struct host_port {
  std::string host_;
  std::string port_;
};

// aAddress split as "[host]:port" or "host:port"; nullopt for every other
// form, among them the library's own schemes, which look like a host and a
// port.
std::optional<host_port> _T_split(const std::string& aAddress) {
  host_port split;
  if (aAddress.compare(0, 1, "[") == 0) {
    const size_t close = aAddress.find("]:");
    if (close == std::string::npos) return std::nullopt;
    split = {aAddress.substr(1, close - 1), aAddress.substr(close + 2)};
  } else {
    const size_t colon = aAddress.find(':');
    if (colon == std::string::npos ||
        aAddress.find(':', colon + 1) != std::string::npos) {
      return std::nullopt;
    }
    split = {aAddress.substr(0, colon), aAddress.substr(colon + 1)};
    if (split.host_ == "unix" || split.host_ == "unix-abstract" ||
        split.host_ == "external") {
      return std::nullopt;
    }
  }
  if (split.host_.empty() || split.port_.empty()) return std::nullopt;
  return split;
}

// 0 when a stream socket can listen on aAddr, as the library's would; else
// the errno of the call that failed.
int _T_try_listen(const sockaddr* aAddr, socklen_t aLength) {
  const int fd = socket(aAddr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int on = 1;
  int error = 0;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, aAddr, aLength) != 0 || listen(fd, 1) != 0) {
    error = errno;
  }
  close(fd);
  return error;
}

// _T_try_listen for aFound; for the IPv6 wildcard that fails, the result of
// the IPv4 wildcard on the same port instead.
int _T_try_listen(const addrinfo& aFound) {
  const int error = _T_try_listen(aFound.ai_addr, aFound.ai_addrlen);
  if (error == 0 || aFound.ai_family != AF_INET6) return error;
  const sockaddr_in6& v6 =
      *reinterpret_cast<const sockaddr_in6*>(aFound.ai_addr);
  if (!IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr)) return error;
  sockaddr_in v4 = {};
  v4.sin_family = AF_INET;
  v4.sin_port = v6.sin6_port;
  v4.sin_addr.s_addr = htonl(INADDR_ANY);
  return _T_try_listen(reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
}

}  // namespace

std::optional<std::string> ListenProblem(const std::string& aAddress) {
  const std::optional<host_port> split = _T_split(aAddress);
  if (!split) return std::nullopt;
  // The hints of the library's own lookup of a listening address.
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int resolved =
      getaddrinfo(split->host_.c_str(), split->port_.c_str(), &hints, &found);
  if (resolved == EAI_SYSTEM) return std::string(std::strerror(errno));
  if (resolved != 0) return std::string(gai_strerror(resolved));
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found,
                                                             freeaddrinfo);
  int first_error = 0;
  for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
    const int error = _T_try_listen(*each);
    if (error == 0) return std::nullopt;
    if (first_error == 0) first_error = error;
  }
  if (first_error == 0) return std::nullopt;
  return std::string(std::strerror(first_error));
}

}  // namespace station_sim
