/*
 * Keeps the command sets as tables of hex strings and turns a test into the text handed to the
 * serial line. A test is split into tokens; writeOf makes a padded sample text of a field token
 * and a character per byte of a hex token, after setTestWrite has put in a table selection where
 * the Epson set has one. Lookups hand out pointers into the constant arrays, which last as long as
 * the program, and code here recognises a set by its address. The chosen table is kept in the
 * settings file by name.
 */
#include "commandsets.h"

#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <array>

namespace display {
namespace {

// clang-format off
constexpr SetTest kEpson[] = {
    {"temizle", "TEMİZLE", "1B 40 0C"},
    {"iki-satir", "İKİ SATIR", "1B 40 1F 24 01 01 U 1F 24 01 02 L"},
    {"koseler", "DÖRT KÖŞE", "0C 1F 24 01 01 31 1F 24 14 01 32 1F 24 01 02 33 1F 24 14 02 34"},
    {"parlaklik-dusuk", "PARLAKLIK %20", "1F 58 01"},
    {"parlaklik-tam", "PARLAKLIK %100", "1F 58 04"},
    {"imlec-acik", "İMLEÇ AÇIK", "1F 43 01"},
    {"imlec-kapali", "İMLEÇ KAPALI", "1F 43 00"},
    {"sifirla", "SIFIRLA", "1B 40"},
    {"harfler", "TÜRKÇE HARFLER", "1B 40 1F 24 01 01 H 1F 24 01 02 N"},
};
constexpr SetTest kCd5220[] = {
    {"temizle", "TEMİZLE", "1B 40 0C"},
    {"iki-satir", "İKİ SATIR", "1B 51 41 U 0D 1B 51 42 L 0D"},
    {"koseler", "DÖRT KÖŞE", "0C 1B 6C 01 01 31 1B 6C 14 01 32 1B 6C 01 02 33 1B 6C 14 02 34"},
    {"parlaklik-dusuk", "PARLAKLIK %20", "1B 2A 01"},
    {"parlaklik-tam", "PARLAKLIK %100", "1B 2A 04"},
    {"imlec-acik", "İMLEÇ AÇIK", "1B 5F 01"},
    {"imlec-kapali", "İMLEÇ KAPALI", "1B 5F 00"},
    {"sifirla", "SIFIRLA", "1B 40"},
    {"harfler", "TÜRKÇE HARFLER", "1B 51 41 H 0D 1B 51 42 N 0D"},
};
// Positions here count through both lines from zero, where the two sets above give column and row
// from one: the corners are 00, 13, 14 and 27 hex, that is 0, 19, 20 and 39.
constexpr SetTest kUtc[] = {
    {"temizle", "TEMİZLE", "1F"},
    {"iki-satir", "İKİ SATIR", "1F 10 00 U 10 14 L"},
    {"koseler", "DÖRT KÖŞE", "1F 10 00 31 10 13 32 10 14 33 10 27 34"},
    {"parlaklik-dusuk", "PARLAKLIK %20", "04 20"},
    {"parlaklik-tam", "PARLAKLIK %100", "04 FF"},
    {"imlec-acik", "İMLEÇ AÇIK", "13"},
    {"imlec-kapali", "İMLEÇ KAPALI", "14"},
    {"harfler", "TÜRKÇE HARFLER", "1F 10 00 H 10 14 N"},
};
// The clearing test writes a line of forty blanks, "20x40", the count being decimal.
constexpr SetTest kAedex[] = {
    {"temizle", "TEMİZLE", "21 23 39 20x40 0D"},
    {"iki-satir", "İKİ SATIR", "21 23 31 U 0D 21 23 32 L 0D"},
    {"harfler", "TÜRKÇE HARFLER", "21 23 31 H 0D 21 23 32 N 0D"},
};
constexpr SetTest kLed8[] = {
    {"temizle", "TEMİZLE", "0C"},
    {"lamba-0", "LAMBALAR KAPALI", "1B 73 30"},
    {"lamba-1", "FİYAT LAMBASI", "1B 73 31"},
    {"lamba-2", "TOPLAM LAMBASI", "1B 73 32"},
    {"lamba-3", "ALINAN LAMBASI", "1B 73 33"},
    {"lamba-4", "PARA ÜSTÜ LAMBASI", "1B 73 34"},
};

constexpr std::array<CommandSet, 5> kSets = {{
    {"epson", "EPSON ESC/POS", kEpson},
    {"cd5220", "CD5220", kCd5220},
    {"utc", "UTC (LOGIC CONTROLS)", kUtc},
    {"aedex", "AEDEX", kAedex},
    {"led8", "8 HANELİ LED", kLed8},
}};

// Searched in both directions, the first match winning, so a number or a table may stand here only
// once.
constexpr std::array<std::pair<int, codepage::Table>, 5> kEpsonTables = {{
    {0, codepage::Table::Pc437},
    {2, codepage::Table::Pc850},
    {13, codepage::Table::Pc857},
    {16, codepage::Table::Windows1252},
    {19, codepage::Table::Pc858},
}};
// clang-format on

} // namespace

std::span<const CommandSet> commandSets()
{
    return kSets;
}

// The whole name must match, case included; null for an unknown one.
const CommandSet *commandSetByName(QStringView name)
{
    for (const CommandSet &set : kSets) {
        if (name == QLatin1StringView(set.name))
            return &set;
    }
    return nullptr;
}

std::optional<SetTestRef> setTestByName(QStringView name)
{
    // "epson:iki-satir" splits at index 5 into the set and the test. A missing colon, an unknown
    // set or an unknown test each give an empty result.
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const CommandSet *set = commandSetByName(name.left(colon));
    if (set == nullptr)
        return std::nullopt;
    const QStringView test = name.mid(colon + 1);
    for (const SetTest &t : set->tests) {
        if (test == QLatin1StringView(t.name))
            return SetTestRef{set, &t};
    }
    return std::nullopt;
}

QString qualifiedName(const SetTestRef &ref)
{
    return QLatin1StringView(ref.set->name) + u':' + QLatin1StringView(ref.test->name);
}

namespace {

// The text a field token stands for; the empty text for a byte token.
QString fieldText(const QString &token, const SampleTexts &texts,
                  std::optional<codepage::Table> table)
{
    if (token == u"U")
        return texts.musteriakrani;
    if (token == u"L")
        return texts.toplam;
    if (token == u"H")
        return kTurkishLetters;
    // Without a table the caption is that of Windows-1254, the encoding such a write goes out in.
    if (token == u"N")
        return QStringLiteral("TABLO: ") +
               QLatin1StringView(
                   codepage::tableInfo(table.value_or(codepage::Table::Windows1254)).caption);
    return {};
}

// None of these letters is a hex digit, so a field can't be mistaken for a byte.
bool isField(const QString &token)
{
    return token == u"U" || token == u"L" || token == u"H" || token == u"N";
}

QString writeOf(const QStringList &tokens, const SampleTexts &texts,
                std::optional<codepage::Table> table)
{
    QString write;
    for (const QString &token : tokens) {
        if (isField(token)) {
            // Padding comes first, while the text still has its real letters. With a table, its
            // bytes are then read back in the default encoding, so that encoding the write for the
            // line yields those same bytes: Ğ is A6 in PC857 and travels as the character that A6
            // stands for by default.
            const QString field = alandoldur(fieldText(token, texts, table), kCiftSatirAlani);
            // One character a byte: the table's bytes, as the line sends them.
            write += table ? codepage::decode(codepage::encode(field, *table)) : field;
            continue;
        }
        // "20x40" has its x at 2: byte 20 hex, forty times. A token without an x is one byte.
        const qsizetype x = token.indexOf(u'x');
        const int count = x < 0 ? 1 : token.mid(x + 1).toInt();
        // The character that goes out as this byte.
        const char byte = char(token.left(x < 0 ? token.size() : x).toUInt(nullptr, 16));
        write += codepage::decode(QByteArrayView(&byte, 1)).repeated(count);
    }
    return write;
}

QStringList tokensOf(const SetTest &test)
{
    return QString::fromLatin1(test.bytes).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

QString setTestWrite(const SetTest &test, const SampleTexts &texts)
{
    return writeOf(tokensOf(test), texts, std::nullopt);
}

QString setTestWrite(const SetTestRef &ref, const SampleTexts &texts, codepage::Table table)
{
    QStringList tokens = tokensOf(*ref.test);
    // The set is compared by address, so the ref must point into the array commandSets() gives; a
    // copied set would get no selection. A table without an Epson number adds no command, yet the
    // texts are still written in it.
    if (const auto n = epsonTableNumber(table); n && ref.set == commandSetByName(u"epson")) {
        const qsizetype at =
            tokens.mid(0, 2) == QStringList{QStringLiteral("1B"), QStringLiteral("40")} ? 2 : 0;
        // For PC857 n is 13, sent as 0D, so "1B 40 1F ..." becomes "1B 40 1B 74 0D 1F ...". A test
        // that doesn't begin with the reset gets the selection at its very start.
        const QStringList select{QStringLiteral("1B"), QStringLiteral("74"),
                                 QStringLiteral("%1").arg(*n, 2, 16, QLatin1Char('0'))};
        for (qsizetype i = 0; i < select.size(); ++i)
            tokens.insert(at + i, select[i]);
    }
    return writeOf(tokens, texts, table);
}

// Unlike the write, these texts are neither padded nor converted; a test made of bytes alone gives
// an empty list.
QStringList setTestTexts(const SetTest &test, const SampleTexts &texts,
                         std::optional<codepage::Table> table)
{
    QStringList shown;
    for (const QString &token : tokensOf(test)) {
        if (isField(token))
            shown << fieldText(token, texts, table);
    }
    return shown;
}

// Found by the name "harfler": renaming that row would also leave its set without tables in
// tablesToTry.
std::optional<SetTestRef> lettersTest(const CommandSet &set)
{
    for (const SetTest &t : set.tests) {
        if (QLatin1StringView(t.name) == u"harfler")
            return SetTestRef{&set, &t};
    }
    return std::nullopt;
}

std::vector<codepage::Table> tablesToTry(const CommandSet &set)
{
    std::vector<codepage::Table> tables;
    if (!lettersTest(set))
        return tables;
    // Again by address, so the caller must pass the set itself and not a copy.
    const bool selects = &set == commandSetByName(u"epson");
    for (const codepage::TableInfo &t : codepage::tables()) {
        if (!selects || epsonTableNumber(t.table))
            tables.push_back(t.table);
    }
    return tables;
}

std::optional<codepage::Table> storedTable(const QString &settingsFile)
{
    return codepage::tableByName(ayarmodul::ayaroku(kSetsSection, kTableKey, settingsFile));
}

// The stored word is the table's name from tableInfo, not its caption, since storedTable looks it
// up by name.
bool storeTable(codepage::Table table, const QString &settingsFile)
{
    return ayarmodul::ayaryaz(kSetsSection, kTableKey,
                              QLatin1StringView(codepage::tableInfo(table).name), settingsFile);
}

std::optional<codepage::Table> epsonTable(int n)
{
    for (const auto &[number, table] : kEpsonTables) {
        if (number == n)
            return table;
    }
    return std::nullopt;
}

// An empty result means Epson can't select the table: setTestWrite then adds no selection and
// tablesToTry leaves the table out for that set.
std::optional<int> epsonTableNumber(codepage::Table table)
{
    for (const auto &[number, t] : kEpsonTables) {
        if (t == table)
            return number;
    }
    return std::nullopt;
}

} // namespace display
