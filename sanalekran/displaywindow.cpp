#include "displaywindow.h"

#include "commandlog.h"
#include "ledview.h"
#include "pathlabel.h"
#include "vfdview.h"

#include "settings/codepage.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kLogLines = 2000;
constexpr int kBytesPerLine = 32; // a longer burst goes on over further lines
// The main window's client area (7620 twips) that the virtual display leaves
// free beside it, and the width it takes when the screen has room.
constexpr int kMainWindowWidth = 508;
constexpr int kPreferredWidth = 560;
// A command's name goes under the hex of the burst it ended in.
constexpr int kTimeWidth = 14;
constexpr QColor kNameColour(0x1A, 0x5F, 0xB4);
constexpr qsizetype kNamesPerRead = 64;

} // namespace

DisplayWindow::DisplayWindow(const QString &model, Emulation emulation, const QString &device,
                             const QString &link, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sanalekran"));
    setWindowTitle(QStringLiteral("Sanal müşteri ekranı"));

    auto *where = new PathLabel(QStringLiteral("%1  ←  %2").arg(device, link), this);
    where->setObjectName(QStringLiteral("where"));

    modelSwitch_ = new QComboBox(this);
    modelSwitch_->setObjectName(QStringLiteral("model"));
    modelSwitch_->addItem(QStringLiteral("8 haneli LED"), QStringLiteral("led8"));
    modelSwitch_->addItem(QStringLiteral("2×20 VFD"), QStringLiteral("vfd2x20"));

    views_ = new QStackedWidget(this);
    views_->addWidget(new LedView(led_, views_));
    views_->addWidget(new VfdView(vfd_, views_));
    modelSwitch_->setCurrentIndex(std::max(0, modelSwitch_->findData(model)));
    views_->setCurrentIndex(modelSwitch_->currentIndex());
    // The chosen model starts from a clean display, as a real one switched on.
    connect(modelSwitch_, &QComboBox::currentIndexChanged, this, [this](int index) {
        led_.clear();
        vfd_.clear();
        views_->setCurrentIndex(index);
        emulationSwitch_->setEnabled(index == 1);
        views_->currentWidget()->update();
    });

    emulationSwitch_ = new QComboBox(this);
    emulationSwitch_->setObjectName(QStringLiteral("emulation"));
    emulationSwitch_->setToolTip(QStringLiteral("2×20 ekranın komut seti"));
    for (const EmulationInfo &e : emulations())
        emulationSwitch_->addItem(QString::fromUtf8(e.caption), int(e.emulation));
    emulationSwitch_->setCurrentIndex(emulationSwitch_->findData(int(emulation)));
    emulationSwitch_->setEnabled(views_->currentIndex() == 1);
    vfd_.setEmulation(emulation);
    commands_ = CommandLog(emulation);
    connect(emulationSwitch_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto chosen = Emulation(emulationSwitch_->itemData(index).toInt());
        vfd_.setEmulation(chosen);
        commands_ = CommandLog(chosen);
        views_->currentWidget()->update();
    });

    auto *clear = new QPushButton(QStringLiteral("TEMİZLE"), this);
    clear->setObjectName(QStringLiteral("temizle"));
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    clear->setToolTip(QStringLiteral("Ekranı ve gelen baytları temizler (Ctrl+L)"));
    connect(clear, &QPushButton::clicked, this, &DisplayWindow::clear);

    // A list of lines, the oldest dropped past the cap: memory stays flat over
    // any number of bursts (a text document keeps every character appended).
    log_ = new QListWidget(this);
    log_->setObjectName(QStringLiteral("log"));
    // Each burst is wrapped to the window's width, hex and text, so that a
    // whole burst is read without scrolling sideways.
    log_->setUniformItemSizes(false);
    log_->setWordWrap(true);
    log_->setTextElideMode(Qt::ElideNone);
    log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_->setResizeMode(QListView::Adjust);
    log_->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));

    auto *top = new QHBoxLayout;
    top->addWidget(modelSwitch_);
    top->addWidget(emulationSwitch_);
    top->addWidget(where, 1);
    top->addWidget(clear);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(views_);
    layout->addWidget(new QLabel(QStringLiteral("Gelen baytlar"), this));
    layout->addWidget(log_, 1);
    resize(kPreferredWidth, 420);
}

