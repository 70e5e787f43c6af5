#pragma once

#include "layouts.h"

#include "settings/codepage.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

// The command sets most two-line pole displays can be switched to, and the
// 8-digit price displays' lamp commands: one test is one write, made from the
// same sample texts as the eleven tests.
namespace display {

struct SetTest {
    const char *name;    // "iki-satir"
    const char *caption; // its button's caption
    // The write, as hex bytes separated by blanks; "U" and "L" stand for the
    // upper and lower sample texts in their 20-character fields, "H" for the
    // Turkish letters and "N" for the table's name in such fields, "HHxN" for
    // the byte HH N times.
    const char *bytes;
};

struct CommandSet {
    const char *name;    // "epson"
    const char *caption; // what the operator chooses
    std::span<const SetTest> tests;
};

std::span<const CommandSet> commandSets();

const CommandSet *commandSetByName(QStringView name);

struct SetTestRef {
    const CommandSet *set;
    const SetTest *test;
};

// "set:test", as the command line names a test.
std::optional<SetTestRef> setTestByName(QStringView name);
QString qualifiedName(const SetTestRef &ref);

// The text handed to the serial line, one character per byte: the upper and
// lower texts are musteriakrani and toplam, in Windows-1254 as a till sends.
QString setTestWrite(const SetTest &test, const SampleTexts &texts);

// The same with the texts in the display's table. Under the Epson set the
// test selects that table first, after a reset that would undo it.
QString setTestWrite(const SetTestRef &ref, const SampleTexts &texts, codepage::Table table);

// The texts the test shows, as the operator wrote them.
QStringList setTestTexts(const SetTest &test, const SampleTexts &texts,
                         std::optional<codepage::Table> table);

// The Turkish-letters test of a set; none on the 8-digit display.
std::optional<SetTestRef> lettersTest(const CommandSet &set);

// The tables the find-the-table step tries on a set, in order: those its
// commands can select (Epson), else every one, the operator reading which
// shows the letters right; none for a set without a letters test.
std::vector<codepage::Table> tablesToTry(const CommandSet &set);

// What the Turkish-letters test shows on its upper line.
inline const QString kTurkishLetters = QStringLiteral("ÇĞİÖŞÜ çğıöşü");

// The table chosen in the command-set window, in a section of its own in the
// settings file: "[komutsetleri]" "tablo=pc857".
inline const QString kSetsSection = QStringLiteral("komutsetleri");
inline const QString kTableKey = QStringLiteral("tablo");
std::optional<codepage::Table> storedTable(const QString &settingsFile);
bool storeTable(codepage::Table table, const QString &settingsFile);

// The tables the Epson set selects with ESC t n, and n for each; the other
// sets have no such command (the display's own switch or menu chooses).
std::optional<codepage::Table> epsonTable(int n);
std::optional<int> epsonTableNumber(codepage::Table table);

} // namespace display
