#include "musteriekranayar.h"

#include "display/messages.h"
#include "display/portmap.h"
#include "display/portscan.h"
#include "display/testrun.h"
#include "formtable.h"
#include "mesaj.h"
#include "palette.h"
#include "settings/ayarmodul.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace screens {
namespace {

constexpr int kClientWidth = 5100;
// Below the window's first controls, a band for a running scan (its progress, a stop
// button) and for the ports that are there but would not open.
constexpr int kClientHeight = 4140;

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
    {"ProgressBar1", Kind::Progress, "", 120, 2700, 3495, 375},
    {"Command3", Kind::Button, "DURDUR", 3720, 2700, 1215, 375, kLightRed, kArialBold},
    {"durum", Kind::Label, "", 120, 3180, 4815, 855, 0, kTahoma},
};
// clang-format on

constexpr const char *kFocusOrder[] = {"vkCommand1", "Command1", "teraziport",
                                       "terazihiz",  "Command2", "Command3"};
constexpr int kScanPorts = display::kScanLast - display::kScanFirst + 1;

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
    : QWidget(parent), settingsFolder_(settingsFolder),
      line_(this, display::portsFrom(settingsFolder))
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
    durum_ = control<QLabel>(c, "durum");
    line_.setStatus(durum_);
    ilerleme_ = control<QProgressBar>(c, "ProgressBar1");
    command2_ = control<QPushButton>(c, "Command2");
    durdur_ = control<QPushButton>(c, "Command3");
    durdur_->setEnabled(false);
    for (int n = 1; n <= ayarmodul::kHighestPort; ++n)
        teraziport_->addItem(QString::number(n));
    for (const char *speed : kSpeeds)
        terazihiz_->addItem(QString::fromLatin1(speed));
    teraziport_->setCurrentIndex(-1);
    terazihiz_->setCurrentIndex(-1);
    showDevices(display::portMap(ayarmodul::ayaryolu(settingsFolder_)));

    connect(command2_, &QPushButton::clicked, this, &MusteriEkranAyar::command2Click);
    connect(durdur_, &QPushButton::clicked, this, &MusteriEkranAyar::command3Click);
    connect(control<QPushButton>(c, "Command1"), &QPushButton::clicked, this,
            &MusteriEkranAyar::command1Click);
    connect(control<QPushButton>(c, "vkCommand1"), &QPushButton::clicked, this, &QWidget::close);

    setFocusOrder(c, kFocusOrder);
    // Escape closes it, as KAPAT does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // A save elsewhere replaces the file (a new one is renamed over it), so
    // its folder is watched as well as the file.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &MusteriEkranAyar::followFile);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &MusteriEkranAyar::followFile);
    load();
    followFile();
}

void MusteriEkranAyar::load()
{
    shownPort_ = ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kPortKey,
                                    ayarmodul::ayaryolu(settingsFolder_));
    shownSpeed_ = ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kSpeedKey,
                                     ayarmodul::ayaryolu(settingsFolder_));
    setListText(teraziport_, shownPort_);
    setListText(terazihiz_, shownSpeed_);
    // No speed stored, or one the list does not offer: the scan would run at
    // none and find nothing.
    if (terazihiz_->currentIndex() < 0)
        setListText(terazihiz_, QString::fromLatin1(display::kScanDefaultSpeed));
}

bool MusteriEkranAyar::fileChangedUnseen() const
{
    const QString file = ayarmodul::ayaryolu(settingsFolder_);
    return ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kPortKey, file) != shownPort_ ||
           ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kSpeedKey, file) != shownSpeed_;
}

void MusteriEkranAyar::followFile()
{
    const QFileInfo file(ayarmodul::ayaryolu(settingsFolder_));
    for (const QString &path : {file.absolutePath(), file.absoluteFilePath()}) {
        if (!watcher_.files().contains(path) && !watcher_.directories().contains(path) &&
            QFileInfo::exists(path))
            watcher_.addPath(path);
    }
    if (fileChangedUnseen())
        load();
}

