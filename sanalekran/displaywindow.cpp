#include "displaywindow.h"

#include "commandlog.h"
#include "ledview.h"
#include "pathlabel.h"
#include "screenplacer.h"
#include "vfdview.h"

#include <QColor>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kLogLines = 2000;
// The width the window takes when the screen has room.
constexpr int kPreferredWidth = 560;
// A command's name goes under the hex of the burst it ended in.
constexpr int kTimeWidth = 14;
constexpr QColor kNameColour(0x1A, 0x5F, 0xB4);
constexpr qsizetype kNamesPerRead = 64;
constexpr QColor kAnswerColour(0x26, 0x80, 0x26);
constexpr QColor kEventColour(0x80, 0x80, 0x80);

// A log line with the direction of its bytes after the time.
QString marked(const QString &line, QStringView mark)
{
    return mark.isEmpty() ? line
                          : line.left(kTimeWidth - 2) + QStringLiteral("  ") + mark.toString() +
                                line.mid(kTimeWidth);
}

} // namespace

DisplayWindow::DisplayWindow(const QString &model, Emulation emulation,
                             std::optional<codepage::Table> table, const QString &device,
                             const QString &link, QWidget *parent)
    : QWidget(parent), placer_(new ScreenPlacer(this))
{
    setObjectName(QStringLiteral("sanalekran"));
    setWindowTitle(QStringLiteral("Sanal müşteri ekranı"));
    connect(placer_, &ScreenPlacer::placed, this, &DisplayWindow::placed);
    connect(placer_, &ScreenPlacer::placed, this, [this](bool beside) { overMain_ = !beside; });
    placer_->setNarrowing([this] { narrow(); });

    auto *where = new PathLabel(QStringLiteral("%1  ←  %2").arg(device, link), this);
    where->setObjectName(QStringLiteral("where"));

    views_ = new QStackedWidget(this);
    ledView_ = new LedView(led_, views_);
    views_->addWidget(ledView_);
    views_->addWidget(new VfdView(vfd_, views_));
    modelSwitch_ = makeModelSwitch(model);
    tableSwitch_ = makeTableSwitch(table);
    emulationSwitch_ = makeEmulationSwitch(emulation);
    tableNow_ = new QLabel(this);
    tableNow_->setObjectName(QStringLiteral("tableNow"));
    showTableInEffect();

    clear_ = new QPushButton(QStringLiteral("TEMİZLE"), this);
    clear_->setObjectName(QStringLiteral("temizle"));
    clear_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    clear_->setToolTip(QStringLiteral("Ekranı ve gelen baytları temizler (Ctrl+L)"));
    connect(clear_, &QPushButton::clicked, this, &DisplayWindow::clear);

    log_ = makeLog();

    top_ = new QHBoxLayout;
    top_->addWidget(modelSwitch_);
    top_->addWidget(emulationSwitch_);
    top_->addStretch(1);
    top_->addWidget(clear_);
    // The table on a row of its own, as a display's switch sits apart from
    // its set: the top row stays narrow enough for a scaled screen.
    auto *tables = new QHBoxLayout;
    tableCaption_ = new QLabel(QStringLiteral("Karakter tablosu:"), this);
    tableCaption_->setBuddy(tableSwitch_);
    tables->addWidget(tableCaption_);
    tables->addWidget(tableSwitch_);
    tables->addWidget(tableNow_);
    tables->addStretch(1);
    throughButton_ = new QPushButton(QStringLiteral("GERÇEK EKRAN…"), this);
    throughButton_->setObjectName(QStringLiteral("through"));
    throughButton_->setToolTip(
        QStringLiteral("Kasa ile gerçek ekranın arasına girer: baytlar iki yöne de aynen geçer"));
    connect(throughButton_, &QPushButton::clicked, this, &DisplayWindow::chooseThrough);
    tables->addWidget(throughButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top_);
    layout->addLayout(tables);
    // A row of its own: a narrow window (a scaled screen) still shows the
    // whole path rather than a stub of it.
    pathRow_ = new QHBoxLayout;
    pathRow_->addWidget(where, 1);
    layout->addLayout(pathRow_);
    layout->addWidget(views_);
    logCaption_ = new QLabel(QStringLiteral("Gelen baytlar"), this);
    layout->addWidget(logCaption_);
    layout->addWidget(log_, 1);
    resize(kPreferredWidth, 420);
}

QComboBox *DisplayWindow::makeModelSwitch(const QString &model)
{
    auto *models = new QComboBox(this);
    models->setObjectName(QStringLiteral("model"));
    models->addItem(QStringLiteral("8 haneli LED"), QStringLiteral("led8"));
    models->addItem(QStringLiteral("2×20 VFD"), QStringLiteral("vfd2x20"));
    models->setCurrentIndex(std::max(0, models->findData(model)));
    views_->setCurrentIndex(models->currentIndex());
    connect(models, &QComboBox::currentIndexChanged, this, &DisplayWindow::chooseModel);
    return models;
}

