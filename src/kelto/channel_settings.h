// How the program reaches the station: the channel's credentials, read from
// the environment. Plaintext unless RPC_TLS, RPC_TLS_CA_FILE,
// RPC_TLS_CERT_FILE, RPC_TLS_KEY_FILE or RPC_TLS_SERVER_NAME ask for TLS; a
// TLS setting never falls back to plaintext.
#ifndef ORVIM_SRC_KELTO_CHANNEL_SETTINGS_H_
#define ORVIM_SRC_KELTO_CHANNEL_SETTINGS_H_

#include <grpcpp/grpcpp.h>

#include <memory>

namespace Ostrel::Support::Orvim::Wim {

// Returns the credentials of the channel to the station and, when
// RPC_TLS_SERVER_NAME is set, adds the name that the station's certificate
// must carry to aArguments.
//
// Without any of the variables, or with RPC_TLS=0 alone: plaintext
// credentials, and nothing is logged. Otherwise TLS: the station's
// certificate is verified against RPC_TLS_CA_FILE or the system's roots, and
// RPC_TLS_CERT_FILE with RPC_TLS_KEY_FILE prove who the client is. Every file
// is read and checked here, before any call; only a regular file of at most
// 1 MiB is read, so a device, a FIFO or a huge file neither exhausts memory
// nor makes the run wait. Throws external_error, after a level 1 log line
// that names the variable and the reason, for a setting that cannot be
// used. The log names files but never shows their content.
std::shared_ptr<grpc::ChannelCredentials> Channel__Credentials(
    grpc::ChannelArguments& aArguments);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_CHANNEL_SETTINGS_H_
