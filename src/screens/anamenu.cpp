#include "anamenu.h"

#include "display/messages.h"
#include "display/portmap.h"
#include "formtable.h"
#include "mesaj.h"
#include "musteriekranayar.h"
#include "palette.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace screens {
namespace {

constexpr FontFace kNarrow{"Arial Narrow", 8.25};
constexpr FontFace kNarrowBoldItalic{"Arial Narrow", 8.25, true, true};
constexpr const char *kFrame = "Frame2";

constexpr int kClientWidth = 7620;
constexpr int kClientHeight = 6015;

// Positions inside the frame are measured from its outer top-left corner.
// clang-format off
constexpr Control kControls[] = {
    {"Frame2", Kind::Frame, "MÜŞTERİ EKRANI TESTİ", 0, 0, 7575, 4815, kLightGrey},
    {"Label22(4)", Kind::Label, "ÇİFT SATIR EKRAN", 120, 240, 1395, 765, kLightOrange, kTahoma, kFrame},
    {"musteriakrani", Kind::TextBox, "ULKER KEK 3,65 TL.", 1560, 240, 3135, 285, kLightOrange, {}, kFrame},
    {"toplam", Kind::TextBox, "TOPLAM : 12,95 TL.", 1560, 600, 3135, 285, kLightOrange, {}, kFrame},
    {"musteriekrani1", Kind::Button, "ÇİFT SATIR MÜŞTERİ EKRANI", 4800, 240, 1335, 1035, kLightOrange, kArialBold, kFrame},
    {"Label22(0)", Kind::Label, "TEK SATIR SAYI", 120, 960, 1395, 285, kLightPink, kTahoma, kFrame},
    {"toplam2", Kind::TextBox, "123.95", 1560, 960, 2295, 285, kLightPink, kNarrow, kFrame, true, Qt::AlignHCenter},
    {"musteriekrani2", Kind::Button, "8 Lİ EKRANI 1", 6240, 0, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani3", Kind::Button, "8 Lİ EKRANI 2", 6240, 480, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani4", Kind::Button, "8 Lİ EKRANI 3", 6240, 960, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani5", Kind::Button, "8 Lİ EKRANI 4", 6240, 1440, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani6", Kind::Button, "8 Lİ EKRANI 5", 6240, 1920, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani7", Kind::Button, "8 Lİ EKRANI 6", 6240, 2400, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani8", Kind::Button, "8 Lİ EKRANI 7", 6240, 2880, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani9", Kind::Button, "8 Lİ EKRANI 8", 6240, 3360, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani10", Kind::Button, "8 Lİ EKRANI 9", 6240, 3840, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    {"musteriekrani11", Kind::Button, "8 Lİ EKRANI 10", 6240, 4320, 1215, 435, kLightPink, kNarrowBoldItalic, kFrame},
    // Beyond the eleven tests, in the frame's free lower left.
    {"Command3", Kind::Button, "KOMUT SETLERİ", 120, 4080, 2295, 555, kLightYellow, kArialBold, kFrame},
    // What a running test does, or why a press was refused.
    {"durum", Kind::Label, "", 2520, 4080, 3615, 555, 0, kTahoma, kFrame},
    {"vkCommand1", Kind::Button, "KAPAT", 0, 4920, 1215, 1035, kLightRed, kArialBold},
    {"Command2", Kind::Button, "MÜŞTERİ EKRAN AYARLARI", 1320, 4920, 6255, 1035, kLightGreen, kArialBold},
};
// clang-format on

constexpr const char *kFocusOrder[] = {
    "vkCommand1",      "Command2",       "musteriakrani",  "toplam",         "musteriekrani2",
    "musteriekrani1",  "toplam2",        "musteriekrani3", "musteriekrani4", "musteriekrani5",
    "musteriekrani6",  "musteriekrani7", "musteriekrani8", "musteriekrani9", "musteriekrani10",
    "musteriekrani11", "Command3",
};

} // namespace

Anamenu::Anamenu(const QString &settingsFolder, QWidget *parent)
    : QWidget(parent), settingsFolder_(settingsFolder),
      line_(this, display::portsFrom(settingsFolder))
{
    setObjectName(QStringLiteral("anamenu"));
    setWindowTitle(QString());
    setClientSize(this, kClientWidth, kClientHeight);
    // Where Windows puts a new window, at the top left: a desktop that would
    // centre it puts it over the virtual display, which stands at the right.
    move(screen()->availableGeometry().topLeft());
    const Controls c = buildControls(this, kControls);

    musteriakrani_ = control<QLineEdit>(c, "musteriakrani");
    toplam_ = control<QLineEdit>(c, "toplam");
    toplam2_ = control<QLineEdit>(c, "toplam2");
    durum_ = control<QLabel>(c, "durum");
    line_.setStatus(durum_);

    // musteriekrani1 runs the double-line test, musteriekrani2 to 11 tests 1 to 10.
    for (int test = 0; test < display::kTestCount; ++test) {
        const QByteArray name = "musteriekrani" + QByteArray::number(test + 1);
        QPushButton *b = control<QPushButton>(c, name.constData());
        connect(b, &QPushButton::clicked, this, [this, test, b] { runTest(test, b); });
    }
    connect(control<QPushButton>(c, "Command2"), &QPushButton::clicked, this,
            &Anamenu::command2Click);
    connect(control<QPushButton>(c, "vkCommand1"), &QPushButton::clicked, this,
            &Anamenu::vkCommand1Click);
    connect(control<QPushButton>(c, "Command3"), &QPushButton::clicked, this,
            &Anamenu::command3Click);

    setFocusOrder(c, kFocusOrder);
}

std::span<const Control> Anamenu::controlTable()
{
    return kControls;
}

QSize Anamenu::clientTwips()
{
    return {kClientWidth, kClientHeight};
}

Anamenu::~Anamenu()
{
    // The other windows have no owner; they go with the program.
    delete ayar_;
    delete komutSetleri_;
}

display::SampleTexts Anamenu::sampleTexts() const
{
    return {musteriakrani_->text(), toplam_->text(), toplam2_->text()};
}

void Anamenu::runTest(int test, QPushButton *button)
{
    const QStringList writes = display::layoutWrites(test, sampleTexts());
    if (line_.sendTest(
            button, writes, settingsFolder_, [this] { durum_->clear(); },
            [this](const QString &cause) {
                command2Click();
                ayar_->showCause(cause);
            }))
        durum_->setText(messages::kGonderiliyorText.arg(button->text()));
}

// The settings and command-set windows open below this one when the screen
// has room there, since the virtual display stands at the right; else over
// this window's sample texts, never over the display.
void Anamenu::placeSideWindow(QWidget *side) const
{
    const QRect screen = this->screen()->availableGeometry();
    const QRect main = frameGeometry();
    // Not framed yet: its frame will be as thick as this window's.
    const QSize frame = side->size() + (main.size() - size());
    QPoint at(main.left(), main.bottom() + 1);
    if (at.y() + frame.height() - 1 > screen.bottom())
        at.setY(main.top());
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - frame.width())));
    side->move(at);
}