QComboBox *DisplayWindow::makeEmulationSwitch(Emulation emulation)
{
    auto *sets = new QComboBox(this);
    sets->setObjectName(QStringLiteral("emulation"));
    sets->setToolTip(QStringLiteral("2×20 ekranın komut seti"));
    for (const EmulationInfo &e : emulations())
        sets->addItem(QString::fromUtf8(e.caption), int(e.emulation));
    sets->setCurrentIndex(sets->findData(int(emulation)));
    sets->setEnabled(views_->currentIndex() == 1);
    connect(sets, &QComboBox::currentIndexChanged, this, &DisplayWindow::chooseEmulation);
    useEmulation(emulation);
    return sets;
}

QComboBox *DisplayWindow::makeTableSwitch(std::optional<codepage::Table> table)
{
    auto *tables = new QComboBox(this);
    tables->setObjectName(QStringLiteral("table"));
    tables->setToolTip(QStringLiteral("2×20 ekranın baytları çizdiği karakter tablosu"));
    for (const codepage::TableInfo &t : codepage::tables())
        tables->addItem(QLatin1StringView(t.caption), int(t.table));
    tables->setEnabled(views_->currentIndex() == 1);
    tableChosen_ = table.has_value();
    if (table)
        tables->setCurrentIndex(tables->findData(int(*table)));
    // Only the operator's own choice holds over a change of set.
    connect(tables, &QComboBox::activated, this, [this](int index) {
        tableChosen_ = true;
        chooseTable(codepage::Table(tableSwitch_->itemData(index).toInt()));
    });
    return tables;
}

// A list of lines, the oldest dropped past the cap: memory stays flat over
// any number of bursts (a text document keeps every character appended).
QListWidget *DisplayWindow::makeLog()
{
    auto *log = new QListWidget(this);
    log->setObjectName(QStringLiteral("log"));
    // Each burst is wrapped to the window's width, hex and text, so that a
    // whole burst is read without scrolling sideways.
    log->setUniformItemSizes(false);
    log->setWordWrap(true);
    log->setTextElideMode(Qt::ElideNone);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log->setResizeMode(QListView::Adjust);
    log->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    return log;
}

// The chosen model starts from a clean display, as a real one switched on.
void DisplayWindow::chooseModel(int index)
{
    led_.clear();
    vfd_.clear();
    views_->setCurrentIndex(index);
    emulationSwitch_->setEnabled(index == 1);
    tableSwitch_->setEnabled(index == 1);
    restartLog();
    views_->currentWidget()->update();
}

void DisplayWindow::chooseEmulation(int index)
{
    useEmulation(Emulation(emulationSwitch_->itemData(index).toInt()));
}

void DisplayWindow::useEmulation(Emulation chosen)
{
    vfd_.setEmulation(chosen);
    restartLog();
    const codepage::Table table = tableChosen_
                                      ? codepage::Table(tableSwitch_->currentData().toInt())
                                      : Vfd2x20Model::factoryTable(chosen);
    tableSwitch_->setCurrentIndex(tableSwitch_->findData(int(table)));
    chooseTable(table);
}

// Like a display's switch: it takes effect from a clean display.
void DisplayWindow::chooseTable(codepage::Table table)
{
    flushLog(); // what came before the switch, read as it was
    vfd_.setTable(table);
    vfd_.clear();
    commands_.setTable(table);
    showTableInEffect();
    if (log_ != nullptr)
        addName(QStringLiteral("karakter tablosu %1 (anahtar)")
                    .arg(QLatin1StringView(codepage::tableInfo(table).caption)));
    views_->currentWidget()->update();
}

// The table the display draws through now, which a command may have changed.
void DisplayWindow::showTableInEffect()
{
    if (tableNow_ == nullptr)
        return;
    const bool switched = vfd_.table() != vfd_.switchTable();
    tableNow_->setText(switched
                           ? QStringLiteral("şimdi %1 (komutla)")
                                 .arg(QLatin1StringView(codepage::tableInfo(vfd_.table()).caption))
                           : QString());
}

void DisplayWindow::placeBeside()
{
    placer_->placeBeside();
}

