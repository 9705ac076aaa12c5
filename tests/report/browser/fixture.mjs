// The events of the scenario that the checks look at, found in the scenario
// file itself so that it stays their one source: the events whose plates
// hold markup, and those whose overview picture is given as bytes that are
// no JPEG.
import fs from 'node:fs';

// The directory of an event in the archive: "<seconds>_<event id>".
function eventDir(event) {
  return `${Math.floor(Date.parse(event.timestamp) / 1000)}_${event.event_id}`;
}

// Returns {hostile: [{dir, plate}], undecodable: [dir]} for the scenario
// file `file`.
export function readFixture(file) {
  const scenario = JSON.parse(fs.readFileSync(file, 'utf8'));
  const hostile = [];
  const undecodable = [];
  for (const {event, images} of scenario.events) {
    if (/[<>&"']/.test(event.vrp)) {
      hostile.push({dir: eventDir(event), plate: event.vrp});
    }
    const items = images?.items ?? [];
    if (items.some((item) => item.type === 'OVERVIEW' && 'data' in item)) {
      undecodable.push(eventDir(event));
    }
  }
  return {hostile, undecodable};
}
