// The virtual display's window over a long session.
#include "display/commandsets.h"
#include "display/layouts.h"
#include "displaymodel.h"
#include "displaywindow.h"
#include "ledview.h"
#include "settings/codepage.h"

#include "ink.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTime>

#include <algorithm>
#include <cstddef>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the heap has handed out and not taken back. The sanitizers keep
// a heap of their own, which mallinfo2 does not see.
std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Light on black as dark on white, so that inkMarks reads it.
QImage lightInk(const QImage &image)
{
    QImage ink(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink.setPixel(x, y, qGray(image.pixel(x, y)) > 60 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return ink;
}

// The width of a lamp's caption's ink, drawn alone, unlit, with room all round.
int captionWidthAlone(const QString &caption, const QFont &font)
{
    const QFontMetrics metrics(font);
    QImage canvas(metrics.horizontalAdvance(caption) + 4 * metrics.height(), 3 * metrics.height(),
                  QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(QColor(110, 90, 40)); // an unlit caption's colour
    painter.drawText(QPoint(2 * metrics.height(), 2 * metrics.height()), caption);
    painter.end();
    return inkWidth(lightInk(canvas));
}

} // namespace

class TestDisplayWindow : public QObject {
    Q_OBJECT
private slots:
    void memoryStaysFlat();
    void logLines_data();
    void logLines();
    void clearAndModelSwitch();
    void emulationFromTheCommandLine();
    void wholeBurstsAtTheDefaultSize();
    void brightnessAndCursorShow_data();
    void brightnessAndCursorShow();
    void commandsNamedInTheLog();
    void tableSwitch();
    void everyModelNamesItsCommands_data();
    void everyModelNamesItsCommands();
    void captionsWholeWhenNarrow_data();
    void captionsWholeWhenNarrow();
};

void TestDisplayWindow::memoryStaysFlat()
{
    DisplayWindow window(QStringLiteral("led8"), Emulation::Mixed, std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    QVERIFY(log);
    const QByteArray message = QByteArray::fromHex("1B51413132332E39350D");
    const QByteArray burst(4096, 'x'); // what one read of a busy line brings
    window.show();
    // Bursts as they come on a line, the window drawn between them.
    auto feed = [&](int count) {
        for (int i = 0; i < count; ++i) {
            window.receive(i % 10 == 0 ? burst : message);
            window.flushLog(); // as the line does once it is read empty
            if (i % 100 == 99)
                QCoreApplication::processEvents();
        }
    };
    // Fill the log to its cap first; from then on nothing may grow.
    feed(3000);
    const std::size_t before = heapInUse();
    QVERIFY2(before > 0, "the heap in use cannot be read here");
    feed(10000);
    const std::size_t after = heapInUse();
    QCOMPARE(log->count(), 2000);
    QVERIFY(log->item(1998)->text().endsWith(u"1B 51 41 31 32 33 2E 39 35 0D  <ESC>QA123.95<CR>"));
    // A long burst goes on over lines of whole bytes, its name below.
    window.receive(QByteArray(40, '\x0D'));
    window.flushLog();
    QCOMPARE(log->count(), 2000);
    QStringList hex(32, QStringLiteral("0D"));
    QVERIFY(log->item(1997)->text().endsWith(hex.join(u' ') + QStringLiteral("  ") +
                                             QStringLiteral("<CR>").repeated(32)));
    hex.resize(8);
    QVERIFY(log->item(1998)->text().endsWith(hex.join(u' ') + QStringLiteral("  ") +
                                             QStringLiteral("<CR>").repeated(8)));
    QVERIFY(log->item(1999)->text().endsWith(u"tanınmadı"));
    // 10 000 messages at 0.4 KB each would be 4 MB.
    QVERIFY2(after < before + 2 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
}

void TestDisplayWindow::logLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("test 4") << QByteArray::fromHex("1B51413132332E39350D")
                            << "12:34:56.789  1B 51 41 31 32 33 2E 39 35 0D  <ESC>QA123.95<CR>";
    QTest::newRow("Turkish letters")
        << QByteArray("\xC7\xDD\xDE\xFD\xF0") << "12:34:56.789  C7 DD DE FD F0  ÇİŞığ";
    QTest::newRow("unnamed control bytes")
        << QByteArray("\x00\x01\x7F", 3) << "12:34:56.789  00 01 7F  ···";
    QTest::newRow("positioning") << QByteArray("\x1F\x24\x01\x02\x0C")
                                 << "12:34:56.789  1F 24 01 02 0C  <US>$··<CLR>";
}

void TestDisplayWindow::logLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QCOMPARE(logLine(QTime(12, 34, 56, 789), bytes), line);
}

void TestDisplayWindow::clearAndModelSwitch()
{
    DisplayWindow window(QStringLiteral("led8"), Emulation::Mixed, std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QByteArray test4 = QByteArray::fromHex("1B51413132332E39350D");
    const QStringList blankLed = {QStringLiteral("|        |")};
    window.receive(test4);
    window.flushLog();
    QCOMPARE(window.shown(), QStringList{"|   123.95|"});
    auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    QCOMPARE(log->count(), 2); // the bytes, and the command they make

    // The button, then the key.
    window.findChild<QPushButton *>(QStringLiteral("temizle"))->click();
    QCOMPARE(window.shown(), blankLed);
    QCOMPARE(log->count(), 0);
    window.receive(test4);
    QTest::keyClick(window.windowHandle(), Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(window.shown(), blankLed); // a shortcut presses the button visibly
    QCOMPARE(log->count(), 0);

    // The other model starts clean, whatever came before.
    window.receive(QByteArray("ABC"));
    auto *model = window.findChild<QComboBox *>(QStringLiteral("model"));
    model->setCurrentIndex(model->findData(QStringLiteral("vfd2x20")));
    QCOMPARE(window.shown(), (QStringList{"|                    |", "|                    |"}));

    // The command set is chosen beside the model, for the 2×20 model only;
    // choosing one starts it blank.
    auto *emulation = window.findChild<QComboBox *>(QStringLiteral("emulation"));
    QVERIFY(emulation->isEnabled());
    window.receive(QByteArray("XYZ"));
    emulation->setCurrentIndex(emulation->findData(int(Emulation::Aedex)));
    QCOMPARE(window.shown(), (QStringList{"|                    |", "|                    |"}));
    window.receive(QByteArray("!#2ALT\r\x1bQAUST\r"));
    // AEDEX has no ESC Q A: its letters are shown as text.
    QCOMPARE(window.shown(), (QStringList{"|QAUST               |", "|ALT                 |"}));
    model->setCurrentIndex(model->findData(QStringLiteral("led8")));
    QVERIFY(!emulation->isEnabled());
}

void TestDisplayWindow::emulationFromTheCommandLine()
{
    DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Cd5220, std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("emulation"))->currentText(),
             QStringLiteral("CD5220"));
    window.receive(QByteArray("\x1bQBALT\r"));
    QCOMPARE(window.shown(), (QStringList{"|                    |", "|ALT                 |"}));
}

// A burst of up to 32 bytes is read whole, hex and text, in the window as it
// opens: the lines wrap, nothing is cut and nothing scrolls sideways.
void TestDisplayWindow::wholeBurstsAtTheDefaultSize()
{
    DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Mixed, std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QByteArray burst = QByteArray::fromHex("1B401F2401");
    burst += "ULKER KEK 3,65 TL. ";
    burst += QByteArray::fromHex("1F240102");
    burst += "TOPLAM";
    burst = burst.left(32);
    QCOMPARE(burst.size(), 32);
    window.receive(burst);
    window.flushLog();
    QListWidgetItem *item = log->item(0);
    QTRY_VERIFY(log->visualItemRect(item).height() > 0);
    const QRect shown = log->visualItemRect(item);
    const QRect room(0, 0, log->viewport()->width() - 2 * log->spacing(), 100000);
    const QRect needed =
        QFontMetrics(log->font())
            .boundingRect(room, Qt::TextWordWrap | Qt::TextWrapAnywhere, item->text());
    QVERIFY2(
        needed.height() <= shown.height(),
        qPrintable(
            QStringLiteral("%1 px needed, %2 shown").arg(needed.height()).arg(shown.height())));
    QVERIFY(shown.width() <= log->viewport()->width());
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);
    QVERIFY(item->text().contains(u"<US>$"));
}

// Every command set's brightness and cursor tests, as the tool sends them,
// change what the 2×20 display shows: dimmer characters, a cursor mark.
void TestDisplayWindow::brightnessAndCursorShow_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QByteArray>("low");
    QTest::addColumn<QByteArray>("full");
    QTest::addColumn<QByteArray>("cursorOn");
    QTest::addColumn<QByteArray>("cursorOff");
    int sets = 0;
    for (const display::CommandSet &set : display::commandSets()) {
        QByteArray bytes[4];
        const char *names[] = {"parlaklik-dusuk", "parlaklik-tam", "imlec-acik", "imlec-kapali"};
        int found = 0;
        for (const display::SetTest &test : set.tests) {
            for (int i = 0; i < 4; ++i) {
                if (qstrcmp(test.name, names[i]) == 0) {
                    bytes[i] = codepage::encode(display::setTestWrite(test, {}));
                    ++found;
                }
            }
        }
        if (found == 0)
            continue;
        QCOMPARE(found, 4);
        QTest::addRow("%s", set.name)
            << QString::fromLatin1(set.name) << bytes[0] << bytes[1] << bytes[2] << bytes[3];
        ++sets;
    }
    QCOMPARE(sets, 3); // epson, cd5220, utc
}