// For a screen too small to hold it beside the main window: TEMİZLE goes to
// the path's row, the two captions whose controls speak for themselves go,
// the lamps' captions may be smaller and the log lower, so that the window
// fits over the main window's sample texts with the display and the log still
// readable.
void DisplayWindow::narrow()
{
    top_->removeWidget(clear_);
    pathRow_->addWidget(clear_);
    tableCaption_->hide();
    logCaption_->hide();
    log_->setToolTip(logCaption_->text());
    // Three lines of bytes still show what came; the rest of the height is
    // the main window's, shrunk on a small screen at a large scale.
    log_->setMinimumHeight(3 * log_->fontMetrics().lineSpacing() + 2 * log_->frameWidth());
    ledView_->setNarrow();
    // Its smaller least size counts now, not once the stack is laid out again.
    views_->updateGeometry();
    layout()->setContentsMargins(5, 5, 5, 5);
    layout()->setSpacing(4);
    layout()->activate();
}

void DisplayWindow::receive(const QByteArray &bytes)
{
    // Over the main window, which opens over it, it comes to the front when
    // a test arrives, as the operator wants to see it then; focus stays.
    if (overMain_)
        raise();
    // Both models follow the line, so switching shows the other's state at once.
    led_.feed(bytes);
    vfd_.feed(bytes);
    views_->currentWidget()->update();
    showTableInEffect();
    commands_.take(bytes);
    addToLog();
}

void DisplayWindow::flushLog()
{
    commands_.flush();
    addToLog();
}

// The lines of bytes complete so far, each followed by the names of the
// commands it ended; a read full of one-byte commands names its first ones,
// not thousands.
void DisplayWindow::addToLog()
{
    if (log_ == nullptr) // still being built
        return;
    const QTime now = QTime::currentTime();
    const codepage::Table table =
        views_->currentIndex() == 1 ? vfd_.table() : codepage::Table::Windows1254;
    qsizetype names = 0;
    for (const CommandLog::Entry &entry : commands_.takeEntries()) {
        if (entry.name.isEmpty())
            log_->addItem(marked(logLine(now, entry.bytes, table), through_ ? u"→ " : u""));
        else if (++names <= kNamesPerRead)
            addName(entry.name);
    }
    if (names > kNamesPerRead)
        addName(QStringLiteral("… ve %1 komut daha").arg(names - kNamesPerRead));
    scrollLater();
}

void DisplayWindow::receiveBack(const QByteArray &bytes)
{
    const codepage::Table table =
        views_->currentIndex() == 1 ? vfd_.table() : codepage::Table::Windows1254;
    auto *item = new QListWidgetItem(
        marked(logLine(QTime::currentTime(), bytes.first(std::min<qsizetype>(bytes.size(), 256)),
                       table),
               u"← "),
        log_);
    item->setForeground(kAnswerColour);
    scrollLater();
}

void DisplayWindow::setThrough(bool through)
{
    through_ = through;
    throughButton_->setText(through ? QStringLiteral("AYRIL") : QStringLiteral("GERÇEK EKRAN…"));
}

// Joins a real display, the serial ports offered and any path taken; leaves
// the one joined.
void DisplayWindow::chooseThrough()
{
    if (through_) {
        emit throughChosen(QString());
        return;
    }
    QStringList devices;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        devices << port.systemLocation();
    if (!offered_.isEmpty() && !devices.contains(offered_))
        devices.prepend(offered_);
    bool ok = false;
    const QString device = QInputDialog::getItem(
        this, QStringLiteral("Gerçek ekran"),
        QStringLiteral("Kasanın baytları hangi porta geçsin?"), devices, 0, true, &ok);
    if (ok && !device.trimmed().isEmpty()) {
        offered_ = device.trimmed();
        emit throughChosen(offered_);
    }
}

void DisplayWindow::note(const QString &text)
{
    auto *item = new QListWidgetItem(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                                         QStringLiteral("  · ") + text,
                                     log_);
    item->setForeground(kEventColour);
    scrollLater();
}

void DisplayWindow::scrollLater()
{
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

// What was held back is logged as it is; the next bytes are read as the
// model now shown reads them.
void DisplayWindow::restartLog()
{
    flushLog();
    commands_ = freshLog();
}

// The commands are read as the model shown reads them, from its start.
CommandLog DisplayWindow::freshLog() const
{
    if (views_->currentIndex() == 0)
        return CommandLog(CommandReader::led8());
    CommandLog log(vfd_.emulation());
    log.setTable(vfd_.switchTable());
    return log;
}

void DisplayWindow::addName(const QString &name)
{
    auto *item = new QListWidgetItem(QString(kTimeWidth, u' ') + name, log_);
    item->setForeground(kNameColour);
}

void DisplayWindow::clear()
{
    led_.clear();
    vfd_.clear();
    // What was held back goes with the rest.
    commands_.flush();
    commands_.takeEntries();
    log_->clear();
    views_->currentWidget()->update();
}

QStringList DisplayWindow::shown() const
{
    if (views_->currentIndex() == 0)
        return led_.state();
    return vfd_.state();
}
