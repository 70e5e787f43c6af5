/*
 * Reads and changes single values in an INI-style settings file while leaving its other lines as
 * they are. A file is loaded into bytes, parsed into lines that carry offsets and views, and
 * searched for the first matching section and key; a change then edits the bytes at those offsets.
 * UTF-16 files are worked on as UTF-8 and turned back when stored, while callers deal in ANSI
 * bytes throughout. The writing functions hold the settings lock from before the load until after
 * the replacement, so that no other holder's change falls in between and is lost.
 */
#include "profile.h"

#include "codepage.h"
#include "settingsfile.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace ayarmodul::profile {
namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";
constexpr QByteArrayView kUtf16LeBom = "\xFF\xFE";
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// How the file's bytes are held while it is parsed: ANSI as stored, or UTF-8
// for a file Windows would read as UTF-16 ("Unicode" in Notepad).
enum class Codec { Ansi, Utf8 };

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

QString decodeName(QByteArrayView name, Codec codec)
{
    return codec == Codec::Ansi ? codepage::decode(name) : QString::fromUtf8(name);
}

bool sameName(QByteArrayView a, QByteArrayView b, Codec codec)
{
    if (a == b)
        return true;
    // Compared as text, not bytes, so that letters outside ASCII fold their case too.
    return QString::compare(decodeName(a, codec), decodeName(b, codec), Qt::CaseInsensitive) == 0;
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
    // Both views point into the bytes given to parse: they are valid only while those bytes live
    // unchanged, so a changed text must be parsed again.
    QByteArrayView name;
    QByteArrayView value;
};

