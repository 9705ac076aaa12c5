-- The catalog of an orvim-archive root: "catalog.sqlite" at the root, an
-- index of the archive's complete events made from their "record.json"
-- files. The tree is what the archive keeps; deleting the catalog loses
-- nothing, and "orvim-archive catalog" makes it again.
--
-- Schema version 1 (PRAGMA user_version). The database is in WAL mode, so
-- that readers never block the one writer (a sync, or a rebuild) and the
-- writer never blocks them.
--
-- Conventions:
--   * An integer field of the station's protocol is an INTEGER column; an
--     optional field that the station did not set is NULL.
--   * event_id is a 64-bit unsigned number in the protocol; SQLite keeps
--     signed 64-bit integers, so an id above 9223372036854775807 is stored
--     as that number less 2^64 (negative). orvim-archive's own output gives
--     the unsigned number back.
--   * A time is stored three ways: whole seconds since the Unix epoch,
--     nanoseconds within that second, and RFC 3339 text in UTC with 0, 3, 6
--     or 9 digits of fraction ("2024-05-01T10:00:00.250Z"). All three are
--     NULL when the station sent no time.
--   * A list of texts (violations, errors) is a JSON array of strings.

-- What the station said of itself (GetInfo) at the last sync: one row.
CREATE TABLE station (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  uuid TEXT NOT NULL,
  vendor TEXT NOT NULL,
  version TEXT NOT NULL,
  name TEXT NOT NULL,
  road TEXT NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  -- JSON array of objects with "index", "name", "description" and
  -- "direction", in the station's order.
  lanes TEXT NOT NULL,
  -- When the sync asked, RFC 3339; in a catalog made again from the tree,
  -- the start of the last sync that state.json records.
  asked_at TEXT NOT NULL
);

-- One row per complete event: the event's record, field by field.
CREATE TABLE events (
  -- Never given twice, so that images rows left by a deletion made without
  -- foreign keys never join a later event.
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  -- The event directory's name under the root, "<seconds>_<event_id>".
  dir TEXT NOT NULL UNIQUE,
  -- The event (VehicleEvent), in the order of the protocol's fields.
  event_id INTEGER NOT NULL,
  seconds INTEGER,
  nanos INTEGER,
  time TEXT,
  speed INTEGER NOT NULL,
  acceleration INTEGER,
  vrp TEXT NOT NULL,
  vrp_back TEXT NOT NULL,
  vrp_confidence INTEGER,
  axles INTEGER NOT NULL,
  layout TEXT,
  vehicle_class INTEGER NOT NULL,
  gvw INTEGER NOT NULL,
  height INTEGER NOT NULL,
  width INTEGER NOT NULL,
  length INTEGER NOT NULL,
  lane TEXT NOT NULL,
  violations TEXT NOT NULL,
  errors TEXT NOT NULL,
  duration INTEGER NOT NULL,
  road_temperature INTEGER NOT NULL,
  vrp_distance INTEGER,
  vrp_back_confidence INTEGER,
  vrp_back_distance INTEGER,
  -- What the image call answered besides the pictures (images table).
  image_event_id INTEGER NOT NULL,
  image_vrp TEXT NOT NULL,
  image_seconds INTEGER,
  image_nanos INTEGER,
  image_time TEXT,
  -- The pictures: how many, and their bytes in all.
  image_count INTEGER NOT NULL,
  image_bytes INTEGER NOT NULL,
  -- When the event became complete: the time of its ".sha256", RFC 3339.
  completed_at TEXT NOT NULL
);
CREATE INDEX events_time ON events (seconds, nanos);
CREATE INDEX events_lane_time ON events (lane, seconds, nanos);
CREATE INDEX events_vrp ON events (vrp);
CREATE INDEX events_gvw ON events (gvw);

-- One row per picture of an event, in the order of the image call's answer.
CREATE TABLE images (
  event INTEGER NOT NULL REFERENCES events (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  -- The picture's kind by name ("OVERVIEW" ... "FULLB"), or its number as
  -- text for a kind the protocol does not name; type is the number.
  kind TEXT NOT NULL,
  type INTEGER NOT NULL,
  id TEXT NOT NULL,
  -- Its file in the event directory, its size, and its SHA-256 digest in
  -- lower-case hexadecimal as ".sha256" lists it.
  file TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  seconds INTEGER,
  nanos INTEGER,
  time TEXT,
  PRIMARY KEY (event, position)
) WITHOUT ROWID;
