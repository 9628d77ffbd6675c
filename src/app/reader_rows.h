#pragma once

#include <QString>

struct sqlite3;

namespace quillion::app {

// What was carried from a damaged content file into a fresh one.
struct CarriedRows {
    int bookmarks = 0;
    int notes = 0;
    int marks = 0;
    bool readable = true; // false when the damaged file could not be opened at all
};

// Copies every bookmark, note and mark that can still be read from the
// damaged file at fromPath into db (inside the caller's transaction), keeping
// their ids, and puts the marks back into the fresh topic texts. Reads around
// a bad page: forwards until it fails, then backwards from the end.
CarriedRows carryOverReaderRows(sqlite3 *db, const QString &fromPath);

// "Kept from it: 2 bookmarks, 1 note and 3 marks." and the like.
QString carriedRowsNotice(const CarriedRows &rows);

} // namespace quillion::app
