#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// List files: items written one a line, read back field by field.
namespace ayarmodul {

struct FileError {
    int number;          // the platform's error number (errno)
    QString description; // and its text
};

// Writes each item unchanged, followed by CR LF, in Windows-1254. An existing
// file is emptied first.
std::optional<FileError> writeListFile(const QString &path, const QStringList &items);

// Reads a list file's fields in pieces of any size, so a file of any length
// or content is read in one pass without holding it whole.
//
// A field ends at a comma or a line end (CR LF, LF or CR). A field whose
// first character is a double quote runs to the next double quote, commas and
// line ends included; the quotes are not part of it, and anything between the
// closing quote and the next comma or line end is appended. A quoted field
// still open at the end of the file ends there. As in the usual
// comma-separated reading, blanks are part of the field, and an empty line is
// one empty field; the line end that closes the file starts no new field.
class ListFieldReader {
public:
    explicit ListFieldReader(std::function<void(const QString &)> onField);
    void feed(QByteArrayView bytes);
    void finish();

private:
    void endField();

    std::function<void(const QString &)> onField_;
    QByteArray field_;
    bool atFieldStart_ = true;
    bool inQuotes_ = false;
    bool lineHasContent_ = false; // something since the last line end
    bool afterCr_ = false;
};

// All fields of a file's bytes.
QStringList readListFields(QByteArrayView bytes);

} // namespace ayarmodul
