/*
 * Passes the till's bytes to the real display and the display's answers back, and logs both along
 * the way. Each direction has its own brake: a backed-up display pauses the till until it has
 * caught up, and too many unread answers hold the display until the till has taken them. Commands
 * are logged only once the command log has split the bytes into entries, so the log can lag behind
 * what was sent.
 */
#include "passthrough.h"

#include "supportlog.h"
#include "throughline.h"
#include "virtualline.h"

namespace {

// Answers waiting for a till that reads slowly, beyond which the display's
// side is read no further.
constexpr qsizetype kBackBacklog = 1024 * 1024;

const QString kToDisplay = QStringLiteral("→");
const QString kToTill = QStringLiteral("←");
const QString kEvent = QStringLiteral("·");

} // namespace

// Keeps references to both lines and a plain pointer to the log, which may be null; all must
// outlive this object, as its destructor still uses them.
PassThrough::PassThrough(VirtualLine &till, ThroughLine &display, SupportLog *log, CommandLog names,
                         QObject *parent)
    : QObject(parent), till_(till), display_(display), log_(log), names_(std::move(names))
{
    connect(&till, &VirtualLine::received, this, &PassThrough::forward);
    connect(&till, &VirtualLine::drained, this, [this] {
        // Once the till's bytes have run out, an unfinished command is logged as it stands rather
        // than held for a rest that may not come.
        names_.flush();
        journal();
    });
    connect(&till, &VirtualLine::settingsChanged, &display, &ThroughLine::follow);
    connect(&till, &VirtualLine::tookBack, &display, [&display] { display.holdAnswers(false); });
    connect(&display, &ThroughLine::answered, this, &PassThrough::back);
    connect(&display, &ThroughLine::caughtUp, &till, [&till] { till.pause(false); });
    connect(&display, &ThroughLine::settingsChanged, this, [this](const display::LineSettings &s) {
        say(QStringLiteral("hat ayarı %1").arg(settingsText(s)));
    });
    connect(&display, &ThroughLine::opened, this, [this] {
        say(QStringLiteral("%1 açıldı, %2")
                .arg(display_.device(), settingsText(display_.settings())));
    });
    connect(&display, &ThroughLine::failed, this, [this](const QString &cause) {
        say(QStringLiteral("%1 açılamadı: %2; yeniden denenecek").arg(display_.device(), cause));
    });
    connect(&display, &ThroughLine::lost, this, [this](const QString &cause) {
        say(QStringLiteral("%1 bağlantısı koptu: %2; geri gelmesi bekleniyor")
                .arg(display_.device(), cause));
    });
    connect(&display, &ThroughLine::dropped, this, [this](qint64 count) {
        say(QStringLiteral("%1 bayt gönderilemedi: %2 yok").arg(count).arg(display_.device()));
    });
    // The signal reports only later changes, so the settings the till has now are handed over once
    // by hand.
    till.followSettings();
    display.follow(till.senderSettings());
}

PassThrough::~PassThrough()
{
    // Nobody would end the pause once this object is gone, and the till would stay held.
    till_.pause(false);
    say(QStringLiteral("%1 kapandı").arg(display_.device()));
}

void PassThrough::forward(const QByteArray &bytes)
{
    display_.send(bytes);
    // A slow real line holds the till, as the line itself would.
    if (display_.backedUp())
        till_.pause(true);
    names_.take(bytes);
    journal();
}

void PassThrough::back(const QByteArray &bytes)
{
    till_.sendBack(bytes);
    // Exactly 1048576 waiting bytes still pass; one more holds the display's side.
    if (till_.backlog() > kBackBacklog)
        display_.holdAnswers(true);
    emit answered(bytes);
    if (log_ != nullptr)
        log_->write(kToTill, bytesText(bytes, names_.table()));
}

// The till's bytes in lines of whole commands, each followed by its name.
void PassThrough::journal()
{
    // Entries are taken out even without a log, or they would pile up.
    for (const CommandLog::Entry &entry : names_.takeEntries()) {
        if (log_ == nullptr)
            continue;
        if (entry.name.isEmpty())
            log_->write(kToDisplay, bytesText(entry.bytes, names_.table()));
        else
            log_->write(kToDisplay, QStringLiteral("    ") + entry.name);
    }
}

void PassThrough::say(const QString &text)
{
    if (log_ != nullptr)
        log_->write(kEvent, text);
    emit event(text);
}
