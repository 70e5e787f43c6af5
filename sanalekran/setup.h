#pragma once

#include <QString>

#include "settings/settingsfile.h"

struct StoreResult {
    enum Outcome { Stored, Kept, Failed };
    Outcome outcome;
    QString message;                 // a line that tells what was done, or why not
    int port = 0;                    // the number stored, when Stored
    ayarmodul::FileRead before = {}; // the file as it was found
    ayarmodul::FileRead after = {};  // and as the store left it
};

// When the settings file holds no port yet, stores a port number no real
// port uses, maps it to the link, and stores speed 9600. A link path that
// would not read back as written (a character outside Windows-1254, longer
// than a value may be) is refused, not stored mangled.
StoreResult storeAsPortIfNone(const QString &settingsFile, const QString &link);

// Takes back what storeAsPortIfNone stored, when the display ends: the file
// as it was found when nobody changed it since; otherwise the stored port and
// its mapping only while they still point at the link (a port the operator
// saved in the meantime stays). Returns what was done, or the empty text.
QString takeBackPort(const QString &settingsFile, const QString &link, const StoreResult &stored);

// Where the link to the display goes unless --link says otherwise: beside the
// program for a portable copy; for an installed one in the user's runtime
// folder ($XDG_RUNTIME_DIR), else in the settings folder.
QString defaultLink();
