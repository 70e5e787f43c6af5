#include "musteriekranayar.h"

#include "display/metinler.h"
#include "display/portmap.h"
#include "display/portscan.h"
#include "display/testrun.h"
#include "formtable.h"
#include "mesaj.h"
#include "palette.h"
#include "settings/ayarmodul.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace screens {
namespace {

constexpr int kClientWidth = 5100;
constexpr int kClientHeight = 2745;

// clang-format off
constexpr Control kControls[] = {
    {"Command2", Kind::Button, "COM PORT TARA", 240, 120, 4815, 795, kLightGreen},
    {"Label22(3)", Kind::Label, "COM PORT", 240, 1080, 1305, 285, 0, {"Tahoma", 11.25}},
    {"teraziport", Kind::List, "", 1440, 1080, 720, 315},
    {"Label22(4)", Kind::Label, "HIZ", 2400, 1140, 555, 285, 0, kTahoma},
    {"terazihiz", Kind::List, "", 2880, 1080, 1095, 315},
    {"vkCommand1", Kind::Button, "KAPAT", 120, 1560, 1935, 1035, kLightRed, {"MS Sans Serif", 24}},
    {"Command1", Kind::Button, "KAYDET  ", 2160, 1560, 2775, 1035, kLightGreen, {"MS Sans Serif", 24}},
    {"port", Kind::Label, "1", 3960, 240, 855, 375, 0, {"MS Sans Serif", 13.5, true}, nullptr, false, Qt::AlignHCenter},
};
// clang-format on

constexpr const char *kFocusOrder[] = {"vkCommand1", "Command1", "teraziport", "terazihiz",
                                       "Command2"};

constexpr const char *kSpeeds[] = {"120",   "2400",  "4800",  "9600",
                                   "19200", "38400", "57600", "115200"};

// Setting a select-only list's text chooses the entry with that text; a text
// that is no entry leaves nothing chosen.
void setListText(QComboBox *list, const QString &text)
{
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly));
}

} // namespace

MusteriEkranAyar::MusteriEkranAyar(const QString &settingsFolder, QWidget *parent)
    : QWidget(parent), settingsFolder_(settingsFolder), MSComm1(display::portsFrom(settingsFolder))
{
    setObjectName(QStringLiteral("musteriekranayar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MÜŞTERİ EKRAN AYARI"));
    setClientSize(this, kClientWidth, kClientHeight);
    // Which file a save goes to: beside the program, or the user's own.
    setToolTip(ayarmodul::ayaryolu(settingsFolder_));
    const Controls c = buildControls(this, kControls);

    teraziport_ = control<QComboBox>(c, "teraziport");
    terazihiz_ = control<QComboBox>(c, "terazihiz");
    port_ = control<QLabel>(c, "port");
    for (int n = 1; n <= ayarmodul::kHighestPort; ++n)
        teraziport_->addItem(QString::number(n));
    for (const char *speed : kSpeeds)
        terazihiz_->addItem(QString::fromLatin1(speed));
    teraziport_->setCurrentIndex(-1);
    terazihiz_->setCurrentIndex(-1);
    portIpuclari();

    connect(control<QPushButton>(c, "Command2"), &QPushButton::clicked, this,
            &MusteriEkranAyar::command2Click);
    connect(control<QPushButton>(c, "Command1"), &QPushButton::clicked, this,
            &MusteriEkranAyar::command1Click);
    connect(control<QPushButton>(c, "vkCommand1"), &QPushButton::clicked, this, &QWidget::close);

    setFocusOrder(c, kFocusOrder);

    load();
}

void MusteriEkranAyar::load()
{
    setListText(teraziport_, ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kPortKey,
                                                ayarmodul::ayaryolu(settingsFolder_)));
    setListText(terazihiz_, ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kSpeedKey,
                                               ayarmodul::ayaryolu(settingsFolder_)));
}

void MusteriEkranAyar::command2Click()
{
    teraziport_->clear();
    portdene1();
    portIpuclari();
    mesajGoster(this, metinler::kAramaBittiText);
    if (teraziport_->count() > 0)
        teraziport_->setCurrentIndex(0);
    teraziport_->setFocus();
}

void MusteriEkranAyar::portdene1()
{
    portdene(display::kScanFirst);
}

// Each probe runs the next as its last act, whether its port opened or not.
// The port number travels through the hidden label's caption; the probe is
// the one the command line's scan runs.
void MusteriEkranAyar::portdene(int n)
{
    port_->setText(QString::number(n));
    if (display::probePort(MSComm1, port_->text().toShort(), terazihiz_->currentText()))
        teraziport_->addItem(port_->text());
    if (n < display::kScanLast)
        portdene(n + 1);
}

void MusteriEkranAyar::command1Click()
{
    if (!display::storeLine(settingsFolder_, teraziport_->currentText(),
                            terazihiz_->currentText())) {
        mesajGoster(this, metinler::kKayitEdilemediText);
        return;
    }
    mesajGoster(this, metinler::kKayitEdildiText);
    close();
}

// Each port number shows the device behind it, so a Linux user can tell them apart.
void MusteriEkranAyar::portIpuclari()
{
    const QList<display::PortEntry> map = display::portMap(ayarmodul::ayaryolu(settingsFolder_));
    for (int i = 0; i < teraziport_->count(); ++i) {
        const int number = teraziport_->itemText(i).toInt();
        QString tip;
        for (const display::PortEntry &entry : map) {
            if (entry.number != number)
                continue;
            tip = entry.device;
            if (!entry.description.isEmpty())
                tip += QStringLiteral(" \u2014 ") + entry.description;
        }
        teraziport_->setItemData(i, tip, Qt::ToolTipRole);
    }
}

} // namespace screens