void TestDisplayWindow::brightnessAndCursorShow()
{
    QFETCH(QString, set);
    QFETCH(QByteArray, low);
    QFETCH(QByteArray, full);
    QFETCH(QByteArray, cursorOn);
    QFETCH(QByteArray, cursorOff);
    DisplayWindow window(QStringLiteral("vfd2x20"), *emulationByName(set), std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<QWidget *>(QStringLiteral("vfd2x20"));
    QVERIFY(view);
    // The brightest pixel on the display, and the display's picture.
    const auto brightest = [&] {
        const QImage image = view->grab().toImage();
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    };
    window.receive(QByteArray(20, '8'));
    const int bright = brightest();
    window.receive(low);
    const int dim = brightest();
    QVERIFY2(dim < bright * 3 / 4, qPrintable(QStringLiteral("%1 then %2").arg(bright).arg(dim)));
    window.receive(full);
    QCOMPARE(brightest(), bright);

    const QImage before = view->grab().toImage();
    window.receive(cursorOn);
    QVERIFY(view->grab().toImage() != before);
    window.receive(cursorOff);
    QCOMPARE(view->grab().toImage(), before);
}

// Under a command set, the log names each command the 2×20 display read,
// under the burst that ended it.
void TestDisplayWindow::commandsNamedInTheLog()
{
    DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Cd5220, std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    auto *model = window.findChild<QComboBox *>(QStringLiteral("model"));
    auto *emulation = window.findChild<QComboBox *>(QStringLiteral("emulation"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto test = display::setTestByName(u"cd5220:iki-satir");
    QVERIFY(test);
    const QByteArray bytes = codepage::encode(display::setTestWrite(*test->test, {}));
    const auto rows = [&] {
        QStringList texts;
        for (int i = 0; i < log->count(); ++i)
            texts << log->item(i)->text();
        return texts;
    };
    const QString indent(14, u' ');
    const auto namesFrom = [&](int first) {
        QStringList names;
        for (int i = first; i < log->count(); ++i) {
            if (log->item(i)->text().startsWith(indent))
                names << log->item(i)->text().mid(indent.size());
        }
        return names;
    };
    // Half the message, then the rest: an unfinished command is held, and
    // each line of bytes is followed by the names of the commands it ends.
    window.receive(bytes.first(20));
    QCOMPARE(log->count(), 0);
    window.receive(bytes.sliced(20));
    window.flushLog();
    QStringList shown = rows();
    QCOMPARE(shown.size(), 4);
    QVERIFY(shown.at(0).endsWith(u"<ESC>QAULKER KEK 3,65 TL.  <CR>"));
    QCOMPARE(shown.at(1), indent + QStringLiteral("ESC Q A \"ULKER KEK 3,65 TL.  \" CR üst satır"));
    QVERIFY(shown.at(2).endsWith(u"<ESC>QBTOPLAM : 12,95 TL.  <CR>"));
    QCOMPARE(shown.at(3), indent + QStringLiteral("ESC Q B \"TOPLAM : 12,95 TL.  \" CR alt satır"));
    // The LED model reads the same bytes its own way, from its start.
    model->setCurrentIndex(model->findData(QStringLiteral("led8")));
    window.receive(bytes);
    window.flushLog();
    const QStringList led = namesFrom(4);
    QCOMPARE(led.size(), 2);
    QCOMPARE(led.at(0), QStringLiteral("ESC Q A \"ULKER KEK 3,65 TL.  \" CR fiyat"));
    QVERIFY(led.at(1).startsWith(QStringLiteral("ESC Q B T O P L A M")));
    QVERIFY(led.at(1).endsWith(QStringLiteral("20 20 CR tanınmadı")));
    model->setCurrentIndex(model->findData(QStringLiteral("vfd2x20")));
    // The mixed set's own table is said as the set changes; it names the
    // same bytes as its displays read them.
    emulation->setCurrentIndex(emulation->findData(int(Emulation::Mixed)));
    QCOMPARE(log->item(log->count() - 1)->text(),
             indent + QStringLiteral("karakter tablosu WINDOWS-1254 (anahtar)"));
    const int before = log->count();
    window.receive(bytes);
    window.flushLog();
    QCOMPARE(log->count(), before + 4);
    QCOMPARE(namesFrom(before),
             (QStringList{QStringLiteral("ESC Q A \"ULKER KEK 3,65 TL.  \" CR üst satır"),
                          QStringLiteral("ESC Q B \"TOPLAM : 12,95 TL.  \" CR alt satır")}));
    // Another set is read from its own start.
    emulation->setCurrentIndex(emulation->findData(int(Emulation::Epson)));
    window.receive(QByteArray("\x1f\x43\x01", 3));
    window.flushLog();
    QCOMPARE(log->item(log->count() - 1)->text(), indent + QStringLiteral("US C 01 imleç açık"));
    // A read of thousands of one-byte commands names its first 64 and counts
    // the rest, so that the window keeps up with any line.
    log->clear();
    window.receive(QByteArray("A\x00", 2).repeated(2048));
    const QStringList names = namesFrom(0);
    QCOMPARE(names.size(), 65);
    QCOMPARE(names.first(), QStringLiteral("\"A\" yazı"));
    QCOMPARE(names.at(1), QStringLiteral("00 tanınmadı"));
    const qsizetype lines = log->count() - names.size();
    QVERIFY(lines > 0);
    // Each byte ends a run of its own, named once the line it is in is out.
    QCOMPARE(log->item(log->count() - 1)->text(),
             indent + QStringLiteral("… ve %1 komut daha").arg(lines * 32 - 64));
}

// The writes of one of the eleven tests, or of a set's test.
QList<QByteArray> writesOf(const QString &test)
{
    QList<QByteArray> writes;
    if (const int index = display::testByName(test); index >= 0) {
        for (const QString &write : display::layoutWrites(index, {}))
            writes << codepage::encode(write);
    } else if (const auto ref = display::setTestByName(test)) {
        writes << codepage::encode(display::setTestWrite(*ref->test, {}));
    }
    return writes;
}

// Each model and mode names the commands it reads: the LED model its price,
// lamps and clear, the 2×20 model in its mixed mode and under each set.
void TestDisplayWindow::everyModelNamesItsCommands_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("emulation");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QStringList>("names");
    const int mixed = int(Emulation::Mixed);
    QTest::newRow("led8, test 4") << "led8" << mixed << "4"
                                  << QStringList{"ESC Q A \"123.95\" CR fiyat"};
    QTest::newRow("led8, a lamp") << "led8" << mixed << "led8:lamba-4"
                                  << QStringList{"ESC s 4 para üstü lambası"};
    QTest::newRow("led8, clear") << "led8" << mixed << "led8:temizle"
                                 << QStringList{"CLR ekranı sil"};
    QTest::newRow("vfd2x20 mixed, double line")
        << "vfd2x20" << mixed << "cift"
        << QStringList{"\"ULKER KEK 3,65 TL.  \" yazı", "\"TOPLAM : 12,95 TL.  \" yazı"};
    QTest::newRow("vfd2x20 mixed, test 4")
        << "vfd2x20" << mixed << "4" << QStringList{"ESC Q A \"123.95\" CR üst satır"};
    QTest::newRow("vfd2x20 mixed, Epson's two lines")
        << "vfd2x20" << mixed << "epson:iki-satir"
        << QStringList{"ESC @ sıfırla", "US $ 01 01 imleç 1,1", "\"ULKER KEK 3,65 TL.  \" yazı",
                       "US $ 01 02 imleç 1,2", "\"TOPLAM : 12,95 TL.  \" yazı"};
    QTest::newRow("vfd2x20 mixed, CD5220's two lines")
        << "vfd2x20" << mixed << "cd5220:iki-satir"
        << QStringList{"ESC Q A \"ULKER KEK 3,65 TL.  \" CR üst satır",
                       "ESC Q B \"TOPLAM : 12,95 TL.  \" CR alt satır"};
    QTest::newRow("vfd2x20 epson, two lines")
        << "vfd2x20" << int(Emulation::Epson) << "epson:iki-satir"
        << QStringList{"ESC @ sıfırla", "US $ 01 01 imleç 1,1", "\"ULKER KEK 3,65 TL.  \" yazı",
                       "US $ 01 02 imleç 1,2", "\"TOPLAM : 12,95 TL.  \" yazı"};
    QTest::newRow("vfd2x20 utc, brightness")
        << "vfd2x20" << int(Emulation::Utc) << "utc:parlaklik-dusuk"
        << QStringList{"EOT 20 parlaklık %20"};
    QTest::newRow("vfd2x20 aedex, two lines")
        << "vfd2x20" << int(Emulation::Aedex) << "aedex:iki-satir"
        << QStringList{"! # 1 \"ULKER KEK 3,65 TL.  \" CR üst satır",
                       "! # 2 \"TOPLAM : 12,95 TL.  \" CR alt satır"};
}

void TestDisplayWindow::everyModelNamesItsCommands()
{
    QFETCH(QString, model);
    QFETCH(int, emulation);
    QFETCH(QString, test);
    QFETCH(QStringList, names);
    DisplayWindow window(model, Emulation(emulation), std::nullopt, QStringLiteral("/dev/pts/99"),
                         QStringLiteral("sanalekran.tty"));
    auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    const QList<QByteArray> writes = writesOf(test);
    QVERIFY(!writes.isEmpty());
    const QString indent(14, u' ');
    // The log after each write came in two reads, split at `split`, and the
    // line went quiet: lines without their times, and names.
    const auto logged = [&](qsizetype split) {
        window.clear();
        for (const QByteArray &write : writes) {
            const qsizetype at = std::min(split, write.size());
            window.receive(write.first(at));
            window.receive(write.sliced(at));
            window.flushLog();
        }
        QStringList shown;
        for (int i = 0; i < log->count(); ++i)
            shown << log->item(i)->text().mid(indent.size());
        return shown;
    };
    const QStringList whole = logged(0);
    QStringList named;
    for (int i = 0; i < log->count(); ++i) {
        if (log->item(i)->text().startsWith(indent))
            named << whole.at(i);
    }
    QCOMPARE(named, names);
    // Split anywhere, the log's lines are the same: no word or command is
    // broken at a read's end.
    const qsizetype longest = std::max_element(writes.begin(), writes.end(), [](auto &a, auto &b) {
                                  return a.size() < b.size();
                              })->size();
    for (qsizetype split = 1; split < longest; ++split) {
        const QStringList parts = logged(split);
        QVERIFY2(parts == whole, qPrintable(QStringLiteral("split at %1: ").arg(split) +
                                            parts.join(QStringLiteral(" | "))));
    }
}

// How narrow the window may get: at its least, on a 1366-pixel screen at
// scale 1.5 (the room right of the main window), and at its usual width.
void TestDisplayWindow::captionsWholeWhenNarrow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wholePath");
    QTest::newRow("narrowest") << 0 << false;
    QTest::newRow("1366 at 1.5") << 380 << true;
    QTest::newRow("usual") << 560 << true;
}

// Each lamp's caption is drawn whole within its quarter of the LED view, up
// to the next lamp; and, from the width a 1366-pixel screen at 1.5 gives, the
// device and link path is shown in full.
// The table is the display's switch: the set's factory one until the operator
// picks one, which then holds over a change of set; a command's own choice is
// said beside it.
void TestDisplayWindow::tableSwitch()
{
    DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Epson, std::nullopt,
                         QStringLiteral("/dev/pts/99"), QStringLiteral("sanalekran.tty"));
    auto *table = window.findChild<QComboBox *>(QStringLiteral("table"));
    auto *now = window.findChild<QLabel *>(QStringLiteral("tableNow"));
    auto *emulation = window.findChild<QComboBox *>(QStringLiteral("emulation"));
    auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    QVERIFY(table && now && emulation && log);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto upper = [&window] { return window.shown().first().mid(1, 20).trimmed(); };
    QCOMPARE(table->currentText(), QStringLiteral("PC437"));
    window.receive("\xDE");
    QCOMPARE(upper(), QStringLiteral("▐"));
    emulation->setCurrentIndex(emulation->findData(int(Emulation::Mixed)));
    QCOMPARE(table->currentText(), QStringLiteral("WINDOWS-1254"));
    emulation->setCurrentIndex(emulation->findData(int(Emulation::Epson)));
    QCOMPARE(table->currentText(), QStringLiteral("PC437"));

    // Two steps down the list with the keyboard, as an operator would.
    window.activateWindow();
    table->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.windowHandle(), Qt::Key_Down);
    QTest::keyClick(window.windowHandle(), Qt::Key_Down);
    QCOMPARE(table->currentText(), QStringLiteral("PC857"));
    QCOMPARE(log->item(log->count() - 1)->text().trimmed(),
             QStringLiteral("karakter tablosu PC857 (anahtar)"));
    window.receive("\x9E\x98");
    QCOMPARE(upper(), QStringLiteral("Şİ"));
    QCOMPARE(now->text(), QString());
    window.receive(QByteArray::fromHex("1B7400") + "\x9E");
    QCOMPARE(upper(), QStringLiteral("Şİ₧"));
    QCOMPARE(now->text(), QStringLiteral("şimdi PC437 (komutla)"));
    QCOMPARE(table->currentText(), QStringLiteral("PC857"));

    emulation->setCurrentIndex(emulation->findData(int(Emulation::Cd5220)));
    QCOMPARE(table->currentText(), QStringLiteral("PC857"));
    QCOMPARE(now->text(), QString());
    window.receive("\x1bQA\x9E\r");
    QCOMPARE(upper(), QStringLiteral("Ş"));
}

