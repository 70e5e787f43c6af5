#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "settingsfile.h"

#include <optional>
#include <vector>

// INI access with the contract of the Windows profile routines, so a file
// edited by hand reads the same on every system. Texts are bytes in the
// file's code page; the caller converts.
namespace ayarmodul::profile {

// A file saved as UTF-16 with a byte-order mark ("Unicode" in Notepad) is read
// as Windows reads it and stays UTF-16 when written.
//
// Places the value of section/key (or the default when the file, section or
// key is missing) into buffer, cut to size - 1 bytes and NUL-terminated, and
// returns the number of bytes placed. A size below 1 places nothing.
int getString(QByteArrayView section, QByteArrayView key, QByteArrayView fallback, char *buffer,
              int size, const QString &file);

// Creates file, section and key as needed or replaces the value of the first
// matching key; every other byte of the file stays as it was. The new file
// replaces the old one in a single rename. Returns whether the value reached
// the file. Names or values that would break the file's line structure are
// refused.
bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value,
                 const QString &file);

// One change of a group store: a value for section/key, or none to take the
// key away (and its section, when that held nothing else).
struct Change {
    QByteArray section;
    QByteArray key;
    std::optional<QByteArray> value;
};

// Makes every change, in order, and replaces the file once: a reader, or a
// crash, sees the file as it was or with all of them. Nothing is written
// when any change is refused.
bool writeStrings(const std::vector<Change> &changes, const QString &file);

// The same two operations on a file's bytes in memory: what getString reads
// from them, and the bytes writeString would store (nothing when refused).
int getStringFrom(QByteArrayView data, QByteArrayView section, QByteArrayView key,
                  QByteArrayView fallback, char *buffer, int size);
std::optional<QByteArray> withString(QByteArrayView data, QByteArrayView section,
                                     QByteArrayView key, QByteArrayView value);

// Every key of the first matching section with its value, in file order; a
// key that comes again is left out, as a read would find the first.
struct Entry {
    QByteArray key;
    QByteArray value;
};
QList<Entry> entries(QByteArrayView section, const QString &file);

// Whether the file can be read as a settings file, and if not, why.
FileState state(const QString &file);

} // namespace ayarmodul::profile
