// Both windows as their tables describe them: positions and sizes, captions,
// fonts, colours, focus order. Needs no serial line, so it runs on every
// platform, Windows under Wine included.
#include "app/windowprogram.h"
#include "display/messages.h"
#include "ink.h"
#include "screenhelper.h"
#include "screens/anamenu.h"
#include "screens/captionbutton.h"
#include "screens/captionframe.h"
#include "screens/captionlabel.h"
#include "screens/captiontext.h"
#include "screens/mesaj.h"
#include "screens/yazitipleri.h"
#include "settingsfolder.h"
#include "widgetsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

using screens::Anamenu;

namespace {

QPushButton *button(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// The three windows, opened as the operator opens them.
struct AllWindows {
    SettingsFolder folder;
    Anamenu main{folder.path()};
    Screen settings{folder.path()};
    AllWindows() { button(&main, "Command3")->click(); }
    QList<QWidget *> windows() { return {&main, settings.w, main.commandSetWindow()}; }
};

// What a control shows as its caption: a button's text, a frame's title, a
// label's text.
QString captionOf(QWidget *c)
{
    if (auto *b = qobject_cast<QAbstractButton *>(c))
        return b->text();
    if (auto *f = qobject_cast<QGroupBox *>(c))
        return f->title();
    if (auto *l = qobject_cast<QLabel *>(c))
        return l->text();
    return {};
}

} // namespace

class TestWindowTables : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { screens::loadFonts(); }
    void anamenuGeometry_data();
    void anamenuGeometry();
    void anamenuLooks();
    void anamenuFocusOrder();
    void ayarGeometry_data();
    void ayarGeometry();
    void ayarLooksAndEntries();
    void ayarFocusOrder();
    void enterPressesButtons_data();
    void enterPressesButtons();
    void portListShowsTwelveRows();
    void turkishCapitalsKeepTheirInk();
    void turkishCapitalsLeaveNoGap();
    void labelsShowTheirWholeCaption();
    void statusLinesStayApart();
    void everyCaptionFitsItsControl();
#ifdef Q_OS_WIN
    void everyFaceIsOneTheSystemHas();
#endif
    void everyLetterIsDrawn();
    void hexBoxIsMonospace();
    void escapeClosesTheSideWindows();
    void tabStopsAreSeen();
    void qtTextsInTurkish();
};

void TestWindowTables::anamenuGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("rect"); // pixels, relative to the parent
    QTest::newRow("Frame2") << "Frame2" << QList<int>{0, 0, 505, 321};
    QTest::newRow("Label22(4)") << "Label22(4)" << QList<int>{8, 16, 93, 51};
    QTest::newRow("musteriakrani") << "musteriakrani" << QList<int>{104, 16, 209, 19};
    QTest::newRow("toplam") << "toplam" << QList<int>{104, 40, 209, 19};
    QTest::newRow("musteriekrani1") << "musteriekrani1" << QList<int>{320, 16, 89, 69};
    QTest::newRow("Label22(0)") << "Label22(0)" << QList<int>{8, 64, 93, 19};
    QTest::newRow("toplam2") << "toplam2" << QList<int>{104, 64, 153, 19};
    for (int i = 0; i < 10; ++i)
        QTest::addRow("musteriekrani%d", i + 2)
            << QStringLiteral("musteriekrani%1").arg(i + 2) << QList<int>{416, 32 * i, 81, 29};
    QTest::newRow("Command3") << "Command3" << QList<int>{8, 272, 153, 37};
    QTest::newRow("vkCommand1") << "vkCommand1" << QList<int>{0, 328, 81, 69};
    QTest::newRow("Command2") << "Command2" << QList<int>{88, 328, 417, 69};
}

void TestWindowTables::anamenuGeometry()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, rect);
    SettingsFolder folder;
    Anamenu w(folder.path());
    QCOMPARE(w.size(), QSize(508, 401));
    QWidget *c = w.findChild<QWidget *>(name);
    QVERIFY(c);
    QCOMPARE(rectOf(c), rect);
    const bool inFrame = name != u"Frame2" && name != u"vkCommand1" && name != u"Command2";
    QCOMPARE(c->parentWidget()->objectName(),
             inFrame ? QStringLiteral("Frame2") : QStringLiteral("anamenu"));
}

