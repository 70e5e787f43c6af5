/*
 * Drives one serial port through the steps of a serial control: number, settings, open, write,
 * read, close. Opening resolves the number to a device, claims it with claimDevice() and only then
 * opens the line; closing drains the line, shuts it and gives up the claim. Line results go
 * through check(), and a failure ends in fail(), which closes the port before it throws
 * SerialError. stop::lineInUse() is raised on opening and lowered on both ways out, close() and
 * abandon().
 */
#include "mscomm.h"

#include "boundedcall.h"

#include "settings/codepage.h"
#include "stoprequest.h"

#include <limits>

namespace display {
namespace {

// A line that takes no byte for this long counts as stalled, whatever its
// speed and however long the message.
constexpr int kIdleMs = 1000;

} // namespace

Refusal::Refusal(Cause why_, const QStringList &facts_)
    : why(why_), facts(facts_), fault(faultOf(why_)), cause(englishCause(why_, facts_))
{
}

std::optional<Refusal> openRefusal(const QString &real, platform::Sessions sessions)
{
    switch (platform::checkDevice(real, sessions)) {
    case platform::DeviceCheck::Ok: break;
    case platform::DeviceCheck::Missing: return Refusal(Cause::NoDevice);
    case platform::DeviceCheck::NotSerialLine: return Refusal(Cause::NotSerialLine);
    case platform::DeviceCheck::NoPermission: return Refusal(Cause::NoPermission);
    case platform::DeviceCheck::Session: return Refusal(Cause::Session);
    case platform::DeviceCheck::OthersTerminal: return Refusal(Cause::OthersTerminal);
    case platform::DeviceCheck::SystemConsole: return Refusal(Cause::SystemConsole);
    case platform::DeviceCheck::Busy: return Refusal(Cause::Busy);
    }
    // Reached only by a device that passed the check above. A stale lock is told first, then the
    // owner's process if its number is above 0; otherwise the lock file alone is named.
    if (const auto lock = platform::foreignLock(real)) {
        const QStringList facts{QString::number(lock->pid), lock->file};
        if (lock->stale)
            return Refusal(Cause::StaleLock, facts);
        if (lock->pid > 0)
            return Refusal(Cause::BusyProcess, facts);
        return Refusal(Cause::BusyLockFile, {lock->file});
    }
    return std::nullopt;
}

// Makes the checks and the first open in one bounded call, so a device that does not answer within
// kAnswerMs becomes a refusal instead of holding up the caller. nullopt means the claim is held.
std::optional<Refusal> claimDevice(const QString &real, platform::LineClaim &claim)
{
    using platform::LineClaim;
    struct FirstOpen {
        std::optional<Refusal> refusal;
        LineClaim::Attempt attempt;
    };
    // The work has its own copy of the path, so it needs nothing from this frame if the wait ends
    // first.
    Bounded<FirstOpen> b = callBounded<FirstOpen>(
        [real] {
            platform::waitInjected(platform::Call::Open);
            // The claim asks about sessions on the open line.
            FirstOpen f{openRefusal(real, platform::Sessions::AtClaim), {}};
            if (!f.refusal)
                f.attempt = LineClaim::attempt(real);
            return f;
        },
        [](FirstOpen &f) { LineClaim::drop(f.attempt); }, kAnswerMs);
    switch (b.waited) {
    case Waited::Done: break;
    case Waited::TimedOut: return Refusal(Cause::NotAnswering, {QString::number(kAnswerMs / 1000)});
    case Waited::Stopped:
        return Refusal(stop::requested() != 0 ? Cause::StoppedBySignal : Cause::Stopped);
    }
    if (b.value->refusal)
        return b.value->refusal;
    // Handed over whatever the outcome, so anything a refused attempt still holds is left to
    // releaseDevice(), which fail() reaches through abandon().
    claim.hold(b.value->attempt);
    switch (b.value->attempt.outcome) {
    case LineClaim::Outcome::Held: return std::nullopt;
    case LineClaim::Outcome::Busy: return Refusal(Cause::Busy);
    case LineClaim::Outcome::Session: return Refusal(Cause::Session);
    case LineClaim::Outcome::Failed: return Refusal(Cause::OpenRefused);
    }
    Q_UNREACHABLE();
}

std::optional<Refusal> releaseDevice(platform::LineClaim &claim)
{
    using platform::LineClaim;
    LineClaim::Attempt held = claim.take();
    // abandon() comes here for a port that was never opened too; then there is nothing to release.
    if (!held.open)
        return std::nullopt;
    const Bounded<bool> b = callBounded<bool>(
        [held]() mutable {
            platform::waitInjected(platform::Call::Close);
            LineClaim::drop(held);
            return true;
        },
        [](bool &) {}, kAnswerMs, Heard::LaterStop);
    switch (b.waited) {
    case Waited::Done: return std::nullopt;
    case Waited::TimedOut:
        return Refusal(Cause::CloseNotAnswering, {QString::number(kAnswerMs / 1000)});
    case Waited::Stopped:
        return Refusal(stop::requested() != 0 ? Cause::StoppedBySignal : Cause::Stopped);
    }
    Q_UNREACHABLE();
}

MSComm::MSComm(PortResolver resolve, std::unique_ptr<SerialLine> line)
    : resolve_(std::move(resolve)), line_(std::move(line))
{
}

MSComm::~MSComm()
{
    // Not close(), which can throw and waits for queued bytes. What is still unsent is lost here,
    // so a caller that needs it sent must call setPortOpen(false) first.
    abandon();
}

QString MSComm::label() const
{
    const QString com = QStringLiteral("COM%1").arg(commPort_);
    if (device_.isEmpty() || device_ == com)
        return com;
    return QStringLiteral("COM%1 (%2)").arg(commPort_).arg(device_);
}

// Does not return. Callers read errorText() into the facts before the call, so the text is taken
// before the line is closed.
void MSComm::fail(Cause cause, const QStringList &facts)
{
    const QString where = label();
    abandon();
    throw SerialError(where, cause, facts);
}

// A failed step closes the port without waiting for what is still queued.
void MSComm::abandon()
{
    if (line_->isOpen()) {
        line_->discard();
        line_->close();
    }
    // The step's own fault is what is told, not a close that hangs after it.
    releaseDevice(claim_);
    stop::lineInUse(false);
}

void MSComm::check(SerialLine::Result result, const QString &step)
{
    using R = SerialLine::Result;
    // fail() throws, so no case runs on into the next.
    switch (result) {
    case R::Ok: return;
    case R::NoDevice: fail(Cause::NoDevice);
    case R::Busy: fail(Cause::Busy);
    case R::PermissionDenied: fail(Cause::NoPermission);
    case R::BadSettings:
        fail(Cause::SettingsRefused, {QString::number(settings_.speed), line_->errorText()});
    case R::HungUp: fail(Cause::HungUp);
    case R::Stalled: fail(Cause::Stalled, {QString::number(kIdleMs / 1000)});
    case R::Stopped: fail(stop::requested() != 0 ? Cause::StoppedBySignal : Cause::Stopped);
    case R::Failed:
        if (step == u"open")
            fail(Cause::OpenFailed, {line_->errorText()});
        fail(Cause::StepFailed, {step, line_->errorText()});
    }
}

void MSComm::setCommPort(int number)
{
    // The refusal also closes the port that was open, as fail() abandons it.
    if (line_->isOpen())
        fail(Cause::AlreadyOpen);
    // Stored before the range check so that the error names the number asked for: 0 gives COM0.
    // The device name is cleared because it belongs to the port chosen before.
    commPort_ = number;
    device_.clear();
    if (number < 1 || number > std::numeric_limits<qint16>::max())
        fail(Cause::BadPort);
}

void MSComm::setSettings(const QString &settings)
{
    const std::optional<LineSettings> parsed = parseLineSettings(settings);
    if (!parsed) {
        const QString speed = settings.section(u',', 0, 0);
        // Parses again with a good speed in place of the given one to see which part is wrong.
        // "abc,N,8,1" then parses, so the speed is blamed; "abc,X,8,1" still fails, so the whole
        // text is. An empty speed is reported as a speed fault whatever follows it.
        if (!speed.isEmpty() &&
            !parseLineSettings(QStringLiteral("9600") + settings.mid(speed.size())))
            fail(Cause::BadSettingsText, {settings});
        fail(Cause::BadSpeed,
             {speed, QString::number(kLowestSpeed), QString::number(kHighestSpeed)});
    }
    settings_ = *parsed;
    // On a closed port the settings wait in settings_ until open() uses them.
    if (line_->isOpen())
        check(line_->configure(settings_), QStringLiteral("configure"));
}

void MSComm::setPortOpen(bool open)
{
    // Asking for the state the port is already in does nothing.
    if (open && !line_->isOpen())
        this->open();
    else if (!open && line_->isOpen())
        close();
}

void MSComm::open()
{
    // Raised before anything can fail; each failure below lowers it again through abandon().
    stop::lineInUse(true);
    device_ = resolve_ ? resolve_(commPort_) : QString();
    if (device_.isEmpty())
        fail(Cause::NoPort);
    // One device, one name: a link and its target share the lock and the
    // busy check.
    const QString real = platform::realDevice(device_);
    if (const std::optional<Refusal> r = claimDevice(real, claim_))
        fail(r->why, r->facts);
    check(line_->open(real, settings_), QStringLiteral("open"));
    if (const std::optional<platform::PortHandle> handle = line_->handle())
        claim_.share(*handle);
    // A stop that came during the opening takes effect here, before any byte is written.
    if (stop::stopping())
        check(SerialLine::Result::Stopped, QStringLiteral("open"));
}

void MSComm::setOutput(const QString &text)
{
    setOutputBytes(codepage::encode(text));
}

void MSComm::setOutputBytes(QByteArrayView bytes)
{
    if (!line_->isOpen())
        fail(Cause::NotOpen);
    // Empty output writes nothing, yet still needs an open port.
    if (!bytes.isEmpty())
        check(line_->write(bytes, kIdleMs), QStringLiteral("write"));
}

QByteArray MSComm::input(qsizetype max, int waitMs)
{
    if (!line_->isOpen())
        fail(Cause::NotOpen);
    // The wait counts from when the bytes have left, whatever the speed.
    check(line_->drain(kIdleMs), QStringLiteral("drain"));
    const QByteArray in = line_->read(max, QDeadlineTimer(waitMs));
    // read() returns bytes and no result, so a stop has to be asked for separately; bytes already
    // read are then dropped.
    if (stop::stopping())
        check(SerialLine::Result::Stopped, QStringLiteral("read"));
    return in;
}

// Does not throw on a closed port, unlike input() and setOutputBytes(); the answer is nullopt.
std::optional<platform::ModemLines> MSComm::modemLines()
{
    return line_->isOpen() ? line_->modemLines() : std::nullopt;
}

void MSComm::close()
{
    // Qt restores the line settings on close, before queued bytes have left at
    // the speed they were written with: wait for them first.
    check(line_->drain(kIdleMs), QStringLiteral("drain"));
    line_->close();
    // The line is already shut at this point, but a claim that cannot be released is still
    // reported as a failure.
    if (const std::optional<Refusal> r = releaseDevice(claim_))
        fail(r->why, r->facts);
    stop::lineInUse(false);
}

} // namespace display
