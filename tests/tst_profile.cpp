/*
 * Exercises the settings store in ayarmodul against real files: single reads and saves (ayaroku,
 * ayaryaz), several values in one save (storeValues) and the listing of a section
 * (profile::entries). Before each test and each data row, init points file_ at a path in a fresh
 * temporary folder, so no case sees what another one stored. The table-driven tests write exact
 * bytes, make one call and compare the resulting value or the whole file. Comparing bytes pins
 * what a save must leave alone: line ends, comments, other sections and the encoding.
 */
#include "savebetween.h"
#include "settings/ayarmodul.h"
#include "settings/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using ayarmodul::ayaroku;
using ayarmodul::ayaryaz;

namespace {

// Gives the whole file, or the marker "<missing>" when it cannot be opened, so a comparison tells
// a file that is not there from an empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A file as Windows Notepad saves it as "Unicode": UTF-16LE with a byte-order mark.
QByteArray utf16(const QString &text)
{
    // The mark FF FE tells a reader that the low byte of each unit comes first.
    QByteArray out("\xFF\xFE");
    // Iterates over UTF-16 code units, not characters: a character such as 😀 arrives as two
    // surrogates and is written as two units, which is what UTF-16 needs.
    for (QChar c : text) {
        // Low byte first, to agree with the mark: İ is U+0130 and becomes 30 01.
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Truncates what was there, so the file holds exactly the given bytes. The QVERIFY and QCOMPARE
// macros return from this helper only: a failure is recorded for the running test, but its caller
// goes on.
void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first, to
// fill the table for the slot of the same name.
class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void read_data();
    void read();
    void write_data();
    void write();
    void writeRefusesBrokenLines_data();
    void writeRefusesBrokenLines();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void missingFileReadsEmpty();
    void firstSaveWritesThreeLines();
    void saveAgainReplaces();
    void sectionWithoutSpeed();
    void missingFolder();
    void groupStore_data();
    void groupStore();
    void noSaveLostBetweenReadAndReplace_data();
    void noSaveLostBetweenReadAndReplace();
    void listsKeys();
    void settingsPathBesideProgram();

private:
    // Held by pointer so that init can put a new folder in its place; destroying the old object
    // removes its folder from disk.
    std::unique_ptr<QTemporaryDir> dir_;
    // Only a path after init: the file does not exist until a test or a save creates it.
    QString file_;
};

void TestProfile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    file_ = ayarmodul::ayaryolu(dir_->path());
}

// The reading rules, one per row: file content, key to look up, value expected. The section asked
// for is "ayar" throughout, and an expected empty string stands for "not found" as well as for an
// empty value.
void TestProfile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString k = QStringLiteral("teraziport");
    QTest::newRow("plain") << QByteArray("[ayar]\r\nteraziport=3\r\n") << k << "3";
    QTest::newRow("names ignore case") << QByteArray("[AYAR]\r\nTeraziPort=3\r\n") << k << "3";
    QTest::newRow("blanks and tabs trimmed")
        << QByteArray("  [ ayar ]  \n \t teraziport \t=  3 \t\n") << k << "3";
    // Blanks are trimmed outside the quotes before the pair is removed, so those inside survive: "
    // 3 " comes back with both spaces.
    QTest::newRow("double quotes removed")
        << QByteArray("[ayar]\nteraziport=\" 3 \"\n") << k << " 3 ";
    QTest::newRow("single quotes removed")
        << QByteArray("[ayar]\nteraziport='a b'\n") << k << "a b";
    QTest::newRow("unmatched quotes kept")
        << QByteArray("[ayar]\nteraziport=\"3'\n") << k << "\"3'";
    // One character cannot be both the opening and the closing quote, so it stays as the value.
    QTest::newRow("lone quote kept") << QByteArray("[ayar]\nteraziport=\"\n") << k << "\"";
    QTest::newRow("first section wins")
        << QByteArray("[ayar]\nteraziport=1\n[ayar]\nteraziport=2\n") << k << "1";
    // A second header of the same name still ends the search: the first [ayar] holds only a=1, so
    // the result is empty although the key follows further down.
    QTest::newRow("only the first section is searched")
        << QByteArray("[ayar]\na=1\n[ayar]\nteraziport=2\n") << k << "";
    QTest::newRow("first key wins")
        << QByteArray("[ayar]\nteraziport=1\nteraziport=2\n") << k << "1";
    QTest::newRow("comment") << QByteArray("[ayar]\n  ;teraziport=1\nteraziport=2\n") << k << "2";
    QTest::newRow("line without equals is no key")
        << QByteArray("[ayar]\nteraziport\nteraziport=4\n") << k << "4";
    QTest::newRow("LF") << QByteArray("[ayar]\nteraziport=5\n") << k << "5";
    QTest::newRow("CR") << QByteArray("[ayar]\rteraziport=6\r") << k << "6";
    QTest::newRow("no final line end") << QByteArray("[ayar]\r\nteraziport=7") << k << "7";
    // The mark stands directly before the bracket; unless it is skipped, the first line would not
    // be seen as a header and the key would belong to no section.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[ayar]\r\nteraziport=8\r\n") << k << "8";
    QTest::newRow("vertical tabs are blanks")
        << QByteArray("[ayar]\n\vteraziport\v=\v9\v\n") << k << "9";
    QTest::newRow("leading zeros are text")
        << QByteArray("[ayar]\nteraziport=000003\n") << k << "000003";
    QTest::newRow("UTF-16 file") << utf16(QStringLiteral("[ayar]\r\nteraziport=12\r\n")) << k
                                 << "12";
    // The comment holds characters that Windows-1254 lacks, which must not disturb the lines after
    // it; the names are also matched in capitals here.
    QTest::newRow("UTF-16 file, Turkish value")
        << utf16(QStringLiteral("; 测试\r\n[AYAR]\r\nTERAZIPORT = ÇİŞ\r\n")) << k << "ÇİŞ";
    QTest::newRow("UTF-16 file, letter outside the code page")
        << utf16(QStringLiteral("[ayar]\r\nteraziport=a₺ő\r\n")) << k << "a??";
    QTest::newRow("other section") << QByteArray("[x]\nteraziport=1\n[ayar]\n") << k << "";
    QTest::newRow("before any section") << QByteArray("teraziport=1\n[ayar]\n") << k << "";
    QTest::newRow("empty value") << QByteArray("[ayar]\nteraziport=\n") << k << "";
    // The first equals sign separates key and value; later ones belong to the value.
    QTest::newRow("equals in value") << QByteArray("[ayar]\nteraziport=a=b\n") << k << "a=b";
    // In Windows-1254 the byte DD is İ and FE is ş.
    QTest::newRow("Windows-1254 text")
        << QByteArray("[ayar]\nteraziport=\xDD\xFE\n") << k << QStringLiteral("İş");
    QTest::newRow("section without closing bracket")
        << QByteArray("[ayar\nteraziport=9\n") << k << "9";
    // Reading cuts a value off after 254 characters, without reporting an error.
    QTest::newRow("300 characters read as 254")
        << QByteArray("[ayar]\nteraziport=" + QByteArray(300, 'x') + "\n") << k
        << QString(254, u'x');
    QTest::newRow("empty file") << QByteArray() << k << "";
    // The length is passed because the content starts with a NUL, at which the constructor would
    // otherwise stop and give an empty array. It counts 3 bytes for the first line, 7 for the
    // header, 4 for the binary entry and 13 for the last line: 27. Change it along with the text.
    QTest::newRow("NUL and binary bytes")
        << QByteArray("\x00\xff\n[ayar]\n\x01=\x02\nteraziport=1\n", 27) << k << "1";
}