void TestWindowTables::anamenuLooks()
{
    SettingsFolder folder;
    Anamenu w(folder.path());
    QCOMPARE(w.windowTitle(), QString());
    QCOMPARE(w.findChild<QGroupBox *>(QStringLiteral("Frame2"))->title(),
             QStringLiteral("MÜŞTERİ EKRANI TESTİ"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("musteriakrani"))->text(),
             QStringLiteral("ULKER KEK 3,65 TL."));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("toplam"))->text(),
             QStringLiteral("TOPLAM : 12,95 TL."));
    auto *toplam2 = w.findChild<QLineEdit *>(QStringLiteral("toplam2"));
    QCOMPARE(toplam2->text(), QStringLiteral("123.95"));
    QVERIFY(toplam2->alignment() & Qt::AlignHCenter);
    for (int i = 2; i <= 11; ++i) {
        QPushButton *b = w.findChild<QPushButton *>(QStringLiteral("musteriekrani%1").arg(i));
        QCOMPARE(b->text(), QStringLiteral("8 Lİ EKRANI %1").arg(i - 1));
        // Arial Narrow, or the stand-in chosen where the system lacks it.
        QCOMPARE(b->font().families(), screens::faceFor(QStringLiteral("Arial Narrow")).families);
        QCOMPARE(b->font().stretch(), screens::faceFor(QStringLiteral("Arial Narrow")).stretch);
        QVERIFY(b->font().bold() && b->font().italic());
        QVERIFY(b->styleSheet().contains(QStringLiteral("rgb(255, 192, 192)")));
    }
    QVERIFY(button(&w, "vkCommand1")->styleSheet().contains(QStringLiteral("rgb(255, 128, 128)")));
    QVERIFY(button(&w, "Command2")->styleSheet().contains(QStringLiteral("rgb(128, 255, 128)")));
    QVERIFY(
        button(&w, "musteriekrani1")->styleSheet().contains(QStringLiteral("rgb(255, 192, 128)")));
    QCOMPARE(button(&w, "Command2")->text(), QStringLiteral("MÜŞTERİ EKRAN AYARLARI"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label22(4)"))->font().families(),
             screens::faceFor(QStringLiteral("Tahoma")).families);

    // The frame is filled light grey from its very top, and its caption sits
    // on the top border line: caption ink above and below the line's row.
    const QImage frame = paintedAlone(w.findChild<QGroupBox *>(QStringLiteral("Frame2")));
    QCOMPARE(frame.pixel(frame.width() / 2, 0), qRgb(0xE0, 0xE0, 0xE0));
    int line = 0;
    const int pastCaption = frame.width() * 3 / 4;
    while (line < frame.height() && frame.pixel(pastCaption, line) == qRgb(0xE0, 0xE0, 0xE0))
        ++line;
    QVERIFY(line > 0 && line < 20);
    bool inkAbove = false;
    bool inkBelow = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < frame.width() / 2; ++x)
            if (isInk(frame.pixel(x, y)))
                (y < line ? inkAbove : inkBelow) = true;
    QVERIFY(inkAbove && inkBelow);

    // The tall double-line button wraps its caption inside itself.
    QPushButton *tall = button(&w, "musteriekrani1");
    const QFontMetrics fm(tall->font());
    const QRect text = fm.boundingRect(QRect(0, 0, tall->width() - 8, 1000),
                                       Qt::AlignCenter | Qt::TextWordWrap, tall->text());
    QVERIFY(text.width() <= tall->width());
    QVERIFY(text.height() <= tall->height());
    // Every test-button caption fits on one line of its button.
    for (int i = 2; i <= 11; ++i) {
        QPushButton *b = w.findChild<QPushButton *>(QStringLiteral("musteriekrani%1").arg(i));
        QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text()) < b->width() - 4,
                 qPrintable(b->text()));
    }
}

void TestWindowTables::anamenuFocusOrder()
{
    SettingsFolder folder;
    Anamenu w(folder.path());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), button(&w, "vkCommand1"));
    const QStringList expected = {
        "vkCommand1",      "Command2",       "musteriakrani",  "toplam",         "musteriekrani2",
        "musteriekrani1",  "toplam2",        "musteriekrani3", "musteriekrani4", "musteriekrani5",
        "musteriekrani6",  "musteriekrani7", "musteriekrani8", "musteriekrani9", "musteriekrani10",
        "musteriekrani11", "Command3"};
    QCOMPARE(focusChain(button(&w, "vkCommand1")), expected);
    // Tab walks the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command2"));
}

