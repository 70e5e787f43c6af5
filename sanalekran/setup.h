#pragma once

#include <QString>

struct StoreResult {
    enum Outcome { Stored, Kept, Failed };
    Outcome outcome;
    QString message; // a line that tells what was done, or why not
};

// When the settings file holds no port yet, stores a port number no real
// port uses, maps it to the link, and stores speed 9600. A link path that
// would not read back as written (a character outside Windows-1254, longer
// than a value may be) is refused, not stored mangled.
StoreResult storeAsPortIfNone(const QString &settingsFile, const QString &link);

// Where the link to the display goes unless --link says otherwise: beside the
// program for a portable copy; for an installed one in the user's runtime
// folder ($XDG_RUNTIME_DIR), else in the settings folder.
QString defaultLink();