void TestProfile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // An empty content still creates a file, so that row differs from missingFileReadsEmpty, where
    // there is none.
    writeBytes(file_, content);
    QCOMPARE(ayaroku(QStringLiteral("ayar"), key, file_), expected);
}

// Each row gives the file before, the one value saved into section "ayar" and the exact file
// expected after. An empty "before" means that no file exists yet.
void TestProfile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // Only the replaced line is rewritten in the plain form key=value, losing its blanks. "a = 1"
    // keeps its spacing and the last section its bare line feeds.
    QTest::newRow("replace in place, rest byte for byte")
        << QByteArray("; top\r\n[x]\r\na = 1\r\n[ayar]\r\n  teraziport = 3 "
                      "\r\nterazihiz=9600\r\n[y]\nb=2\n")
        << "teraziport"
        << "5"
        << QByteArray(
               "; top\r\n[x]\r\na = 1\r\n[ayar]\r\nteraziport=5\r\nterazihiz=9600\r\n[y]\nb=2\n");
    QTest::newRow("replace keeps the line's own end") << QByteArray("[ayar]\nk=1\nj=2\n") << "k"
                                                      << "7" << QByteArray("[ayar]\nk=7\nj=2\n");
    QTest::newRow("replace only the first of duplicates")
        << QByteArray("[ayar]\r\nk=1\r\nk=2\r\n") << "k"
        << "3" << QByteArray("[ayar]\r\nk=3\r\nk=2\r\n");
    // The spelling kept is the one in the file, TERAZIPORT, not the one passed to the call.
    QTest::newRow("replace ignores case, keeps the key's spelling")
        << QByteArray("[AYAR]\r\nTERAZIPORT=1\r\n") << "teraziport"
        << "5" << QByteArray("[AYAR]\r\nTERAZIPORT=5\r\n");
    // The comment's characters do not exist in Windows-1254, so this row fails if the file is
    // passed through that code page on its way back to disk.
    QTest::newRow("UTF-16 file stays UTF-16")
        << utf16(QStringLiteral("; 测试 😀\r\n[ayar]\r\nk=1\r\n")) << "k" << QStringLiteral("İş")
        << utf16(QStringLiteral("; 测试 😀\r\n[ayar]\r\nk=İş\r\n"));
    QTest::newRow("UTF-16 file, new section")
        << utf16(QStringLiteral("[x]\r\na=1\r\n")) << "k"
        << "5" << utf16(QStringLiteral("[x]\r\na=1\r\n[ayar]\r\nk=5\r\n"));
    // The new line goes directly after a=1, not before the next header, so the blank line still
    // separates the two sections.
    QTest::newRow("new key after the section's last key")
        << QByteArray("[ayar]\r\na=1\r\n\r\n[y]\r\nb=2\r\n") << "k"
        << "5" << QByteArray("[ayar]\r\na=1\r\nk=5\r\n\r\n[y]\r\nb=2\r\n");
    QTest::newRow("new key in a section without keys")
        << QByteArray("[ayar]\r\n[y]\r\n") << "k"
        << "5" << QByteArray("[ayar]\r\nk=5\r\n[y]\r\n");
    // The unfinished last line has to be given a line end first; otherwise the new key would run
    // on in the header's line.
    QTest::newRow("new key after a header without line end")
        << QByteArray("[ayar]") << "k"
        << "5" << QByteArray("[ayar]\r\nk=5\r\n");
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[ayar]\r\na=1") << "k"
        << "5" << QByteArray("[ayar]\r\na=1\r\nk=5\r\n");
    QTest::newRow("new section at the end") << QByteArray("[x]\r\na=1") << "k"
                                            << "5" << QByteArray("[x]\r\na=1\r\n[ayar]\r\nk=5\r\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[ayar]\r\nk=1\r\n") << "k"
                                          << "2" << QByteArray("\xEF\xBB\xBF[ayar]\r\nk=2\r\n");
    // Saving an empty string keeps the key with nothing after the equals sign. Taking a key away
    // is a different request, made with std::nullopt through storeValues.
    QTest::newRow("empty value stored as empty entry") << QByteArray("[ayar]\r\nk=1\r\n") << "k"
                                                       << "" << QByteArray("[ayar]\r\nk=\r\n");
    // Reading trims outer blanks, so a value that has them is stored in double quotes, which
    // reading then removes.
    QTest::newRow("outer blanks quoted") << QByteArray() << "k"
                                         << " a " << QByteArray("[ayar]\r\nk=\" a \"\r\n");
    // Reading removes one pair of quotes. Stored bare, 'a' would come back as a; with the added
    // double quotes, the pair removed is the added one.
    QTest::newRow("outer quotes quoted again") << QByteArray() << "k"
                                               << "'a'" << QByteArray("[ayar]\r\nk=\"'a'\"\r\n");
    // A file that the save itself creates is written in Windows-1254, one byte per letter, not in
    // UTF-16 or UTF-8.
    QTest::newRow("Turkish in Windows-1254")
        << QByteArray() << "k" << QStringLiteral("İş") << QByteArray("[ayar]\r\nk=\xDD\xFE\r\n");
}

void TestProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isEmpty())
        writeBytes(file_, before);
    QVERIFY(ayaryaz(QStringLiteral("ayar"), key, value, file_));
    QCOMPARE(readBytes(file_), after);
    // The bytes alone do not show that the reader agrees with the writer, so the value must also
    // come back unchanged.
    QCOMPARE(ayaroku(QStringLiteral("ayar"), key, file_), value);
}

// Input that could not be stored as one line and read back as the same entry. A save must refuse
// it rather than alter the file's structure.
void TestProfile::writeRefusesBrokenLines_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it is, this value would end its own line and add a section [x] with a key of its
    // own.
    QTest::newRow("line feed in value") << "ayar"
                                        << "k"
                                        << "1\n[x]\nk=2";
    QTest::newRow("carriage return in value") << "ayar"
                                              << "k"
                                              << "1\rk=2";
    // Joined from parts so that the NUL really lies inside the string, with a letter after it.
    QTest::newRow("NUL in value") << "ayar"
                                  << "k" << QStringLiteral("a") + QChar(0) + u'b';
    // The line would be k=x=1, which reads as key k with the value x=1.
    QTest::newRow("equals in key") << "ayar"
                                   << "k=x"
                                   << "1";
    QTest::newRow("bracket in section") << "ay]ar"
                                        << "k"
                                        << "1";
    QTest::newRow("empty key") << "ayar"
                               << ""
                               << "1";
    QTest::newRow("empty section") << ""
                                   << "k"
                                   << "1";
    QTest::newRow("key that reads as a comment") << "ayar"
                                                 << ";k"
                                                 << "1";
}