void TestWindowTables::ayarGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("rect");
    QTest::newRow("Command2") << "Command2" << QList<int>{16, 8, 321, 53};
    QTest::newRow("Label22(3)") << "Label22(3)" << QList<int>{16, 72, 87, 19};
    QTest::newRow("teraziport") << "teraziport" << QList<int>{96, 72, 48, 21};
    QTest::newRow("Label22(4)") << "Label22(4)" << QList<int>{160, 76, 37, 19};
    QTest::newRow("terazihiz") << "terazihiz" << QList<int>{192, 72, 73, 21};
    QTest::newRow("vkCommand1") << "vkCommand1" << QList<int>{8, 104, 129, 69};
    QTest::newRow("Command1") << "Command1" << QList<int>{144, 104, 185, 69};
    QTest::newRow("port") << "port" << QList<int>{264, 16, 57, 25};
    // The band below for a running scan and the ports that would not open.
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QList<int>{8, 180, 233, 25};
    QTest::newRow("Command3") << "Command3" << QList<int>{248, 180, 81, 25};
    QTest::newRow("durum") << "durum" << QList<int>{8, 212, 321, 57};
}

void TestWindowTables::ayarGeometry()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, rect);
    SettingsFolder folder;
    Screen s(folder.path());
    QCOMPARE(s.w->size(), QSize(340, 276));
    QCOMPARE(rectOf(s.w->findChild<QWidget *>(name)), rect);
}

void TestWindowTables::ayarLooksAndEntries()
{
    SettingsFolder folder;
    Screen s(folder.path());
    QCOMPARE(s.w->windowTitle(), QStringLiteral("MÜŞTERİ EKRAN AYARI"));
    // The tool tip names the file a save goes to.
    QCOMPARE(s.w->toolTip(), ayarmodul::ayaryolu(folder.path()));
    QCOMPARE(s.button("Command2")->text(), QStringLiteral("COM PORT TARA"));
    QCOMPARE(s.button("Command1")->text(), QStringLiteral("KAYDET  "));
    QCOMPARE(s.button("vkCommand1")->text(), QStringLiteral("KAPAT"));
    // The stop button has a name of its own and waits for a scan.
    QCOMPARE(s.button("Command3")->text(), QStringLiteral("DURDUR"));
    QVERIFY(!s.button("Command3")->isEnabled());
    QVERIFY(s.button("vkCommand1")->styleSheet().contains(QStringLiteral("rgb(255, 128, 128)")));
    QVERIFY(s.button("Command1")->styleSheet().contains(QStringLiteral("rgb(128, 255, 128)")));
    QCOMPARE(s.button("Command1")->font().pointSizeF(), 24.0);
    auto *port = s.w->findChild<QLabel *>(QStringLiteral("port"));
    QVERIFY(!port->isVisible());
    QCOMPARE(port->text(), QStringLiteral("1"));
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("Label22(3)"))->text(),
             QStringLiteral("COM PORT"));
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("Label22(4)"))->text(), QStringLiteral("HIZ"));

    QStringList numbers;
    for (int n = 1; n <= 36; ++n)
        numbers.append(QString::number(n));
    QCOMPARE(s.portEntries(), numbers);
    QStringList speeds;
    for (int i = 0; i < s.speeds->count(); ++i)
        speeds.append(s.speeds->itemText(i));
    QCOMPARE(speeds,
             (QStringList{"120", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    QVERIFY(!s.ports->isEditable());
    QVERIFY(!s.speeds->isEditable());
    // The big captions stay inside their buttons.
    for (const char *name : {"vkCommand1", "Command1", "Command2"}) {
        QPushButton *b = s.button(name);
        QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text().trimmed()) < b->width(), name);
    }
}

void TestWindowTables::ayarFocusOrder()
{
    SettingsFolder folder;
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowActive(s.w));
    QCOMPARE(QApplication::focusWidget(), s.button("vkCommand1"));
    QCOMPARE(focusChain(s.button("vkCommand1")),
             (QStringList{"vkCommand1", "Command1", "teraziport", "terazihiz", "Command2"}));
}

