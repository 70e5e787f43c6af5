/*
 * Runs the window that tries out command sets on a display. The chosen set fills up to nine test
 * buttons, and the same function builds the bytes shown in the box and the bytes sent. Work on the
 * line is handed to line_ together with callbacks that bring the result back to the window's
 * labels and buttons. Two searches, one over ports and speeds and one over character tables, go
 * step by step: a try is sent, the operator answers with one of three buttons, and the answer
 * saves, moves on or stops. endFind is the common way out of both and drops their state.
 */
#include "komutsetleri.h"

#include "display/commandsets.h"
#include "display/linecheck.h"
#include "display/messages.h"
#include "display/portmap.h"
#include "display/rawsend.h"
#include "display/testrun.h"
#include "formtable.h"
#include "mesaj.h"
#include "palette.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <memory>

namespace screens {
namespace {

constexpr FontFace kMono{"Courier New", 9};
// Parent of the search controls. Its own row must stand above theirs in the table, as
// buildControls looks a parent up among the controls already made.
constexpr const char *kFrame = "Frame1";

// In twips: px turns 7620 by 6840 into 508 by 456 pixels, before any shrinking to fit the screen.
constexpr int kClientWidth = 7620;
constexpr int kClientHeight = 6840;
// Must match the testdugmesi rows of the table: a missing one stops the program in the
// constructor, and a set's tests past the ninth get no button.
constexpr int kSlots = 9;

// clang-format off
constexpr Control kControls[] = {
    {"Label1", Kind::Label, "KOMUT SETİ", 120, 180, 1335, 285, 0, kTahoma},
    {"setler", Kind::List, "", 1560, 120, 3135, 315},
    // The display's character table, as its switch or menu is set.
    {"Label3", Kind::Label, "TABLO", 4815, 180, 855, 285, 0, kTahoma},
    {"tablolar", Kind::List, "", 5700, 120, 1755, 315},
    {"testdugmesi(0)", Kind::Button, "", 120, 600, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(1)", Kind::Button, "", 1980, 600, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(2)", Kind::Button, "", 3840, 600, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(3)", Kind::Button, "", 5700, 600, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(4)", Kind::Button, "", 120, 1440, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(5)", Kind::Button, "", 1980, 1440, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(6)", Kind::Button, "", 3840, 1440, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(7)", Kind::Button, "", 5700, 1440, 1755, 735, kLightOrange, kArialBold},
    {"testdugmesi(8)", Kind::Button, "", 120, 2280, 1755, 735, kLightOrange, kArialBold},
    // The line itself: adapter, modem lines, loopback.
    {"Command6", Kind::Button, "HAT KONTROLÜ", 1980, 2280, 1755, 735, kLightGreen, kArialBold},
    // Free bytes: hex pairs and quoted texts, and what comes back.
    {"serbest", Kind::TextBox, "", 3840, 2280, 3615, 315, kLightYellow, kMono},
    {"Command7", Kind::Button, "SERBEST GÖNDER", 3840, 2640, 3615, 495, kLightOrange, kArialBold},
    {"Label2", Kind::Label, "GÖNDERİLECEK BAYTLAR", 120, 3180, 3135, 285, 0, kTahoma},
    {"baytlar", Kind::Memo, "", 120, 3480, 7335, 855, kLightYellow, kMono},
    {"Frame1", Kind::Frame, "BUL", 120, 4500, 7335, 1575, kLightGrey},
    {"Command1", Kind::Button, "EKRANI BUL", 120, 300, 1755, 555, kLightGreen, kArialBold, kFrame},
    {"Command5", Kind::Button, "TABLOYU BUL", 120, 900, 1755, 555, kLightGreen, kArialBold, kFrame},
    {"durum", Kind::Label, "", 1980, 300, 5235, 615, 0, kTahoma, kFrame},
    {"Command2", Kind::Button, "GÖRÜNDÜ", 1980, 960, 1695, 495, kLightGreen, kArialBold, kFrame},
    {"Command3", Kind::Button, "SONRAKİ", 3780, 960, 1695, 495, kLightOrange, kArialBold, kFrame},
    {"Command4", Kind::Button, "DURDUR", 5580, 960, 1635, 495, kLightRed, kArialBold, kFrame},
    {"vkCommand1", Kind::Button, "KAPAT", 120, 6180, 1755, 555, kLightRed, kArialBold},
    // What a running test or find try does; over a search, how far it is.
    {"ProgressBar1", Kind::Progress, "", 1980, 6240, 5475, 435},
};
// clang-format on

constexpr const char *kFocusOrder[] = {
    "setler",         "tablolar",       "testdugmesi(0)", "testdugmesi(1)", "testdugmesi(2)",
    "testdugmesi(3)", "testdugmesi(4)", "testdugmesi(5)", "testdugmesi(6)", "testdugmesi(7)",
    "testdugmesi(8)", "Command6",       "serbest",        "Command7",       "Command1",
    "Command5",       "Command2",       "Command3",       "Command4",       "vkCommand1",
};

// The specified double-line test heads the list: finding the display for
// the main screen's tests is the commonest question.
constexpr const char *kCift = "cift";

// One write a line, as the command line shows them.
QString hexOf(const QStringList &writes)
{
    QStringList lines;
    for (const QString &w : writes)
        lines.append(display::hexOf(w));
    return lines.join(u'\n');
}

QString onOff(bool on)
{
    return on ? messages::kAcikText : messages::kKapaliText;
}

QString adapterLine(const display::platform::AdapterFacts &a)
{
    // Only the facts that are known are listed; when all four are empty the text for no adapter is
    // given instead.
    QStringList facts;
    if (!a.maker.isEmpty())
        facts << messages::kUreticiText.arg(a.maker);
    if (!a.model.isEmpty())
        facts << messages::kModelText.arg(a.model);
    if (!a.serialNumber.isEmpty())
        facts << messages::kSeriNoText.arg(a.serialNumber);
    if (!a.usbId.isEmpty())
        facts << messages::kUsbText.arg(a.usbId);
    return facts.isEmpty() ? messages::kAdaptorYokText
                           : messages::kAdaptorText.arg(facts.join(QStringLiteral(", ")));
}

QString loopbackLine(const display::LineReport &r)
{
    switch (r.loopback) {
    case display::Loopback::Echoed: return messages::kYankiliyorText;
    case display::Loopback::Nothing: return messages::kGelmediText;
    case display::Loopback::Other:
        return messages::kBaskaGeldiText.arg(display::hexBytes(r.back) + QStringLiteral(" (") +
                                             display::escapedText(r.back) + u')');
    }
    return {};
}

// The check's findings, one a line, for the bytes box.
QString reportText(int port, const display::LineReport &r)
{
    // The device and adapter lines are there in every report, while the by-id and system names
    // appear only when known. Without modem lines to read, one fixed text takes the place of the
    // four states.
    QStringList lines{messages::kCihazText.arg(port).arg(r.device), adapterLine(r.adapter)};
    if (!r.adapter.byId.isEmpty())
        lines << messages::kByIdText.arg(r.adapter.byId);
    if (!r.adapter.systemName.isEmpty())
        lines << messages::kSistemAdiText.arg(r.adapter.systemName);
    lines << (r.modem ? messages::kModemText.arg(onOff(r.modem->dsr), onOff(r.modem->cts),
                                                 onOff(r.modem->dcd), onOff(r.modem->ri))
                      : messages::kModemYokText);
    lines << loopbackLine(r);
    return lines.join(u'\n');
}

QString rawRefusal(const display::RawError &e)
{
    switch (e.kind) {
    case display::RawError::Empty: return messages::kBaytYokText;
    case display::RawError::NotHex: return messages::kOnaltilikDegilText.arg(e.piece);
    case display::RawError::OpenQuote: return messages::kTirnakKapanmadiText.arg(e.piece);
    case display::RawError::NotInCodePage: return messages::kTablodaYok1254Text.arg(e.piece);
    }
    return {};
}

// What was sent and what came back, for the bytes box.
QString answerText(const QByteArray &sent, const QByteArray &answer)
{
    QStringList lines{messages::kGonderildiText.arg(display::hexBytes(sent))};
    if (!answer.isEmpty())
        lines << messages::kCevapText.arg(display::hexBytes(answer))
              << messages::kCevapMetniText.arg(display::escapedText(answer));
    // Only the size is known here, so an answer of exactly kAnswerMax bytes is also reported as
    // cut.
    if (answer.size() >= display::kAnswerMax)
        lines << messages::kCevapKesildiText.arg(display::kAnswerMax);
    return lines.join(u'\n');
}

} // namespace

KomutSetleri::KomutSetleri(const QString &settingsFolder,
                           std::function<display::SampleTexts()> sampleTexts,
                           std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent), settingsFolder_(settingsFolder), sampleTexts_(std::move(sampleTexts)),
      openSettings_(std::move(openSettings)), line_(this, display::portsFrom(settingsFolder))
{
    setObjectName(QStringLiteral("komutsetleri"));
    setWindowTitle(QStringLiteral("KOMUT SETLERİ"));
    setClientSize(this, kClientWidth, kClientHeight);
    const Controls c = buildControls(this, kControls);

    setler_ = control<QComboBox>(c, "setler");
    baytlar_ = control<QPlainTextEdit>(c, "baytlar");
    durum_ = control<QLabel>(c, "durum");
    line_.setStatus(durum_);
    ilerleme_ = control<QProgressBar>(c, "ProgressBar1");
    command1_ = control<QPushButton>(c, "Command1");
    setler_->addItem(QString::fromUtf8(display::kTests[0].caption), QString::fromLatin1(kCift));
    for (const display::CommandSet &set : display::commandSets())
        setler_->addItem(QString::fromUtf8(set.caption), QString::fromLatin1(set.name));
    // Connected after the items are added: the first addItem moves the index from -1 to 0, and
    // showSet would then use slots_ and tablolar_ before they are filled.
    connect(setler_, &QComboBox::currentIndexChanged, this, &KomutSetleri::showSet);
    makeTableChoice(control<QComboBox>(c, "tablolar"));

    for (int i = 0; i < kSlots; ++i) {
        // Gives the name in the table, such as testdugmesi(3) for i = 3. The filter on each button
        // lets the bytes box follow the pointer and the focus.
        const QByteArray name = "testdugmesi(" + QByteArray::number(i) + ')';
        QPushButton *b = control<QPushButton>(c, name.constData());
        connect(b, &QPushButton::clicked, this, [this, i] { runSlot(i); });
        b->installEventFilter(this);
        slots_.push_back(b);
    }
    connect(command1_, &QPushButton::clicked, this, &KomutSetleri::command1Click);
    command5_ = control<QPushButton>(c, "Command5");
    connect(command5_, &QPushButton::clicked, this, &KomutSetleri::command5Click);
    // The order counts, because the rest of the code picks these by index: 0 is GÖRÜNDÜ, 1 is
    // SONRAKİ and 2 is DURDUR.
    for (const char *name : {"Command2", "Command3", "Command4"})
        answers_.push_back(control<QPushButton>(c, name));
    connect(answers_[0], &QPushButton::clicked, this, &KomutSetleri::command2Click);
    connect(answers_[1], &QPushButton::clicked, this, &KomutSetleri::command3Click);
    connect(answers_[2], &QPushButton::clicked, this, &KomutSetleri::command4Click);
    command6_ = control<QPushButton>(c, "Command6");
    connect(command6_, &QPushButton::clicked, this, &KomutSetleri::command6Click);
    serbest_ = control<QLineEdit>(c, "serbest");
    serbest_->setPlaceholderText(QStringLiteral("1B 40 \"MERHABA\" 0D"));
    command7_ = control<QPushButton>(c, "Command7");
    connect(command7_, &QPushButton::clicked, this, &KomutSetleri::command7Click);
    connect(control<QPushButton>(c, "vkCommand1"), &QPushButton::clicked, this, &QWidget::close);

    setFocusOrder(c, kFocusOrder);
    // Escape closes it, as KAPAT does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    endFind(QString());
    // Has to come last: the step from 0 to 1 runs showSet, which needs the slots, the table list,
    // command5_ and the bytes box.
    setler_->setCurrentIndex(1); // the first command set; shows its tests
}

KomutSetleri::~KomutSetleri() = default;

QString KomutSetleri::form() const
{
    // The item's data, not its caption: a command set's name, or kCift for the double-line test at
    // the head of the list.
    return setler_->currentData().toString();
}

// The stored table, else a till's own; a choice is stored at once, as a
// display's switch stays where it was set.
void KomutSetleri::makeTableChoice(QComboBox *tables)
{
    tablolar_ = tables;
    for (const codepage::TableInfo &t : codepage::tables())
        tables->addItem(QLatin1StringView(t.caption), int(t.table));
    const auto stored = display::storedTable(ayarmodul::ayaryolu(settingsFolder_));
    tables->setCurrentIndex(tables->findData(int(stored.value_or(codepage::Table::Windows1254))));
    // When the store fails the choice still stands in the list, so table() goes on using it while
    // the window is open.
    connect(tables, &QComboBox::activated, this, [this] {
        if (!display::storeTable(table(), ayarmodul::ayaryolu(settingsFolder_)))
            durum_->setText(messages::kKayitEdilemediText);
        showBytes(0);
    });
}

codepage::Table KomutSetleri::table() const
{
    // The item data is the enum's number put there by makeTableChoice, so the cast gives back the
    // same table.
    return codepage::Table(tablolar_->currentData().toInt());
}

// No value when the chosen form is not a command set or the set has too few tests: with four
// tests, slots 0 to 3 give one and slot 4 does not. The result points into the set itself and
// holds no copy of the test.
std::optional<display::SetTestRef> KomutSetleri::setTest(int slot) const
{
    const display::CommandSet *set = display::commandSetByName(form());
    if (set == nullptr || slot >= int(set->tests.size()))
        return std::nullopt;
    return display::SetTestRef{set, &set->tests[std::size_t(slot)]};
}

// Builds the writes from the sample texts as they stand at the call, so a text changed in between
// shows up at the next preview or press. The double-line form has a test in slot 0 only and may
// take several writes; a set's test is one write. A slot without a test gives an empty list.
QStringList KomutSetleri::writesFor(int slot) const
{
    const display::SampleTexts texts = sampleTexts_();
    if (form() == QLatin1StringView(kCift))
        return slot == 0 ? display::layoutWrites(0, texts) : QStringList();
    const auto ref = setTest(slot);
    if (!ref)
        return {};
    return {display::setTestWrite(*ref, texts, table())};
}

// The letters of the test's texts the table lacks, and what goes instead.
QString KomutSetleri::standInsFor(int slot) const
{
    const auto ref = setTest(slot);
    if (!ref)
        return {};
    QStringList said;
    for (const QString &text : display::setTestTexts(*ref->test, sampleTexts_(), table())) {
        for (const codepage::StandIn &s : codepage::standIns(text, table())) {
            const QString pair = s.missing + u'→' + QLatin1Char(s.instead);
            if (!said.contains(pair))
                said << pair;
        }
    }
    if (said.isEmpty())
        return {};
    return messages::kTablodaYokText.arg(QLatin1StringView(codepage::tableInfo(table()).caption),
                                         said.join(u' '));
}

void KomutSetleri::showSet()
{
    // A search goes on in the form it started with; another choice ends it.
    if (finder_ || tableFind_)
        endFind(messages::kDurdurulduText);
    const display::CommandSet *set = display::commandSetByName(form());
    // An empty caption hides its button, so a set with four tests shows slots 0 to 3 and hides 4
    // to 8. When the form is not a set, only slot 0 is left, with the double-line test's caption.
    for (int i = 0; i < kSlots; ++i) {
        QString caption;
        if (set != nullptr && i < int(set->tests.size()))
            caption = QString::fromUtf8(set->tests[std::size_t(i)].caption);
        else if (set == nullptr && i == 0)
            caption = QString::fromUtf8(display::kTests[0].caption);
        slots_[std::size_t(i)]->setText(caption);
        slots_[std::size_t(i)]->setVisible(!caption.isEmpty());
    }
    // The eleven tests go out as a till sends them; the 8-digit display shows digits only.
    tablolar_->setEnabled(set != nullptr && QLatin1StringView(set->name) != u"led8");
    command5_->setEnabled(set != nullptr && display::lettersTest(*set).has_value());
    showBytes(0);
}

void KomutSetleri::showBytes(int slot)
{
    baytlar_->setPlainText(hexOf(writesFor(slot)));
}

// The event is only watched: the base call returns false, so the button still gets it and reacts
// as usual.
bool KomutSetleri::eventFilter(QObject *watched, QEvent *event)
{
    // The bytes field follows the test under the pointer or with the focus.
    if (event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) {
        for (int i = 0; i < kSlots; ++i) {
            if (watched == slots_[std::size_t(i)])
                showBytes(i);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KomutSetleri::runSlot(int slot)
{
    // Built once and used for both the send and the bytes box, so the box shows what this press
    // sent even if a sample text changes meanwhile.
    const QStringList writes = writesFor(slot);
    QPushButton *pressed = slots_[std::size_t(slot)];
    // When the test does not start, the window's texts stay as they were. The first callback
    // clears the progress text that is set further down, so it has to come after this call has
    // returned, or that text would stay up.
    if (!line_.sendTest(
            pressed, writes, settingsFolder_, [this] { ilerleme_->setFormat(QString()); },
            [this](const QString &cause) {
                durum_->setText(cause);
                openSettings_();
                emit runFailed(cause);
            }))
        return;
    baytlar_->setPlainText(hexOf(writes));
    ilerleme_->setFormat(messages::kGonderiliyorText.arg(pressed->text()));
    durum_->setText(standInsFor(slot));
}

void KomutSetleri::command1Click()
{
    // Checked before finder_ is replaced, so a press refused during a running operation leaves a
    // search in progress untouched.
    if (line_.busy() || display::LineWorker::anyBusy()) {
        line_.refuse();
        return;
    }
    finder_.emplace(form());
    ilerleme_->setRange(0, display::kFindTries);
    ilerleme_->setValue(0);
    tryNext();
}

void KomutSetleri::command2Click()
{
    // An open table search takes the answer first; a port found earlier is looked at only when
    // there is none.
    if (tableFind_) {
        tableSeen();
        return;
    }
    if (!current_)
        return;
    const display::FindTry found = *current_;
    // Both numbers are stored as text, COM3 at 9600 as "3" and "9600". The search ends even if the
    // store fails; the status line is then empty and the message alone tells of the failure.
    const bool saved = display::storeLine(settingsFolder_, QString::number(found.port),
                                          QString::number(found.speed));
    endFind(saved ? messages::kKaydedildiText.arg(QStringLiteral("COM%1").arg(found.port))
                        .arg(found.speed)
                  : QString());
    showMessage(this, saved ? messages::kKayitEdildiText : messages::kKayitEdilemediText);
}

void KomutSetleri::command3Click()
{
    if (tableFind_ && !tableSending_) {
        // The index moves before the test: with three tables it goes 0, 1, 2, and the next press
        // makes it 3, which ends the search. The index past the end is never used, because endFind
        // drops tableFind_.
        if (++tableFind_->at < tableFind_->tables.size())
            tryTable();
        else
            endFind(messages::kTabloBulunamadiText);
        return;
    }
    // Goes on from where the last try left finder_. While a try runs the press does nothing.
    if (finder_ && !trying_)
        tryNext();
}

// TABLOYU BUL: the Turkish letters in each table the set can select, or in
// each table in turn, on the stored line; the operator says which reads right.
void KomutSetleri::command5Click()
{
    if (line_.busy() || display::LineWorker::anyBusy()) {
        line_.refuse();
        return;
    }
    const display::CommandSet *set = display::commandSetByName(form());
    if (set == nullptr || !display::lettersTest(*set))
        return;
    // Must come before the emplace below, since endFind also resets tableFind_. It drops a port
    // search waiting for its answer as well.
    endFind(QString());
    tableFind_.emplace(TableFind{display::tablesToTry(*set), 0});
    ilerleme_->setRange(0, int(tableFind_->tables.size()));
    ilerleme_->setValue(0);
    tryTable();
}

void KomutSetleri::tryTable()
{
    // Used below without a null check: command5Click made sure of the set and its letters test,
    // and showSet ends the table search when another form is chosen.
    const display::CommandSet *set = display::commandSetByName(form());
    const codepage::Table table = tableFind_->tables[tableFind_->at];
    const QString caption = QLatin1StringView(codepage::tableInfo(table).caption);
    const QStringList writes{display::setTestWrite(*display::lettersTest(*set), {}, table)};
    const bool started = line_.sendTest(
        command5_, writes, settingsFolder_,
        [this, caption] {
            // Cleared before the check below, so that it also falls when the search was ended
            // while the letters were going out.
            tableSending_ = false;
            if (!tableFind_)
                return; // ended while the try ran
            // Counts the tables shown so far: the first, at index 0, sets the bar to 1, and the
            // last one fills it.
            ilerleme_->setValue(int(tableFind_->at) + 1);
            ilerleme_->setFormat(QString());
            durum_->setText(messages::kTabloDenemeText.arg(caption));
            for (QPushButton *b : answers_)
                b->setEnabled(true);
        },
        [this](const QString &cause) {
            endFind(cause);
            openSettings_();
            emit runFailed(cause);
        });
    if (!started)
        return;
    tableSending_ = true;
    baytlar_->setPlainText(hexOf(writes));
    ilerleme_->setFormat(messages::kGonderiliyorText.arg(caption));
    // GÖRÜNDÜ and SONRAKİ judge what stands on the display, so they stay off until the letters
    // have been sent and the callback above turns them on. DURDUR works throughout.
    answers_[0]->setEnabled(false);
    answers_[1]->setEnabled(false);
    answers_[2]->setEnabled(true);
}

// GÖRÜNDÜ on a table: it becomes the window's choice, stored at once.
void KomutSetleri::tableSeen()
{
    const codepage::Table table = tableFind_->tables[tableFind_->at];
    tablolar_->setCurrentIndex(tablolar_->findData(int(table)));
    // Stored here because setCurrentIndex does not emit activated, the signal on which
    // makeTableChoice stores the operator's own choice.
    const bool saved = display::storeTable(table, ayarmodul::ayaryolu(settingsFolder_));
    endFind(saved ? messages::kTabloKaydedildiText.arg(
                        QLatin1StringView(codepage::tableInfo(table).caption))
                  : QString());
    showMessage(this, saved ? messages::kKayitEdildiText : messages::kKayitEdilemediText);
}

// HAT KONTROLÜ: the stored line's adapter, modem lines and loopback.
void KomutSetleri::command6Click()
{
    // The work fills these two and the finishing callback reads them after this function has
    // returned, so both callbacks share ownership. The folder is copied for the same reason, and
    // the work need not touch the window's members.
    auto result = std::make_shared<display::RunResult>();
    auto report = std::make_shared<display::LineReport>();
    const QString folder = settingsFolder_;
    const bool started = line_.start(
        command6_,
        [result, report, folder](display::MSComm &MSComm1) {
            *result = display::runOnStoredLine(folder, [&](int port, const QString &speed) {
                *report = display::checkLine(MSComm1, port, speed);
            });
        },
        [this, result, report] {
            ilerleme_->setFormat(QString());
            // Must be tested before the report is read: when the run was not done, the report may
            // still hold nothing but its initial values.
            if (!result->done) {
                durum_->setText(causeLine(*result));
                return;
            }
            baytlar_->setPlainText(reportText(result->port, *report));
            durum_->setText(loopbackLine(*report));
        });
    if (!started)
        return;
    // Reached only when the check has started, so a refused press leaves a search alone. As long
    // as start refuses a busy line, trying_ is false here and endFind does not ask the new work to
    // stop.
    endFind(QString());
    ilerleme_->setFormat(messages::kHatKontrolText);
}

// SERBEST GÖNDER: the typed bytes in one write on the stored line, and
// what comes back within a short wait.
void KomutSetleri::command7Click()
{
    display::RawError error;
    // Parsed before the line is touched: input that cannot be read is explained on the status
    // line, nothing is sent and a search in progress goes on.
    const std::optional<QByteArray> bytes = display::parseRawBytes(serbest_->text(), &error);
    if (!bytes) {
        durum_->setText(rawRefusal(error));
        return;
    }
    auto result = std::make_shared<display::RunResult>();
    auto answer = std::make_shared<QByteArray>();
    const QString folder = settingsFolder_;
    const bool started = line_.start(
        command7_,
        [result, answer, folder, sent = *bytes](display::MSComm &MSComm1) {
            *result = display::runOnStoredLine(folder, [&](int port, const QString &speed) {
                *answer = display::sendRaw(MSComm1, port, speed, sent, display::kAnswerWaitMs);
            });
        },
        [this, result, answer, sent = *bytes] {
            ilerleme_->setFormat(QString());
            if (!result->done) {
                durum_->setText(causeLine(*result));
                return;
            }
            baytlar_->setPlainText(answerText(sent, *answer));
            // Silence is not a failure here: the bytes went out, and the status line says how long
            // an answer was waited for.
            durum_->setText(answer->isEmpty()
                                ? messages::kCevapGelmediText.arg(display::kAnswerWaitMs)
                                : messages::kCevapGeldiText.arg(answer->size()));
        });
    if (!started)
        return;
    endFind(QString());
    ilerleme_->setFormat(messages::kGonderiliyorText.arg(command7_->text()));
}

// trying_ belongs to the port search only. A table search therefore ends at once, even while its
// letters go out, and the callback in tryTable then finds tableFind_ empty and leaves the buttons
// off.
void KomutSetleri::command4Click()
{
    // A try that runs ends after the port it is on, and tells it then.
    if (trying_)
        line_.worker().stop();
    else
        endFind(messages::kDurdurulduText);
}

// One try beside the window: the ports that do not open are passed over
// until one takes the try, or none is left.
void KomutSetleri::tryNext()
{
    // The work advances a copy, so finder_ stays as it was until tried takes the copy over. If the
    // search is ended meanwhile, the copy is simply dropped.
    auto finder = std::make_shared<display::DisplayFinder>(*finder_);
    auto found = std::make_shared<std::optional<display::FindTry>>();
    display::LineWorker *worker = &line_.worker();
    const bool started = line_.start(
        command1_,
        [this, worker, finder, found](display::MSComm &MSComm1) {
            *found =
                finder->next(MSComm1, {}, [this, worker, finder](const display::FindTry &next) {
                    if (worker->stopRequested())
                        return false;
                    // Read here, beside the finder, and posted by value: by the time the window
                    // shows them the finder may already be at a later port.
                    const int position = finder->position();
                    const QString skipped = finder->skips().line();
                    worker->post(
                        [this, next, position, skipped] { trying(next, position, skipped); });
                    return true;
                });
        },
        [this, finder, found] { tried(*finder, *found); });
    if (!started)
        return;
    // Set only after a successful start, since tried is what clears it. Dropping current_ keeps
    // GÖRÜNDÜ from saving the port of the try before.
    trying_ = true;
    current_.reset();
    answers_[0]->setEnabled(false);
    answers_[1]->setEnabled(false);
    answers_[2]->setEnabled(true);
}

void KomutSetleri::trying(const display::FindTry &next, int position, const QString &skipped)
{
    const QString what = messages::kHizDeneniyorText.arg(next.port).arg(next.speed);
    // The position is on the scale set in command1Click, from 0 to kFindTries.
    ilerleme_->setValue(position);
    ilerleme_->setFormat(what);
    durum_->setText(what + skipped);
}

void KomutSetleri::tried(const display::DisplayFinder &finder,
                         std::optional<display::FindTry> found)
{
    // Cleared first, because endFind, called further down, would otherwise ask the worker to stop
    // a try that is already over.
    trying_ = false;
    ilerleme_->setValue(finder.position());
    ilerleme_->setFormat(QString());
    durum_->setToolTip(finder.skips().causes());
    if (!finder_)
        return; // the search was ended while the try ran
    // A stop wins over a find: even if a port took the try before the request was seen, no answer
    // is asked for.
    if (line_.worker().stopRequested()) {
        endFind(messages::kDurdurulduText);
        return;
    }
    // Takes over the advanced copy, so that SONRAKİ continues after this port instead of trying it
    // again.
    finder_ = finder;
    current_ = found;
    if (!current_) {
        // No port is left. The text differs by whether anything was sent at all: a display that
        // was not seen is one thing, ports that could not be tried another.
        endFind((finder.sentAny() ? messages::kBulunamadiText : messages::kDenenemediText) +
                finder.skips().line());
        return;
    }
    durum_->setText(messages::kDenemeText.arg(QStringLiteral("COM%1").arg(current_->port))
                        .arg(current_->speed) +
                    finder.skips().line());
    for (QPushButton *b : answers_)
        b->setEnabled(true);
}

// Ends both kinds of search and leaves the given text on the status line; it does no harm when
// none is open. trying_ is left set on purpose: tried clears it when the worker reports back, and
// finding finder_ empty it goes no further.
void KomutSetleri::endFind(const QString &status)
{
    // A try that runs is told to end after its port; its answer is dropped.
    if (trying_)
        line_.worker().stop();
    finder_.reset();
    tableFind_.reset();
    current_.reset();
    durum_->setText(status);
    for (QPushButton *b : answers_)
        b->setEnabled(false);
}

} // namespace screens