void TestProfile::writeRefusesBrokenLines()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The file already holds the key k, so a refused save that still wrote something, even a
    // partial value, shows up in the byte comparison.
    const QByteArray before("[ayar]\r\nk=old\r\n");
    writeBytes(file_, before);
    QVERIFY(!ayaryaz(section, key, value, file_));
    QCOMPARE(readBytes(file_), before);
}

// Values that look like syntax or lie beyond a limit. The two columns differ only in the last row,
// where 300 characters are saved with success but 254 come back.
void TestProfile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("plain") << "9600"
                           << "9600";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("inner blanks") << "a b"
                                  << "a b";
    QTest::newRow("leading tab") << "\tx"
                                 << "\tx";
    QTest::newRow("double quotes") << "\"x\""
                                   << "\"x\"";
    QTest::newRow("one quote") << "\""
                               << "\"";
    // A semicolon starts a comment only at the beginning of a line; behind "k=" it is part of the
    // value.
    QTest::newRow("semicolon") << ";x"
                               << ";x";
    QTest::newRow("brackets") << "[x]"
                              << "[x]";
    QTest::newRow("300 characters") << QString(300, u'7') << QString(254, u'7');
}

void TestProfile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    QVERIFY(ayaryaz(QStringLiteral("ayar"), QStringLiteral("k"), value, file_));
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("k"), file_), readBack);
}

void TestProfile::missingFileReadsEmpty()
{
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), file_), QString());
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), file_), QString());
    // Asking for a value must not leave an empty file behind.
    QVERIFY(!QFile::exists(file_));
}

// The first call creates the file with its header; the second must find that header and add its
// line under it instead of starting another section.
void TestProfile::firstSaveWritesThreeLines()
{
    QVERIFY(
        ayaryaz(QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("1"), file_));
    QVERIFY(ayaryaz(QStringLiteral("ayar"), QStringLiteral("terazihiz"), QStringLiteral("9600"),
                    file_));
    QCOMPARE(readBytes(file_), QByteArray("[ayar]\r\nteraziport=1\r\nterazihiz=9600\r\n"));
}

