#include "archive/status/status_health.h"

namespace Ostrel::Support::Orvim::Archive {

using orvim::archive::StatusReport;

void StatusHealth__Judge(StatusReport* aReport) {
  aReport->clear_problems();
  if (aReport->state() == StatusReport::UNREADABLE) {
    aReport->add_problems("state.json unreadable");
  } else if (!aReport->has_last_run()) {
    aReport->add_problems("no run recorded");
  } else if (!aReport->last_run().ok()) {
    aReport->add_problems("last run failed");
  }
  if (aReport->gaps_size() != 0) aReport->add_problems("coverage has gaps");
  if (aReport->catalog() == StatusReport::UNREADABLE) {
    aReport->add_problems("catalog unreadable");
  }
  aReport->set_healthy(aReport->problems().empty());
}

}  // namespace Ostrel::Support::Orvim::Archive
