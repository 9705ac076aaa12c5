#include "src/kelto/station_channel.h"

#include "src/kelto/channel_settings.h"
#include "src/kelto/library_log.h"

namespace Ostrel::Support::Orvim::Wim {

std::shared_ptr<grpc::Channel> StationChannel__Create(const char* aTarget) {
  // Six full-resolution images of one event easily exceed the library's
  // default limit of 4 MiB per response: accept any size.
  return StationChannel__CreateBounded(aTarget, -1);
}

std::shared_ptr<grpc::Channel> StationChannel__CreateBounded(
    const char* aTarget, int aMaxResponseBytes) {
  RouteLibraryLogs();
  grpc::ChannelArguments arguments;
  arguments.SetMaxReceiveMessageSize(aMaxResponseBytes);
  const std::shared_ptr<grpc::ChannelCredentials> credentials =
      Channel__Credentials(arguments);
  return grpc::CreateCustomChannel(aTarget, credentials, arguments);
}

}  // namespace Ostrel::Support::Orvim::Wim
