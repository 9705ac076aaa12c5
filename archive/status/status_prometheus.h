// The status report in Prometheus' text exposition format (version 0.0.4),
// as node_exporter's textfile collector reads it from a ".prom" file.
#ifndef ORVIM_ARCHIVE_STATUS_STATUS_PROMETHEUS_H_
#define ORVIM_ARCHIVE_STATUS_STATUS_PROMETHEUS_H_

#include <string>

#include "archive/status/status.pb.h"

namespace Ostrel::Support::Orvim::Archive {

// Returns the metrics of aReport, whose health is judged: every one a
// gauge named "orvim_archive_...", with its HELP and TYPE lines before its
// samples, and every sample labelled root="<root>", so that the files of
// several roots can lie side by side. A time is in seconds since the Unix
// epoch, 0 when there is none; orvim_archive_station_info (the station's
// uuid and name as labels, value 1) is left out while the root is bound to
// no station, orvim_archive_events and orvim_archive_image_bytes when the
// catalog is unreadable. Label values are escaped as the format requires
// (backslash, double quote, line feed), and bytes that are not UTF-8 are
// written as U+FFFD, so that no text of the station can break a line or
// the file.
std::string StatusPrometheus__Write(
    const orvim::archive::StatusReport& aReport);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_STATUS_STATUS_PROMETHEUS_H_
