#pragma once

#include <QString>

// When the settings file holds no port yet, stores a port number no real
// port uses, maps it to the link, and stores speed 9600. Returns a line that
// tells what was done.
QString storeAsPortIfNone(const QString &settingsFile, const QString &link);
