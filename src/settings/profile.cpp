#include "profile.h"

#include "codepage.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace ayarmodul::profile {
namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a == b)
        return true;
    return QString::compare(codepage::decode(a), codepage::decode(b), Qt::CaseInsensitive) == 0;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

enum class Kind { Other, Section, Key };

struct Line {
    qsizetype begin = 0; // first byte of the content
    qsizetype end = 0;   // one past the content, where the line end starts
    qsizetype next = 0;  // one past the line end
    Kind kind = Kind::Other;
    QByteArrayView name;
    QByteArrayView value;
};

// Splits the file into lines (CR LF, LF or CR) and classifies each one.
std::vector<Line> parse(QByteArrayView data)
{
    std::vector<Line> lines;
    qsizetype pos = data.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
    bool inSection = false;
    while (pos < data.size()) {
        Line line;
        line.begin = pos;
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        line.end = end;
        if (end < data.size())
            end += (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1;
        line.next = end;
        pos = end;

        const QByteArrayView content = trimmed(data.sliced(line.begin, line.end - line.begin));
        if (content.startsWith('[')) {
            QByteArrayView name = content.sliced(1);
            if (const qsizetype close = name.indexOf(']'); close >= 0)
                name = name.first(close);
            line.kind = Kind::Section;
            line.name = trimmed(name);
            inSection = true;
        } else if (inSection && !content.startsWith(';')) {
            if (const qsizetype eq = content.indexOf('='); eq >= 0) {
                line.kind = Kind::Key;
                line.name = trimmed(content.first(eq));
                QByteArrayView value = trimmed(content.sliced(eq + 1));
                if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
                    value = value.sliced(1, value.size() - 2);
                line.value = value;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Index range [first, last) of the lines belonging to the first matching
// section, the header line excluded.
struct SectionRange {
    std::size_t header;
    std::size_t first;
    std::size_t last;
};

std::optional<SectionRange> findSection(const std::vector<Line> &lines, QByteArrayView section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section || !sameName(lines[i].name, section))
            continue;
        std::size_t last = i + 1;
        while (last < lines.size() && lines[last].kind != Kind::Section)
            ++last;
        return SectionRange{i, i + 1, last};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line> &lines, const SectionRange &range,
                                   QByteArrayView key)
{
    for (std::size_t i = range.first; i < range.last; ++i) {
        if (lines[i].kind == Kind::Key && sameName(lines[i].name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QByteArray> readFile(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool breaksLine(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

bool validName(QByteArrayView name)
{
    return !name.isEmpty() && !breaksLine(name) && trimmed(name).size() == name.size();
}

// Values whose outer blanks or quotes a read would strip are quoted once more,
// so that every value reads back as written.
QByteArray storedValue(QByteArrayView value)
{
    const bool blankEdge = !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted =
        value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (blankEdge || quoted)
        return '"' + value.toByteArray() + '"';
    return value.toByteArray();
}

bool endsWithLineEnd(QByteArrayView data)
{
    return data.endsWith('\n') || data.endsWith('\r');
}

} // namespace

int getStringFrom(QByteArrayView data, QByteArrayView section, QByteArrayView key,
                  QByteArrayView fallback, char *buffer, int size)
{
    if (size < 1 || buffer == nullptr)
        return 0;
    QByteArrayView result = fallback;
    const std::vector<Line> lines = parse(data);
    if (const auto range = findSection(lines, section)) {
        if (const auto index = findKey(lines, *range, key))
            result = lines[*index].value;
    }
    const int count = int(std::min<qsizetype>(result.size(), size - 1));
    if (count > 0)
        std::memcpy(buffer, result.data(), std::size_t(count));
    buffer[count] = '\0';
    return count;
}

int getString(QByteArrayView section, QByteArrayView key, QByteArrayView fallback, char *buffer,
              int size, const QString &file)
{
    const QByteArray data = readFile(file).value_or(QByteArray());
    return getStringFrom(data, section, key, fallback, buffer, size);
}

std::optional<QByteArray> withString(QByteArrayView old, QByteArrayView section, QByteArrayView key,
                                     QByteArrayView value)
{
    if (!validName(section) || section.contains(']') || !validName(key) || key.contains('=') ||
        key.startsWith('[') || key.startsWith(';') || breaksLine(value)) {
        return std::nullopt;
    }
    QByteArray data = old.toByteArray();
    const QByteArray entry = key.toByteArray() + '=' + storedValue(value);

    const std::vector<Line> lines = parse(data);
    if (const auto range = findSection(lines, section)) {
        if (const auto index = findKey(lines, *range, key)) {
            const Line &line = lines[*index];
            data.replace(line.begin, line.end - line.begin, entry);
        } else {
            std::size_t after = range->header;
            for (std::size_t i = range->first; i < range->last; ++i) {
                if (lines[i].kind == Kind::Key)
                    after = i;
            }
            const Line &line = lines[after];
            QByteArray insert = entry + kCrLf;
            if (line.next == line.end) // last line of the file, without a line end
                insert.prepend(kCrLf);
            data.insert(line.next, insert);
        }
    } else {
        if (!data.isEmpty() && !endsWithLineEnd(data))
            data.append(kCrLf);
        data.append('[' + section.toByteArray() + ']' + kCrLf + entry + kCrLf);
    }
    return data;
}

bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value,
                 const QString &file)
{
    const std::optional<QByteArray> old = readFile(file);
    if (!old)
        return false;
    const std::optional<QByteArray> data = withString(*old, section, key, value);
    if (!data)
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(*data) != data->size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QByteArrayList keys(QByteArrayView section, const QString &file)
{
    QByteArrayList result;
    const std::optional<QByteArray> data = readFile(file);
    if (!data)
        return result;
    const std::vector<Line> lines = parse(*data);
    const auto range = findSection(lines, section);
    if (!range)
        return result;
    for (std::size_t i = range->first; i < range->last; ++i) {
        if (lines[i].kind != Kind::Key)
            continue;
        const bool seen = std::any_of(result.cbegin(), result.cend(), [&](const QByteArray &k) {
            return sameName(k, lines[i].name);
        });
        if (!seen)
            result.append(lines[i].name.toByteArray());
    }
    return result;
}

} // namespace ayarmodul::profile
