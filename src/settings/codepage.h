#pragma once

#include <QByteArray>
#include <QString>

// Windows-1254, the Turkish ANSI code page: the settings file, list files and
// the serial line all carry text in it, one byte per character. Our own table
// keeps it working on Qt builds without ICU.
namespace codepage {

// One byte per character (per code point, so a character outside the basic
// plane is one character too); a character the code page lacks becomes '?'.
QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

} // namespace codepage
