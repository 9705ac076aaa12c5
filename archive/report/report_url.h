// Names made fit for a link: station text and file names become parts of
// relative URLs only through here.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_URL_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_URL_H_

#include <string>

namespace Ostrel::Support::Orvim::Archive {

// aName as one segment of a URL's path: every byte but the unreserved
// ones (letters, digits, '-', '.', '_', '~') percent-encoded, so that it
// can hold no '/', '?', '#', ':' nor anything a browser would read as
// more than a name. The result still needs the HTML escaping of the
// attribute it is written into, which leaves it as it is.
std::string ReportUrl__Segment(const std::string& aName);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_URL_H_
