// Work on the events of a page spread over the machine's cores: the
// thumbnails and the sheets of different events share nothing but the
// report's folders, where every file is published whole.
#ifndef ORVIM_ARCHIVE_REPORT_REPORT_PARALLEL_H_
#define ORVIM_ARCHIVE_REPORT_REPORT_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace Ostrel::Support::Orvim::Archive {

// Calls aWork(i) for every i in [0, aCount), on twice as many threads as
// the machine has cores (at most 8), and returns when every call has. When a
// call throws, no further call starts and the first exception is thrown
// here once the others have returned. Lets the process have as many heaps
// as threads from then on.
void ReportParallel__Each(size_t aCount,
                          const std::function<void(size_t)>& aWork);

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_REPORT_REPORT_PARALLEL_H_
