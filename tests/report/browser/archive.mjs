// What the archive itself says, for the pages to be held against: the
// answers of `orvim-archive events` and `stats` from its catalog, and the
// manifests of its event directories.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {parseCsv} from './csv.mjs';

// Returns the first and the last second of the UTC day `day` (YYYY-MM-DD).
export function dayBounds(day) {
  const first = Date.parse(`${day}T00:00:00Z`) / 1000;
  return [first, first + 86399];
}

// Returns the UTC day (YYYY-MM-DD) of the catalog row `row`, from its
// seconds.
export function dayOf(row) {
  return new Date(Number(row.seconds) * 1000).toISOString().slice(0, 10);
}

export class Archive {
  // `bin`: the directory of orvim-archive; `root`: the archive's ROOT_DIR.
  constructor(bin, root) {
    this.program = path.join(bin, 'orvim-archive');
    this.root = root;
  }

  // Returns the rows of `orvim-archive stats <from> <to> by=<by>
  // format=csv`, with any further arguments (filters) given.
  stats(from, to, by, ...filters) {
    return this.query('stats', from, to, `by=${by}`, ...filters);
  }

  // Returns the rows of `orvim-archive events <from> <to> format=csv`: every
  // event of the window, oldest first.
  events(from, to) {
    return this.query('events', from, to);
  }

  // Returns the files that event directory `dir`'s manifest (.sha256)
  // lists, as a map of each name to its digest.
  manifest(dir) {
    const text = fs.readFileSync(path.join(this.root, dir, '.sha256'), 'utf8');
    return new Map(text.split('\n').filter((line) => line !== '')
        .map((line) => [line.slice(66), line.slice(0, 64)]));
  }

  query(command, from, to, ...options) {
    const text = execFileSync(
        this.program,
        [command, String(from), String(to), ...options, 'format=csv'],
        {env: {...process.env, ROOT_DIR: this.root}, encoding: 'utf8'});
    return parseCsv(text);
  }
}