// Splits the file into lines (CR LF, LF or CR) and classifies each one.
std::vector<Line> parse(QByteArrayView data)
{
    std::vector<Line> lines;
    // A UTF-8 mark is stepped over but stays in the data, so offsets count from the true start and
    // a rewrite keeps it.
    qsizetype pos = data.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
    bool inSection = false;
    while (pos < data.size()) {
        Line line;
        line.begin = pos;
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        line.end = end;
        // For "a=1" CR LF at the start of the file, end is 3 and next is 5. Without a line end,
        // next equals end, which withStringIn relies on to recognise an unfinished last line.
        if (end < data.size())
            end += (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1;
        line.next = end;
        pos = end;

        const QByteArrayView content = trimmed(data.sliced(line.begin, line.end - line.begin));
        if (content.startsWith('[')) {
            // A header without its closing bracket is accepted and takes the rest of the line as
            // its name.
            QByteArrayView name = content.sliced(1);
            if (const qsizetype close = name.indexOf(']'); close >= 0)
                name = name.first(close);
            line.kind = Kind::Section;
            line.name = trimmed(name);
            inSection = true;
        } else if (inSection && !content.startsWith(';')) {
            // The first equals sign splits the line, so a value may hold more of them. Lines
            // before the first header are never keys and stay Kind::Other.
            if (const qsizetype eq = content.indexOf('='); eq >= 0) {
                line.kind = Kind::Key;
                line.name = trimmed(content.first(eq));
                QByteArrayView value = trimmed(content.sliced(eq + 1));
                // One matching pair of quotes is stripped at most, and a lone quote character is
                // kept as the value.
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

std::optional<SectionRange> findSection(const std::vector<Line> &lines, QByteArrayView section,
                                        Codec codec)
{
    // The first section of that name counts; a later one with the same name is neither read nor
    // changed.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section || !sameName(lines[i].name, section, codec))
            continue;
        std::size_t last = i + 1;
        // Blank lines and comments count as part of the section. A header with nothing below it
        // gives an empty range, first equal to last.
        while (last < lines.size() && lines[last].kind != Kind::Section)
            ++last;
        return SectionRange{i, i + 1, last};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line> &lines, const SectionRange &range,
                                   QByteArrayView key, Codec codec)
{
    // The first of several equal keys wins, for reads, replacements and removals alike.
    for (std::size_t i = range.first; i < range.last; ++i) {
        if (lines[i].kind == Kind::Key && sameName(lines[i].name, key, codec))
            return i;
    }
    return std::nullopt;
}

// The file's text: for a UTF-16 file its UTF-8 form, without the byte-order mark.
struct Text {
    FileState state = FileState::Missing;
    QByteArray data;
    Codec codec = Codec::Ansi;
};

Text load(const QString &file)
{
    FileRead read = readSettingsFile(file);
    Text text{read.state, std::move(read.data), Codec::Ansi};
    if (text.data.startsWith(kUtf16LeBom)) {
        const QByteArrayView units = QByteArrayView(text.data).sliced(kUtf16LeBom.size());
        text.data =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(units.data()), units.size() / 2)
                .toUtf8();
        // UTF-8 lets parse search this text byte by byte: the bytes of a character outside ASCII
        // are all 0x80 or above, so none can be mistaken for a bracket, an equals sign or a line
        // end.
        text.codec = Codec::Utf8;
    }
    return text;
}

// A text in the file's form, from ANSI bytes, and back.
QByteArray toFile(QByteArrayView ansi, Codec codec)
{
    return codec == Codec::Ansi ? ansi.toByteArray() : codepage::decode(ansi).toUtf8();
}

QByteArray toAnsi(QByteArrayView text, Codec codec)
{
    return codec == Codec::Ansi ? text.toByteArray() : codepage::encode(QString::fromUtf8(text));
}

// The bytes to store: a UTF-16 file stays UTF-16 with its byte-order mark.
QByteArray store(const QByteArray &text, Codec codec)
{
    if (codec == Codec::Ansi)
        return text;
    const QString s = QString::fromUtf8(text);
    QByteArray out = kUtf16LeBom.toByteArray();
    // Low byte first, as the mark announces, whatever the byte order of the machine. A character
    // outside the basic plane is two QChars and goes out as both its units.
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

bool breaksLine(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

bool validName(QByteArrayView name)
{
    // A name with outer blanks is refused because parse trims names: once written, it would never
    // be found again.
    return !name.isEmpty() && !breaksLine(name) && trimmed(name).size() == name.size();
}

// Values whose outer blanks or quotes a read would strip are quoted once more,
// so that every value reads back as written.
QByteArray storedValue(QByteArrayView value)
{
    // The outer pair added here is the one parse strips. A value 5 with a blank on each side is
    // stored as " 5 " within quotes, and "a" with its own quotes becomes ""a"", which reads back
    // as "a".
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

namespace {

int getStringIn(QByteArrayView data, Codec codec, QByteArrayView section, QByteArrayView key,
                QByteArrayView fallback, char *buffer, int size)
{
    if (size < 1 || buffer == nullptr)
        return 0;
    // Declared out here because result may end up as a view of it and is still used after the
    // lookup.
    QByteArray converted;
    QByteArrayView result = fallback;
    const std::vector<Line> lines = parse(data);
    const QByteArray sectionName = toFile(section, codec);
    const QByteArray keyName = toFile(key, codec);
    if (const auto range = findSection(lines, sectionName, codec)) {
        // A key that is present with an empty value gives the empty value, not the fallback.
        if (const auto index = findKey(lines, *range, keyName, codec)) {
            converted = toAnsi(lines[*index].value, codec);
            result = converted;
        }
    }
    // One byte is kept for the closing zero, so a size of 255 holds at most 254 bytes. The cut
    // comes after the conversion to ANSI, where each byte is a whole character.
    const int count = int(std::min<qsizetype>(result.size(), size - 1));
    if (count > 0)
        std::memcpy(buffer, result.data(), std::size_t(count));
    buffer[count] = '\0';
    return count;
}

std::optional<QByteArray> withStringIn(QByteArrayView old, Codec codec, QByteArrayView ansiSection,
                                       QByteArrayView ansiKey, QByteArrayView ansiValue)
{
    // These are the characters that would make parse see something else: a bracket ends the header
    // early, an equals sign splits the key early, and a leading bracket or semicolon turns the
    // entry into a header or a comment. A line break in the value would start a new line.
    if (!validName(ansiSection) || ansiSection.contains(']') || !validName(ansiKey) ||
        ansiKey.contains('=') || ansiKey.startsWith('[') || ansiKey.startsWith(';') ||
        breaksLine(ansiValue)) {
        return std::nullopt;
    }
    const QByteArray section = toFile(ansiSection, codec);
    const QByteArray key = toFile(ansiKey, codec);
    const QByteArray value = toFile(ansiValue, codec);
    QByteArray data = old.toByteArray();
    const QByteArray entry = key + '=' + storedValue(value);

    const std::vector<Line> lines = parse(data);
    if (const auto range = findSection(lines, section, codec)) {
        if (const auto index = findKey(lines, *range, key, codec)) {
            // The key keeps the spelling the file gives it.
            const Line &line = lines[*index];
            // Just the content between begin and end is replaced, so the line keeps its own line
            // end. The name is copied into the new text before the bytes it points into change.
            data.replace(line.begin, line.end - line.begin,
                         line.name.toByteArray() + '=' + storedValue(value));
        } else {
            // The new key goes below the section's last key, or below the header when there is
            // none. Blank lines and comments that close the section therefore stay between it and
            // the next header.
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
        // Empty data, as for a file that does not exist yet, gets no leading line end and starts
        // with the header.
        if (!data.isEmpty() && !endsWithLineEnd(data))
            data.append(kCrLf);
        data.append('[' + section + ']' + kCrLf + entry + kCrLf);
    }
    return data;
}

// The data without the first matching key's line; a section that held that
// line alone goes with it, as it was made for that key.
QByteArray withoutKeyIn(QByteArray data, Codec codec, QByteArrayView ansiSection,
                        QByteArrayView ansiKey)
{
    const std::vector<Line> lines = parse(data);
    const auto range = findSection(lines, toFile(ansiSection, codec), codec);
    if (!range)
        return data;
    const auto index = findKey(lines, *range, toFile(ansiKey, codec), codec);
    if (!index)
        return data;
    // The one line in the range is then the key itself. For "[portlar]" CR LF "3=x" CR LF the
    // removal runs from 0 over 11 + 5 = 16 bytes and leaves nothing. A comment or a blank line in
    // the section makes the range longer and keeps the header.
    const bool alone = range->last - range->first == 1;
    const Line &from = lines[alone ? range->header : *index];
    data.remove(from.begin, lines[*index].next - from.begin);
    return data;
}

} // namespace

int getStringFrom(QByteArrayView data, QByteArrayView section, QByteArrayView key,
                  QByteArrayView fallback, char *buffer, int size)
{
    return getStringIn(data, Codec::Ansi, section, key, fallback, buffer, size);
}

std::optional<QByteArray> withString(QByteArrayView old, QByteArrayView section, QByteArrayView key,
                                     QByteArrayView value)
{
    return withStringIn(old, Codec::Ansi, section, key, value);
}

int getString(QByteArrayView section, QByteArrayView key, QByteArrayView fallback, char *buffer,
              int size, const QString &file)
{
    // The state is not looked at: without data the lookup finds nothing and the caller gets the
    // fallback.
    const Text text = load(file);
    return getStringIn(text.data, text.codec, section, key, fallback, buffer, size);
}

bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value,
                 const QString &file)
{
    // Held until the function returns, so the load, the edit and the replacement are one step for
    // everyone who takes this lock.
    const SettingsLock lock(file);
    if (!lock.held())
        return false;
    // Only a readable regular file, read whole, is rewritten: anything else
    // would lose what could not be read.
    const Text old = load(file);
    if (old.state != FileState::Ok && old.state != FileState::Missing)
        return false;
    const std::optional<QByteArray> data = withStringIn(old.data, old.codec, section, key, value);
    // A refused name or value ends here with false, before the file is touched.
    return data && replaceSettingsFile(file, store(*data, old.codec));
}

bool writeStrings(const std::vector<Change> &changes, const QString &file)
{
    const SettingsLock lock(file);
    if (!lock.held())
        return false;
    const Text old = load(file);
    if (old.state != FileState::Ok && old.state != FileState::Missing)
        return false;
    QByteArray data = old.data;
    // Each change works on the result of the one before, so order matters when two name the same
    // key. All of it happens in memory: a refused change returns before the single replacement,
    // and the file keeps its old content.
    for (const Change &change : changes) {
        if (!change.value) {
            data = withoutKeyIn(data, old.codec, change.section, change.key);
            continue;
        }
        const std::optional<QByteArray> next =
            withStringIn(data, old.codec, change.section, change.key, *change.value);
        if (!next)
            return false;
        data = *next;
    }
    return replaceSettingsFile(file, store(data, old.codec));
}

QList<Entry> entries(QByteArrayView section, const QString &file)
{
    QList<Entry> result;
    const Text text = load(file);
    const std::vector<Line> lines = parse(text.data);
    const auto range = findSection(lines, toFile(section, text.codec), text.codec);
    if (!range)
        return result;
    QSet<QString> seen; // names fold case as sameName compares them
    for (std::size_t i = range->first; i < range->last; ++i) {
        const Line &line = lines[i];
        if (line.kind != Kind::Key)
            continue;
        const QString folded = decodeName(line.name, text.codec).toCaseFolded();
        // A repeated key is skipped, so the list shows the same first value that getString would
        // return for it.
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        // Both are copied out as ANSI bytes, since the line's views end with text when the
        // function returns.
        result.append({toAnsi(line.name, text.codec), toAnsi(line.value, text.codec)});
    }
    return result;
}

FileState state(const QString &file)
{
    return readSettingsFile(file).state;
}

} // namespace ayarmodul::profile