// Reads between the two rounds of saves, so the second round has to work from the file as it now
// is. The final byte comparison would show duplicated keys, which a read would hide because the
// first one wins.
void TestProfile::saveAgainReplaces()
{
    const QString ayar = QStringLiteral("ayar");
    QVERIFY(ayaryaz(ayar, QStringLiteral("teraziport"), QStringLiteral("3"), file_));
    QVERIFY(ayaryaz(ayar, QStringLiteral("terazihiz"), QStringLiteral("9600"), file_));
    QCOMPARE(ayaroku(ayar, QStringLiteral("teraziport"), file_), QStringLiteral("3"));
    QCOMPARE(ayaroku(ayar, QStringLiteral("terazihiz"), file_), QStringLiteral("9600"));
    QVERIFY(ayaryaz(ayar, QStringLiteral("teraziport"), QStringLiteral("5"), file_));
    QVERIFY(ayaryaz(ayar, QStringLiteral("terazihiz"), QStringLiteral("19200"), file_));
    QCOMPARE(readBytes(file_), QByteArray("[ayar]\r\nteraziport=5\r\nterazihiz=19200\r\n"));
}

void TestProfile::sectionWithoutSpeed()
{
    writeBytes(file_, "[ayar]\r\nteraziport=2\r\n");
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), file_), QString());
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), file_),
             QStringLiteral("2"));
}

// The parent folder is not created for the caller: the save reports failure, and a read from the
// same path gives an empty string, just as for a missing file.
void TestProfile::missingFolder()
{
    const QString file = ayarmodul::ayaryolu(dir_->filePath(QStringLiteral("missing")));
    QVERIFY(
        !ayaryaz(QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("3"), file));
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), file), QString());
}

// Several values in one replacement of the file: all of them or, when one is
// refused, none; a key taken away leaves no empty line or section behind.
void TestProfile::groupStore_data()
{
    using V = ayarmodul::Value;
    QTest::addColumn<QByteArray>("before"); // "-": no file
    QTest::addColumn<QList<V>>("values");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("after"); // "<missing>": no file
    // Each value is given as section, key and text.
    QTest::newRow("port and speed together")
        << QByteArray("; top\r\n[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n")
        << QList<V>{{"ayar", "teraziport", "5"}, {"ayar", "terazihiz", "19200"}} << true
        << QByteArray("; top\r\n[ayar]\r\nteraziport=5\r\nterazihiz=19200\r\n");
    // Sections appear in the order in which the list first names them, and the two "ayar" values
    // share one header.
    QTest::newRow("entry, port and speed into no file")
        << QByteArray("-")
        << QList<V>{{"portlar", "com2", "/dev/x"},
                    {"ayar", "teraziport", "2"},
                    {"ayar", "terazihiz", "9600"}}
        << true
        << QByteArray("[portlar]\r\ncom2=/dev/x\r\n[ayar]\r\nteraziport=2\r\nterazihiz=9600\r\n");
    // std::nullopt in place of a text takes the key's whole line away, including its line end. The
    // mixed line ends around it stay as they were.
    QTest::newRow("a key taken away, the rest byte for byte")
        << QByteArray("; top\r\n[ayar]\nk=1\nteraziport=2\n[y]\r\nb=2\r\n")
        << QList<V>{{"ayar", "teraziport", std::nullopt}} << true
        << QByteArray("; top\r\n[ayar]\nk=1\n[y]\r\nb=2\r\n");
    // Without its only key the section would be an empty header, so [portlar] disappears too.
    QTest::newRow("a section that held that key alone goes with it")
        << QByteArray("[ayar]\r\nk=1\r\n[portlar]\r\ncom2=/dev/x\r\n[y]\r\nb=2\r\n")
        << QList<V>{{"portlar", "com2", std::nullopt}} << true
        << QByteArray("[ayar]\r\nk=1\r\n[y]\r\nb=2\r\n");
    // Removing what is not there counts as success, since the file already is as asked.
    QTest::newRow("a key that is not there: nothing changes")
        << QByteArray("[ayar]\r\nk=1\r\n") << QList<V>{{"ayar", "j", std::nullopt}} << true
        << QByteArray("[ayar]\r\nk=1\r\n");
    // The first value is acceptable by itself. It must still not reach the file, because the line
    // feed in the second one makes the whole group fail.
    QTest::newRow("one value refused: none is stored")
        << QByteArray("[ayar]\r\nteraziport=3\r\n")
        << QList<V>{{"ayar", "teraziport", "5"}, {"ayar", "terazihiz", "96\n[x]"}} << false
        << QByteArray("[ayar]\r\nteraziport=3\r\n");
}

