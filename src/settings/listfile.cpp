/*
 * Saves list items as CR LF lines and takes list files apart into fields with a state machine that
 * sees one byte at a time. Its state lives in the reader between calls to feed, so a piece may end
 * anywhere, even inside quotes; finish must follow the last piece, or an unterminated last field
 * is lost.
 */
#include "listfile.h"

#include "codepage.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ayarmodul {
namespace {

std::FILE *openForWriting(const QString &path)
{
#ifdef Q_OS_WIN
    return ::_wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"wb");
#else
    return std::fopen(QFile::encodeName(path).constData(), "wb");
#endif
}

FileError lastError()
{
    // Read first, since strerror may itself change errno.
    const int number = errno;
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}

} // namespace

std::optional<FileError> writeListFile(const QString &path, const QStringList &items)
{
    errno = 0;
    std::FILE *file = openForWriting(path);
    if (!file)
        return lastError();
    for (const QString &item : items) {
        const QByteArray line = codepage::encode(item) + "\r\n";
        if (std::fwrite(line.constData(), 1, std::size_t(line.size()), file) !=
            std::size_t(line.size())) {
            // The error is taken before fclose, which could overwrite errno.
            const FileError error = lastError();
            std::fclose(file);
            return error;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show up in this
    // result.
    if (std::fclose(file) != 0)
        return lastError();
    return std::nullopt;
}

ListFieldReader::ListFieldReader(std::function<void(const QString &)> onField)
    : onField_(std::move(onField))
{
}

void ListFieldReader::endField()
{
    onField_(codepage::decode(field_));
    field_.clear();
    atFieldStart_ = true;
}

void ListFieldReader::feed(QByteArrayView bytes)
{
    for (const char c : bytes) {
        // Remembered across calls: a CR ending one piece and an LF opening the next are still one
        // line end.
        const bool lfAfterCr = afterCr_ && c == '\n';
        afterCr_ = false;
        if (inQuotes_) {
            if (c == '"')
                inQuotes_ = false;
            else
                field_.append(c);
            continue;
        }
        if (lfAfterCr)
            continue; // the second half of a CR LF
        if (c == '\r' || c == '\n') {
            endField();
            lineHasContent_ = false;
            afterCr_ = c == '\r';
            continue;
        }
        // Set by a comma too, so "a," at the end of the file gives "a" and an empty field, while
        // "a" CR LF gives just "a".
        lineHasContent_ = true;
        if (c == ',') {
            endField();
        } else if (c == '"' && atFieldStart_) {
            inQuotes_ = true;
            atFieldStart_ = false;
        } else {
            field_.append(c);
            atFieldStart_ = false;
        }
    }
}

void ListFieldReader::finish()
{
    if (inQuotes_ || lineHasContent_)
        endField();
    inQuotes_ = false;
    lineHasContent_ = false;
    afterCr_ = false;
}

QStringList readListFields(QByteArrayView bytes)
{
    QStringList fields;
    ListFieldReader reader([&](const QString &f) { fields.append(f); });
    reader.feed(bytes);
    reader.finish();
    return fields;
}

} // namespace ayarmodul