// The probes run beside the window, one port after another; the list fills
// as they answer, and the end is told when the last has returned.
void MusteriEkranAyar::command2Click()
{
    const QString speed = terazihiz_->currentText();
    const QString file = ayarmodul::ayaryolu(settingsFolder_);
    display::LineWorker *worker = &line_.worker();
    const bool started = line_.start(
        command2_,
        [this, worker, speed, file](display::MSComm &MSComm1) {
            // A stop is heard between two ports.
            display::ScanWatch watch;
            watch.stopRequested = [worker] { return worker->stopRequested(); };
            watch.trying = [this, worker](int n) { worker->post([this, n] { portdene(n); }); };
            watch.probed = [this, worker](int n, const display::ProbeResult &r) {
                worker->post([this, n, r] { showProbe(n, r); });
            };
            display::scanPorts(MSComm1, speed, watch);
            // The devices are read again for the ports found, off the window's
            // thread: the system's port list can take a while.
            const QList<display::PortEntry> map = display::portMap(file);
            worker->post([this, map] { showDevices(map); });
        },
        [this] { scanEnded(); });
    if (!started)
        return;
    teraziport_->clear();
    unlisted_.clear();
    durum_->clear();
    ilerleme_->setRange(0, kScanPorts);
    ilerleme_->setValue(0);
    durdur_->setEnabled(true);
}

void MusteriEkranAyar::command3Click()
{
    line_.worker().stop();
}

// The port number travels through the hidden label's caption.
void MusteriEkranAyar::portdene(int n)
{
    port_->setText(QString::number(n));
    ilerleme_->setValue(n - display::kScanFirst);
    ilerleme_->setFormat(messages::kDeneniyorText.arg(n));
}

void MusteriEkranAyar::showProbe(int n, const display::ProbeResult &result)
{
    if (result.opened)
        teraziport_->addItem(port_->text());
    else
        unlisted_.append({n, result.operatorCause, result.mapped});
    ilerleme_->setValue(n - display::kScanFirst + 1);
}

// The ports the list leaves out, grouped by cause: those the settings file
// or the system names, or every one when none was found.
QString MusteriEkranAyar::unlistedLine(bool every) const
{
    QStringList causes;
    QList<QStringList> ports;
    for (const Unlisted &u : unlisted_) {
        if (!u.mapped && !every)
            continue;
        qsizetype at = causes.indexOf(u.cause);
        if (at < 0) {
            causes.append(u.cause);
            ports.append(QStringList());
            at = causes.size() - 1;
        }
        ports[at].append(QStringLiteral("COM%1").arg(u.port));
    }
    QStringList groups;
    for (qsizetype i = 0; i < causes.size(); ++i)
        groups.append(ports[i].join(QStringLiteral(", ")) + QStringLiteral(": ") + causes[i]);
    return groups.isEmpty() ? QString()
                            : messages::kAcilamayanText.arg(groups.join(QStringLiteral("; ")));
}

void MusteriEkranAyar::scanEnded()
{
    durdur_->setEnabled(false);
    QStringList status;
    if (ilerleme_->value() < kScanPorts) {
        status.append(messages::kTaramaDurdurulduText);
        ilerleme_->setValue(0); // a stopped scan leaves no bar that looks half done
    }
    const bool none = teraziport_->count() == 0;
    if (const QString unlisted = unlistedLine(none); !unlisted.isEmpty())
        status.append(unlisted);
    durum_->setText(status.join(u'\n'));
    ilerleme_->setFormat(QString());
    showMessage(this, none ? messages::kHicbirPortText : messages::kAramaBittiText);
    if (!none)
        teraziport_->setCurrentIndex(0);
    teraziport_->setFocus();
}

void MusteriEkranAyar::showCause(const QString &cause)
{
    durum_->setText(cause);
}

void MusteriEkranAyar::command1Click()
{
    // A change the window has not shown yet is shown first, never written over.
    if (fileChangedUnseen()) {
        load();
        showMessage(this, messages::kAyarDegistiText);
        return;
    }
    if (!display::storeLine(settingsFolder_, teraziport_->currentText(),
                            terazihiz_->currentText())) {
        showMessage(this, messages::kKayitEdilemediText);
        return;
    }
    showMessage(this, teraziport_->currentText().isEmpty() ? messages::kPortSecilmediText
                                                           : messages::kKayitEdildiText);
    close();
}

// Each port number shows the device behind it, so a Linux user can tell them apart.
void MusteriEkranAyar::showDevices(const QList<display::PortEntry> &map)
{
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