void DisplayWindow::placeBeside()
{
    beside_ = true;
}

void DisplayWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitScreen();
    if (windowHandle() != nullptr)
        windowHandle()->installEventFilter(this);
}

// Never wider than the screen, whatever its contents ask for.
void DisplayWindow::fitScreen()
{
    const QRect screen = this->screen()->availableGeometry();
    setMaximumWidth(screen.width() - (frameGeometry().width() - width()));
    if (width() > maximumWidth())
        resize(maximumWidth(), height());
}

bool DisplayWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The first exposure comes after the window manager has framed the
    // window: now its frame's size is known. It moves after the exposure.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !placed_ &&
        windowHandle()->isExposed()) {
        placed_ = true;
        fitScreen();
        if (beside_)
            QTimer::singleShot(0, this, &DisplayWindow::moveBeside);
    }
    return QWidget::eventFilter(watched, event);
}

void DisplayWindow::moveBeside()
{
    const QRect screen = this->screen()->availableGeometry();
    const int frame = frameGeometry().width() - width();
    // The main window gets a frame like this one's.
    const int room = screen.width() - (kMainWindowWidth + frame) - frame;
    resize(std::max(minimumSizeHint().width(), std::min(width(), room)), height());
    move(screen.right() + 1 - (width() + frame), screen.top());
    emit placed();
}

void DisplayWindow::receive(const QByteArray &bytes)
{
    // Both models follow the line, so switching shows the other's state at once.
    led_.feed(bytes);
    vfd_.feed(bytes);
    views_->currentWidget()->update();
    const QTime now = QTime::currentTime();
    for (qsizetype at = 0; at < bytes.size(); at += kBytesPerLine)
        log_->addItem(logLine(now, bytes.mid(at, kBytesPerLine)));
    // Under a command set the 2×20 display's commands are named in words; a
    // read full of one-byte commands names its first ones, not thousands.
    const QStringList named = commands_.take(bytes);
    if (views_->currentIndex() == 1) {
        const auto addName = [this](const QString &name) {
            auto *item = new QListWidgetItem(QString(kTimeWidth, u' ') + name, log_);
            item->setForeground(kNameColour);
        };
        for (const QString &name : named.first(std::min<qsizetype>(named.size(), kNamesPerRead)))
            addName(name);
        if (named.size() > kNamesPerRead)
            addName(QStringLiteral("… ve %1 komut daha").arg(named.size() - kNamesPerRead));
    }
    while (log_->count() > kLogLines)
        delete log_->takeItem(0);
    // Scrolling lays out every wrapped row: once for all bursts that came
    // together, not once for each.
    if (!scrollPending_) {
        scrollPending_ = true;
        QTimer::singleShot(0, this, [this] {
            scrollPending_ = false;
            log_->scrollToBottom();
        });
    }
}

void DisplayWindow::clear()
{
    led_.clear();
    vfd_.clear();
    log_->clear();
    views_->currentWidget()->update();
}

QStringList DisplayWindow::shown() const
{
    if (views_->currentIndex() == 0)
        return led_.state();
    return vfd_.state();
}

QString DisplayWindow::logLine(const QTime &time, const QByteArray &bytes)
{
    QString text;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            text += codepage::decode(QByteArrayView(&c, 1));
        } else if (const QString name = controlName(u); !name.isEmpty()) {
            text += u'<' + name + u'>';
        } else {
            text += u'·';
        }
    }
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
           QString::fromLatin1(bytes.toHex(' ').toUpper()) + QStringLiteral("  ") + text;
}