void TestProfile::groupStore()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<ayarmodul::Value>, values);
    QFETCH(bool, stored);
    QFETCH(QByteArray, after);
    if (before != "-")
        writeBytes(file_, before);
    QCOMPARE(ayarmodul::storeValues(values, file_), stored);
    QCOMPARE(readBytes(file_), after);
}

// Runs the same interleaving through ayaryaz and through storeValues, since both read the file and
// then replace it.
void TestProfile::noSaveLostBetweenReadAndReplace_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("one key") << false;
    QTest::newRow("a group") << true;
}

// Another program's save that comes while a store holds what it read is
// neither lost under the store's replacement nor lets it lose its own.
void TestProfile::noSaveLostBetweenReadAndReplace()
{
    QFETCH(bool, group);
    using ayarmodul::ayaroku;
    writeBytes(file_, "[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n");
    // Starts as false and is set by the other save's own result, so a save that never ran cannot
    // pass as stored.
    bool otherStored = false;
    // Set up before the store under test. The other save uses a section that is not in the file
    // yet, so a store that wrote back only what it had read earlier would visibly drop it.
    SaveBetween other([&] {
        otherStored = ayarmodul::ayaryaz(QStringLiteral("ekran"), QStringLiteral("model"),
                                         QStringLiteral("led8"), file_);
    });
    const bool stored =
        group
            ? ayarmodul::storeValues(
                  {{QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("5")},
                   {QStringLiteral("ayar"), QStringLiteral("terazihiz"), QStringLiteral("19200")}},
                  file_)
            : ayarmodul::ayaryaz(QStringLiteral("ayar"), QStringLiteral("teraziport"),
                                 QStringLiteral("5"), file_);
    // Comes before the checks, which need the other save's outcome and the file's final state.
    other.finish();
    QVERIFY(stored);
    QVERIFY(other.started());
    QVERIFY(otherStored);
    QCOMPARE(ayaroku(QStringLiteral("ekran"), QStringLiteral("model"), file_),
             QStringLiteral("led8"));
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), file_),
             QStringLiteral("5"));
    // The single save does not touch the speed, so 9600 must survive it; the group sets it to
    // 19200.
    QCOMPARE(ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), file_),
             group ? QStringLiteral("19200") : QStringLiteral("9600"));
}

// entries follows the rules of a single read: COM3 repeats com3 in other capitals and is dropped
// in favour of the first, the commented com4 is skipped, and com1 belongs to [x]. The rest keeps
// the file's order, so com10 comes after com3.
void TestProfile::listsKeys()
{
    writeBytes(
        file_,
        "[portlar]\r\ncom3=/dev/a\r\nCOM3=/dev/b\r\n;com4=x\r\ncom10=/dev/c\r\n[x]\r\ncom1=y\r\n");
    QByteArrayList keys, values;
    for (const auto &[key, value] : ayarmodul::profile::entries("portlar", file_)) {
        keys.append(key);
        values.append(value);
    }
    QCOMPARE(keys, (QByteArrayList{"com3", "com10"}));
    QCOMPARE(values, (QByteArrayList{"/dev/a", "/dev/c"}));
}

// The settings file's path is the given folder plus a fixed file name. Where the platform
// separates folders with a forward slash, the conversion changes nothing and the text is compared
// as written.
void TestProfile::settingsPathBesideProgram()
{
    // In the platform's own spelling: "C:\\tool\\noxilvar.dll" on Windows.
    QCOMPARE(ayarmodul::ayaryolu(QStringLiteral("/opt/tool")),
             QDir::toNativeSeparators(QStringLiteral("/opt/tool/noxilvar.dll")));
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file is included
// below because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
