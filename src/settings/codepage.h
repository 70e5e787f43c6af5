#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

// Windows-1254, the Turkish ANSI code page: the settings file, list files and
// the serial line all carry text in it, one byte per character. Our own table
// keeps it working on Qt builds without ICU.
namespace codepage {

// One byte per character (per code point, so a character outside the basic
// plane is one character too); a character the code page lacks becomes '?'.
QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

// The character tables a customer display draws its bytes 0x80-0xFF through:
// most leave the factory with PC437; a till program sends Windows-1254.
enum class Table { Pc437, Pc850, Pc857, Pc858, Windows1252, Windows1254 };

struct TableInfo {
    Table table;
    const char *name;    // as --table takes it: "pc857"
    const char *caption; // as the operator reads it: "PC857"
};
std::span<const TableInfo> tables();
std::optional<Table> tableByName(QStringView name);
const TableInfo &tableInfo(Table table);

// Bytes as the table draws them; a byte the table leaves undefined is U+FFFD
// (the Windows tables' unassigned bytes are the C1 control of the same value).
QString decode(QByteArrayView bytes, Table table);

// Whether the table has a byte for the character (ASCII always).
bool holds(char32_t c, Table table);

// A character the table lacks goes out as its nearest Latin letter (Ş as S,
// ı as i), or as '?' when it has none.
QByteArray encode(QStringView text, Table table);

// The characters of the text the table lacks, each once in order of first
// use, and what goes out in their place.
struct StandIn {
    QString missing;
    char instead;
};
QList<StandIn> standIns(QStringView text, Table table);

} // namespace codepage
