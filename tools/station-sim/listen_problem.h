// Finds out, before the RPC library tries, whether an address can be
// listened on, so that a station that cannot start says why in the system's
// words, and the library, which is never asked, writes nothing about it.
// Thread-safe.
#ifndef ORVIM_TOOLS_STATION_SIM_LISTEN_PROBLEM_H_
#define ORVIM_TOOLS_STATION_SIM_LISTEN_PROBLEM_H_

#include <optional>
#include <string>

namespace station_sim {

// Tries to listen on aAddress as the RPC library will, with sockets of its
// own (SO_REUSEADDR, no SO_REUSEPORT) that it closes at once. aAddress is
// "host:port" or "[host]:port", the host a name or an IPv4 or IPv6 address
// and the port 0 for any. Returns why none of the host's addresses can be
// listened on: the resolver's text when the host cannot be resolved, else
// the system's text for the first address's failed call (e.g. "Address
// already in use"). Returns nullopt when one of them can be listened on
// (the IPv6 wildcard also when the IPv4 one can, as the library falls back
// to it), and for every other form of address ("unix:PATH",
// "unix-abstract:NAME", a bare host), which is left to the library.
std::optional<std::string> ListenProblem(const std::string& aAddress);

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_LISTEN_PROBLEM_H_