void TestWindowTables::enterPressesButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestWindowTables::enterPressesButtons()
{
    QFETCH(int, key);
    SettingsFolder folder;
    Anamenu w(folder.path());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QPushButton *settings = button(&w, "Command2");
    settings->setFocus();
    QTest::keyClick(settings, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_VERIFY(w.settingsWindow() && w.settingsWindow()->isVisible());

    // On the settings window too: its close button closes it.
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowActive(s.w));
    s.button("vkCommand1")->setFocus();
    QTest::keyClick(s.button("vkCommand1"), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_VERIFY(s.w.isNull());
}

void TestWindowTables::portListShowsTwelveRows()
{
    SettingsFolder folder;
    Screen s(folder.path());
    QCOMPARE(s.ports->count(), 36);
    s.ports->showPopup();
    QAbstractItemView *view = s.ports->view();
    QTRY_VERIFY(view->isVisible());
    const int row = view->sizeHintForRow(0);
    QVERIFY(row > 0);
    QVERIFY2(view->height() <= 13 * row,
             qPrintable(QStringLiteral("%1 rows of %2").arg(view->height()).arg(row)));
    QVERIFY(view->verticalScrollBar()->isVisible());
    s.ports->hidePopup();
}

void TestWindowTables::turkishCapitalsKeepTheirInk()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    static const QRegularExpression turkish(QStringLiteral("[ÇĞİÖŞÜ]"));
    QStringList checked;
    QStringList faults;
    for (QWidget *window : all.windows()) {
        for (QWidget *c : window->findChildren<QWidget *>()) {
            const QString caption = captionOf(c);
            const auto *label = qobject_cast<QLabel *>(c);
            const bool centred = !label || (label->alignment() & Qt::AlignHCenter);
            if (!caption.contains(turkish))
                continue;
            const QString name = c->objectName();
            checked.append(name);
            // Whole pixels on a whole-pixel grid, so that the marks do not
            // depend on where a word falls between two pixels.
            QFont font = c->font();
            font.setStyleStrategy(QFont::NoAntialias);
            font.setHintingPreference(QFont::PreferFullHinting);
            c->setFont(font);
            c->setEnabled(true); // a disabled caption is grey, lighter than ink
            const QImage image = paintedAlone(c);
            // A cut accent leaves ink on the edge; a lost dot or a cedilla run
            // into the next line changes the number of marks.
            if (inkOnEdge(image, centred))
                faults.append(name + QStringLiteral(": ink on the edge"));
            const int marks = inkMarks(image);
            const int uncut = inkMarksUncut(caption, font);
            if (marks != uncut)
                faults.append(QStringLiteral("%1: %2 marks of %3").arg(name).arg(marks).arg(uncut));
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    for (const char *name :
         {"Frame2", "Label22(4)", "musteriekrani1", "musteriekrani11", "Command2"})
        QVERIFY2(checked.contains(QLatin1StringView(name)), name);
}

// A dotted or accented capital sits where its plain letter would: a face
// that misplaces one (Wine's Tahoma clone draws "ÇİFT" as "Çİ FT") leaves a
// gap inside the word. Each word with a Turkish capital, in the face of its
// caption, is measured against the same word with plain letters.
void TestWindowTables::turkishCapitalsLeaveNoGap()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    static const QRegularExpression turkish(QStringLiteral("[ÇĞİÖŞÜ]"));
    const auto plain = [](QString text) {
        const QString from = QStringLiteral("ÇĞİÖŞÜ");
        const QString to = QStringLiteral("CGIOSU");
        for (qsizetype i = 0; i < from.size(); ++i)
            text.replace(from[i], to[i]);
        return text;
    };
    QStringList checked;
    QStringList faults;
    for (QWidget *window : all.windows()) {
        for (QWidget *c : window->findChildren<QWidget *>()) {
            const QString caption = captionOf(c);
            if (!caption.contains(turkish))
                continue;
            checked.append(c->objectName());
            for (const QString &word : caption.split(u' ', Qt::SkipEmptyParts)) {
                if (!word.contains(turkish))
                    continue;
                const int gap = widestGap(word, c->font());
                const int plainGap = widestGap(plain(word), c->font());
                if (gap > plainGap + 1)
                    faults.append(QStringLiteral("%1 \"%2\" in %3: a gap of %4 px, %5 px "
                                                 "with plain letters")
                                      .arg(c->objectName(), word, QFontInfo(c->font()).family())
                                      .arg(gap)
                                      .arg(plainGap));
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    for (const char *name : {"Frame2", "Label22(4)", "Label2", "musteriekrani1", "Command2"})
        QVERIFY2(checked.contains(QLatin1StringView(name)), name);
}

// A face wider than the one a label was drawn for wraps its caption onto a
// line the label has no room for.
void TestWindowTables::labelsShowTheirWholeCaption()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    QStringList faults;
    for (QWidget *window : all.windows()) {
        for (QLabel *l : window->findChildren<QLabel *>()) {
            if (l->text().isEmpty() || !l->isVisibleTo(window))
                continue;
            QFont font = l->font();
            font.setStyleStrategy(QFont::NoAntialias);
            font.setHintingPreference(QFont::PreferFullHinting);
            l->setFont(font);
            const QImage image = paintedAlone(l);
            if (inkOnEdge(image, false) || inkMarks(image) != inkMarksUncut(l->text(), font))
                faults.append(l->objectName() + QStringLiteral(" \"") + l->text() + u'"');
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// A status of two sentences shows each on a line of its own, even where one
// line would hold both: "HER PORT VE HIZ DENENDİ." and "ATLANAN: ..." must
// not read as one.
void TestWindowTables::statusLinesStayApart()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    auto *status = all.main.commandSetWindow()->findChild<QLabel *>(QStringLiteral("durum"));
    QVERIFY(status);
    // Letters without marks above or below, so each line is one band of ink.
    status->setText(QStringLiteral("ARAMA DURDURULDU.\nATLANAN: COM2"));
    QVERIFY(QFontMetrics(status->font()).horizontalAdvance(status->text()) < status->width());
    const QImage image = paintedAlone(status);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = isInk(image.pixel(x, y));
        bands += ink && !inBand ? 1 : 0;
        inBand = ink;
    }
    QCOMPARE(bands, 2);
}

// Every caption of the three windows is whole in the face it is drawn with:
// its words fit the width it is drawn in and its lines the height. A face
// wider than the one a control was drawn for (a serif stand-in where Windows
// lacks Arial Narrow) wraps or cuts "8 Lİ EKRANI 10".
void TestWindowTables::everyCaptionFitsItsControl()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    QStringList faults;
    int measured = 0;
    const auto check = [&](QWidget *c, const QString &text, QSizeF room) {
        const QSizeF used = screens::captionExtent(c->font(), int(room.width()), text);
        ++measured;
        if (used.width() > room.width() || used.height() > room.height())
            faults.append(QStringLiteral("%1 \"%2\" in %3 (stretch %4): %5 x %6 px for %7 x %8")
                              .arg(c->objectName(), text, QFontInfo(c->font()).family())
                              .arg(c->font().stretch())
                              .arg(used.width())
                              .arg(used.height())
                              .arg(room.width())
                              .arg(room.height()));
    };
    for (QWidget *window : all.windows()) {
        for (auto *b : window->findChildren<screens::CaptionButton *>())
            if (!b->text().isEmpty())
                check(b, b->text(), b->captionArea().size());
        for (auto *l : window->findChildren<screens::CaptionLabel *>())
            if (!l->text().isEmpty())
                check(l, l->text(), l->contentsRect().size());
        // A frame's title stands on one line over its top edge, inside the
        // frame's width beyond the caption's left margin.
        for (auto *f : window->findChildren<screens::CaptionFrame *>())
            if (!f->title().isEmpty())
                check(
                    f, f->title(),
                    QSizeF(f->width() - 16, screens::captionSpacing(f->font(), f->title()).pitch));
    }
    // The faces measured, for the log.
    for (const char *named : {"Arial Narrow", "Arial", "Tahoma", "Courier New", "MS Sans Serif"}) {
        const screens::Face face = screens::faceFor(QString::fromUtf8(named));
        qInfo("%s: %s at stretch %d", named, qPrintable(face.families.join(u',')), face.stretch);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QVERIFY(measured > 30);
}

#ifdef Q_OS_WIN
// Every control is drawn with a face it asked for, not one Windows' font
// mapper chose when the named face was missing: the program chose a face the
// system has.
void TestWindowTables::everyFaceIsOneTheSystemHas()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    QStringList faults;
    for (QWidget *window : all.windows()) {
        for (QWidget *c : window->findChildren<QWidget *>()) {
            const QString drawn = QFontInfo(c->font()).family();
            if (!c->font().families().contains(drawn, Qt::CaseInsensitive))
                faults.append(QStringLiteral("%1: asks for %2, drawn with %3")
                                  .arg(c->objectName(),
                                       c->font().families().join(QStringLiteral(", ")), drawn));
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}
#endif

// Every letter of every caption, field and message leaves ink in the face it
// is drawn in: a face that lacks a glyph, or draws an empty one, shows a
// blank where the letter should be ("KAYIT" as "KAY T").
void TestWindowTables::everyLetterIsDrawn()
{
    AllWindows all;
    QVERIFY(all.main.commandSetWindow());
    QList<QPair<QString, QFont>> texts;
    // The message boxes draw in the program's font.
    for (const QString &message :
         {messages::kTestFailedText, messages::kAramaBittiText, messages::kKayitEdildiText,
          messages::kKayitEdilemediText, messages::kAyarDegistiText})
        texts.append({message, QApplication::font()});
    for (QWidget *window : all.windows()) {
        for (QWidget *c : window->findChildren<QWidget *>()) {
            QString text = captionOf(c);
            // A field shows what the operator types, Turkish letters included.
            if (qobject_cast<QLineEdit *>(c) || qobject_cast<QPlainTextEdit *>(c))
                text = QStringLiteral("IİıiÇĞÖŞÜçğöşü0123456789");
            if (!text.isEmpty())
                texts.append({text, c->font()});
        }
    }
    QStringList missing;
    QSet<QString> seen; // a letter in a face
    QSet<QChar> letters;
    for (const auto &[text, shownFont] : texts) {
        QFont font = shownFont;
        font.setStyleStrategy(QFont::NoAntialias);
        for (const QChar letter : text) {
            const QString key = letter + QFontInfo(font).family() + font.key();
            if (letter.isSpace() || seen.contains(key))
                continue;
            seen.insert(key);
            letters.insert(letter);
            if (inkMarks(wordAlone(QString(letter), font, 2)) == 0)
                missing.append(QStringLiteral("%1 in %2 %3 pt")
                                   .arg(letter)
                                   .arg(QFontInfo(font).family())
                                   .arg(font.pointSizeF()));
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    for (const QChar letter : QStringLiteral("IİıÇĞÖŞÜ"))
        QVERIFY2(letters.contains(letter), qPrintable(QString(letter)));
}

void TestWindowTables::hexBoxIsMonospace()
{
    SettingsFolder folder;
    Anamenu main(folder.path());
    button(&main, "Command3")->click();
    QVERIFY(main.commandSetWindow());
    auto *hex = main.commandSetWindow()->findChild<QPlainTextEdit *>(QStringLiteral("baytlar"));
    QVERIFY(hex);
    const QFontMetrics metrics(hex->font());
    for (const QChar c : QStringLiteral("0123456789ABCDEF "))
        QCOMPARE(metrics.horizontalAdvance(c), metrics.horizontalAdvance(u'0'));
    QVERIFY2(QFontInfo(hex->font()).fixedPitch(), qPrintable(QFontInfo(hex->font()).family()));
}

// Escape closes the settings and the command-set window, as their KAPAT
// does; the main window's keys are its own, and Escape is none of them.
void TestWindowTables::escapeClosesTheSideWindows()
{
    SettingsFolder folder;
    Anamenu w(folder.path());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QVERIFY(w.isVisible());

    for (const char *opener : {"Command2", "Command3"}) {
        QTest::mouseClick(button(&w, opener), Qt::LeftButton);
        QPointer<QWidget> side = opener == QByteArrayView("Command2")
                                     ? static_cast<QWidget *>(w.settingsWindow())
                                     : static_cast<QWidget *>(w.commandSetWindow());
        QVERIFY(side);
        QVERIFY(QTest::qWaitForWindowActive(side));
        QTest::keyClick(side->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY2(side.isNull(), opener);
        QVERIFY(w.isVisible());
    }
}

// Tab stops only where the operator can see the focus: the command-set
// window's read-only bytes show no cursor, so Tab passes them by.
void TestWindowTables::tabStopsAreSeen()
{
    SettingsFolder folder;
    screens::KomutSetleri w(
        folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget *start = QApplication::focusWidget();
    QVERIFY(start);
    QStringList visited;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now);
        if (now == start)
            break;
        visited.append(now->objectName());
    }
    QVERIFY2(!visited.contains(u"baytlar"), qPrintable(visited.join(u' ')));
    QVERIFY2(visited.contains(u"vkCommand1"), qPrintable(visited.join(u' ')));
}

// Qt's own words are Turkish too: a message box's only button says "Tamam".
void TestWindowTables::qtTextsInTurkish()
{
    QVERIFY2(app::loadQtTurkish(*QCoreApplication::instance()),
             "Qt's Turkish translation (qtbase_tr.qm) was not found");
    QString caption;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        caption = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    screens::showMessage(nullptr, QStringLiteral("DENEME"));
    QCOMPARE(caption, QStringLiteral("Tamam"));
}

QTEST_MAIN(TestWindowTables)
#include "tst_windowtables.moc"