void Anamenu::bringUp(QWidget *side) const
{
    side->show();
    side->raise();
    side->activateWindow();
}

void Anamenu::command2Click()
{
    if (!ayar_) {
        ayar_ = new MusteriEkranAyar(settingsFolder_);
        placeSideWindow(ayar_);
    }
    bringUp(ayar_);
}

void Anamenu::command3Click()
{
    if (!komutSetleri_) {
        // The sample texts are read when a test runs, so edits here count.
        komutSetleri_ = new KomutSetleri(
            settingsFolder_, [this] { return sampleTexts(); }, [this] { command2Click(); });
        komutSetleri_->setAttribute(Qt::WA_DeleteOnClose);
        // The settings screen opened after a failed run says why, as after
        // the eleven tests.
        connect(komutSetleri_, &KomutSetleri::runFailed, this, [this](const QString &cause) {
            if (ayar_)
                ayar_->showCause(cause);
        });
        placeSideWindow(komutSetleri_);
    }
    bringUp(komutSetleri_);
}

// Closing this window by its frame, by the desktop or by a key ends the
// program as "KAPAT" does: the command-set window reads this window's texts
// and must not go on sending without it.
void Anamenu::closeEvent(QCloseEvent *event)
{
    event->accept();
    vkCommand1Click();
}

void Anamenu::vkCommand1Click()
{
    // Ends the program at once: unlike quit(), exit() closes no window, so
    // no close handler runs and nothing is saved.
    QCoreApplication::exit(0);
}

} // namespace screens
