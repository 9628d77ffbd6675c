-- Content database layout. Shared by the seed generators and the test fixtures.
CREATE TABLE xenon_data (
  id     INTEGER PRIMARY KEY,
  parent INTEGER,
  title  TEXT,
  body   TEXT
);
CREATE INDEX xenon_data_parent ON xenon_data(parent);

CREATE TABLE xenon_reference (
  id    INTEGER PRIMARY KEY,
  title TEXT,
  body  TEXT NOT NULL
);

CREATE TABLE xenon_index (
  id      INTEGER PRIMARY KEY,
  data_id INTEGER NOT NULL,
  title   TEXT
);
CREATE INDEX xenon_index_title ON xenon_index(title);

CREATE TABLE xenon_bookmark (
  id      INTEGER PRIMARY KEY,
  data_id INTEGER NOT NULL,
  created TEXT
);

CREATE TABLE xenon_note (
  id      INTEGER PRIMARY KEY,
  text    TEXT NOT NULL,
  date    INTEGER NOT NULL,
  data_id INTEGER NOT NULL
);

CREATE TABLE xenon_annotation2 (
  id      INTEGER PRIMARY KEY,
  text    TEXT NOT NULL,
  type    TEXT NOT NULL,
  data_id INTEGER NOT NULL,
  created INTEGER
);

CREATE TABLE xenon_config (
  key TEXT PRIMARY KEY,
  val TEXT
);
