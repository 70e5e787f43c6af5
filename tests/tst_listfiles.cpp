/*
 * Tests saving list widgets to text files, loading them back, and keeping a window on top. A save
 * writes one item per line in Windows-1254, while a load splits at commas and line ends and
 * honours quotes, so a round trip may change the items. The field reader is tested on whole data,
 * on data cut into pieces and on random bytes. Tests that need a file use a path in a temporary
 * folder that is renewed before each run.
 */
#include "settings/listfile.h"
#include "settingsui/listwidgets.h"
#include "widgetsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace ayarmodul;

namespace {

QStringList itemsOf(const QListWidget &list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items.append(list.item(i)->text());
    return items;
}

// Gives a marker text when the file can't be opened, so that a missing file isn't mistaken for an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces existing content. The file is closed on return, so the data is complete before a test
// loads it.
void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Whether the window is in the topmost band: on Windows as the system sees
// its handle, elsewhere as Qt's window flag asks the window manager.
bool topmost(QWidget *form)
{
#ifdef Q_OS_WIN
    return (GetWindowLongPtrW(reinterpret_cast<HWND>(form->winId()), GWL_EXSTYLE) &
            WS_EX_TOPMOST) != 0;
#else
    return form->windowFlags() & Qt::WindowStaysOnTopHint;
#endif
}

} // namespace

class TestListFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void saveThenLoad_data();
    void saveThenLoad();
    void fields_data();
    void fields();
    void fieldsInAnyPieces();
    void hostileInputEnds();
    void emptyListSavesNothing();
    void loadMissingFile();
    void loadBehindExistingItems();
    void saveIntoMissingFolderShowsError();
    void windowOrder();

private:
    // Owns the folder of the current run; replacing or destroying it deletes the folder with its
    // files.
    std::unique_ptr<QTemporaryDir> dir_;
    // Just a path: no file exists there until a test writes one.
    QString file_;
};

// Qt Test calls this before each test function and each data row, so no row sees files left by
// another.
void TestListFiles::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    file_ = dir_->filePath(QStringLiteral("liste.txt"));
}

void TestListFiles::saveThenLoad_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("loaded");
    // Items are written without added quotes, so a comma inside one becomes a separator on
    // loading: two items come back as three.
    QTest::newRow("comma splits an item")
        << QStringList{"first", "second,part"} << QByteArray("first\r\nsecond,part\r\n")
        << QStringList{"first", "second", "part"};
    QTest::newRow("quoted comma stays one item")
        << QStringList{"\"a,b\"", "c"} << QByteArray("\"a,b\"\r\nc\r\n") << QStringList{"a,b", "c"};
    QTest::newRow("Turkish in Windows-1254")
        << QStringList{"İŞ", "ğü"} << QByteArray("\xDD\xDE\r\n\xF0\xFC\r\n")
        << QStringList{"İŞ", "ğü"};
    // An empty item is saved as a bare line end and comes back as an empty item. Blanks around a
    // text aren't trimmed.
    QTest::newRow("empty item and blanks kept")
        << QStringList{"", " a "} << QByteArray("\r\n a \r\n") << QStringList{"", " a "};
}

void TestListFiles::saveThenLoad()
{
    QFETCH(QStringList, items);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, loaded);
    QListWidget source;
    source.addItems(items);
    listekaydet(&source, file_);
    QCOMPARE(readBytes(file_), bytes);
    QListWidget target;
    listeyukle(&target, file_);
    QCOMPARE(itemsOf(target), loaded);
}

void TestListFiles::fields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    // A lone CR ends a field, and the last field counts even without a line end.
    QTest::newRow("CR") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("empty line in the middle")
        << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    // The comma opens a further field, which the line end closes as empty. A lone comma likewise
    // gives two empty fields.
    QTest::newRow("trailing comma") << QByteArray("a,\r\n") << QStringList{"a", ""};
    QTest::newRow("lone comma") << QByteArray(",") << QStringList{"", ""};
    QTest::newRow("quoted line end") << QByteArray("\"a\r\nb\",c") << QStringList{"a\r\nb", "c"};
    // With no closing quote, the commas and line ends up to the end of the data belong to the
    // field.
    QTest::newRow("quote open to the end")
        << QByteArray("x,\"abc,d\r\n") << QStringList{"x", "abc,d\r\n"};
    QTest::newRow("text after closing quote") << QByteArray("\"a\"b,c") << QStringList{"ab", "c"};
    QTest::newRow("quote inside a field") << QByteArray("a\"b,c") << QStringList{"a\"b", "c"};
    // A quote has its special meaning only at the start of a field. The blank comes first here, so
    // the quotes stay as text and the comma splits.
    QTest::newRow("blank before quote") << QByteArray(" \"a,b\"") << QStringList{" \"a", "b\""};
    // Gives one empty field, whereas an empty file gives none.
    QTest::newRow("empty quoted") << QByteArray("\"\"") << QStringList{""};
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3)
                              << QStringList{QStringLiteral("a") + QChar(0) + u'b'};
}