void TestDisplayWindow::captionsWholeWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, wholePath);
    const QString device = QStringLiteral("/dev/pts/17");
    const QString link = QStringLiteral("/home/kasa/.local/state/sanalekran.tty");
    DisplayWindow window(QStringLiteral("led8"), Emulation::Mixed, std::nullopt, device, link);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(std::max(width, window.minimumSizeHint().width()), window.height());
    QTRY_COMPARE(window.width(), std::max(width, window.minimumSizeHint().width()));

    auto *led = window.findChild<QWidget *>(QStringLiteral("led8"));
    QVERIFY(led != nullptr);
    const QImage shot = led->grab().toImage();
    const int quarter = shot.width() / 4;
    const int captionTop = shot.height() * 3 / 4;
    const QFont font = static_cast<LedView *>(led)->captionFont();
    // Light on black: the lamps' captions; the lamp itself is left out.
    for (int l = 0; l < 4; ++l) {
        const QString name = Led8Model::lampName(Led8Model::Lamp(l + 1));
        const int left = l * quarter + 21;
        const int right = l == 3 ? shot.width() : (l + 1) * quarter;
        const QImage caption =
            lightInk(shot.copy(left, captionTop, right - left, shot.height() - captionTop));
        int inkRight = -1;
        for (int y = 0; y < caption.height(); ++y)
            for (int x = 0; x < caption.width(); ++x)
                if (isInk(caption.pixel(x, y)))
                    inkRight = std::max(inkRight, x);
        // As wide as drawn alone (a pixel either way for where it falls),
        // and clear of the next lamp.
        const int shown = inkWidth(caption);
        const int alone = captionWidthAlone(name, font);
        QVERIFY2(std::abs(shown - alone) <= 1 && inkRight < caption.width() - 3,
                 qPrintable(QStringLiteral("%1: %2 px of ink, %3 alone, to %4 of %5 px")
                                .arg(name)
                                .arg(shown)
                                .arg(alone)
                                .arg(inkRight)
                                .arg(caption.width())));
    }
    auto *where = window.findChild<QLabel *>(QStringLiteral("where"));
    QVERIFY(where != nullptr);
    if (wholePath)
        QVERIFY2(where->text().contains(device) && where->text().contains(link),
                 qPrintable(where->text()));
}

QTEST_MAIN(TestDisplayWindow)
#include "tst_displaywindow.moc"