void TestListFiles::fields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, fields);
    QCOMPARE(readListFields(bytes), fields);
}

void TestListFiles::fieldsInAnyPieces()
{
    QByteArray data;
    // A fixed seed keeps the data the same from run to run, so a failure can be repeated.
    QRandomGenerator rng(7);
    const char alphabet[] = "ab,\"\r\n \xDD";
    for (int i = 0; i < 4000; ++i)
        data.append(alphabet[rng.bounded(int(sizeof alphabet) - 1)]);
    const QStringList whole = readListFields(data);
    // Small pieces cut between CR and LF and inside quoted fields, so the reader must carry its
    // state from one feed to the next.
    for (int piece : {1, 2, 3, 7, 1000}) {
        QStringList got;
        ListFieldReader reader([&](const QString &f) { got.append(f); });
        for (qsizetype i = 0; i < data.size(); i += piece)
            reader.feed(
                QByteArrayView(data).sliced(i, std::min<qsizetype>(piece, data.size() - i)));
        // Delivers a last field that no line end has closed.
        reader.finish();
        QCOMPARE(got, whole);
    }
}

void TestListFiles::hostileInputEnds()
{
    // One 8 MB line without a line end, an 8 MB quoted field left open, and random bytes.
    QCOMPARE(readListFields(QByteArray(8 << 20, 'x')).size(), 1);
    // The opening quote turns all the commas into text, so one field is expected, not millions.
    QCOMPARE(readListFields("\"" + QByteArray(8 << 20, ',')).size(), 1);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(11);
    for (char &c : noise)
        c = char(rng.bounded(256));
    writeBytes(file_, noise);
    QListWidget list;
    listeyukle(&list, file_);
    QVERIFY(list.count() > 0);
}

void TestListFiles::emptyListSavesNothing()
{
    QListWidget empty;
    listekaydet(&empty, file_);
    QVERIFY(!QFile::exists(file_));
    // An empty list must leave an existing file alone as well, not truncate it.
    writeBytes(file_, "keep\r\n");
    listekaydet(&empty, file_);
    QCOMPARE(readBytes(file_), QByteArray("keep\r\n"));
}

void TestListFiles::loadMissingFile()
{
    QListWidget list;
    list.addItem(QStringLiteral("x"));
    // A missing file is no error: no message appears, and the items already present stay.
    const QList<SeenMessage> seen = answerMessages([&] { listeyukle(&list, file_); });
    QCOMPARE(seen.size(), 0);
    QCOMPARE(itemsOf(list), QStringList{"x"});
    // An empty file adds nothing either.
    writeBytes(file_, QByteArray());
    listeyukle(&list, file_);
    QCOMPARE(itemsOf(list), QStringList{"x"});
}

void TestListFiles::loadBehindExistingItems()
{
    writeBytes(file_, "b\r\nc\r\n");
    QListWidget list;
    list.addItem(QStringLiteral("a"));
    listeyukle(&list, file_);
    QCOMPARE(itemsOf(list), (QStringList{"a", "b", "c"}));
}

void TestListFiles::saveIntoMissingFolderShowsError()
{
    QListWidget list;
    list.addItem(QStringLiteral("a"));
    // The parent folder doesn't exist, so the file can't be created and the save has to report it.
    const QString path = dir_->filePath(QStringLiteral("missing/liste.txt"));
    const QList<SeenMessage> seen = answerMessages([&] { listekaydet(&list, path); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Error"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, 1);
    QVERIFY(seen[0].applicationModal);
    QCOMPARE(seen[0].text, QStringLiteral("Error In WriteList\r\r2 - No such file or directory"));
    QVERIFY(!QFile::exists(path));
}

void TestListFiles::windowOrder()
{
    QWidget form;
    form.setGeometry(120, 80, 300, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Taken after the window is exposed, since the window manager may have moved it from the
    // requested place.
    const QRect before = form.geometry();

    formustte(&form);
    QVERIFY(topmost(&form));
    QCOMPARE(form.geometry(), before);
    // Changing window flags in Qt hides a widget, so a visible form has to be shown again
    // afterwards.
    QVERIFY(form.isVisible());

    formustteiptal(&form);
    QVERIFY(!topmost(&form));
    QCOMPARE(form.geometry(), before);
    QVERIFY(form.isVisible());

    // A hidden window stays hidden.
    form.hide();
    // A hidden form gets the flag but must not be shown by it.
    formustte(&form);
    QVERIFY(topmost(&form));
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestListFiles)
#include "tst_listfiles.moc"
