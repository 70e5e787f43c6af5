#include "mscomm.h"

#include "settings/codepage.h"
#include "stoprequest.h"

#include <limits>

namespace display {
namespace {

// A line that takes no byte for this long counts as stalled, whatever its
// speed and however long the message.
constexpr int kIdleMs = 1000;

} // namespace

std::optional<Refusal> openRefusal(const QString &real)
{
    switch (platform::checkDevice(real)) {
    case platform::DeviceCheck::Ok: break;
    case platform::DeviceCheck::Missing:
        return Refusal{SerialFault::NoDevice, platform::causeText(platform::Cause::NoDevice)};
    case platform::DeviceCheck::NotSerialLine:
        return Refusal{SerialFault::NotSerialLine, QStringLiteral("not a serial line")};
    case platform::DeviceCheck::NoPermission:
        return Refusal{SerialFault::PermissionDenied,
                       platform::causeText(platform::Cause::NoPermission)};
    case platform::DeviceCheck::Session: return Refusal{SerialFault::NotSerialLine, kSessionCause};
    case platform::DeviceCheck::SystemConsole:
        return Refusal{SerialFault::NotSerialLine, kConsoleCause};
    case platform::DeviceCheck::Busy:
        return Refusal{SerialFault::Busy, QStringLiteral("in use by another program")};
    }
    if (const auto lock = platform::foreignLock(real)) {
        if (lock->stale)
            return Refusal{SerialFault::OpenFailed,
                           QStringLiteral("stale lock file %1; process %2 has ended; remove it")
                               .arg(lock->file)
                               .arg(lock->pid)};
        return Refusal{
            SerialFault::Busy,
            lock->pid > 0
                ? QStringLiteral("in use by another program (process %1, lock file %2)")
                      .arg(lock->pid)
                      .arg(lock->file)
                : QStringLiteral("locked by another program (lock file %1)").arg(lock->file)};
    }
    return std::nullopt;
}

MSComm::MSComm(PortResolver resolve, std::unique_ptr<SerialLine> line)
    : resolve_(std::move(resolve)), line_(std::move(line))
{
}

MSComm::~MSComm()
{
    abandon();
}

QString MSComm::label() const
{
    const QString com = QStringLiteral("COM%1").arg(commPort_);
    if (device_.isEmpty() || device_ == com)
        return com;
    return QStringLiteral("COM%1 (%2)").arg(commPort_).arg(device_);
}

void MSComm::fail(SerialFault fault, const QString &what)
{
    const QString message = label() + QStringLiteral(": ") + what;
    abandon();
    throw SerialError(fault, message);
}

// A failed step closes the port without waiting for what is still queued.
void MSComm::abandon()
{
    if (line_->isOpen()) {
        line_->discard();
        line_->close();
    }
    claim_.release();
    stop::lineInUse(false);
}

void MSComm::check(SerialLine::Result result, const QString &step)
{
    using R = SerialLine::Result;
    switch (result) {
    case R::Ok: return;
    case R::NoDevice: fail(SerialFault::NoDevice, platform::causeText(platform::Cause::NoDevice));
    case R::Busy: fail(SerialFault::Busy, QStringLiteral("in use by another program"));
    case R::PermissionDenied:
        fail(SerialFault::PermissionDenied, platform::causeText(platform::Cause::NoPermission));
    case R::BadSettings:
        fail(SerialFault::BadSettings,
             QStringLiteral("the line refuses speed %1 or the other settings: %2")
                 .arg(settings_.speed)
                 .arg(line_->errorText()));
    case R::HungUp: fail(SerialFault::HangUp, platform::causeText(platform::Cause::HungUp));
    case R::Stalled:
        fail(SerialFault::Stalled,
             QStringLiteral("the line took no byte for %1 second").arg(kIdleMs / 1000));
    case R::Stopped:
        fail(SerialFault::Stopped, stop::requested() != 0 ? QStringLiteral("stopped by a signal")
                                                          : QStringLiteral("stopped"));
    case R::Failed:
        fail(step == u"open" ? SerialFault::OpenFailed : SerialFault::WriteFailed,
             QStringLiteral("%1 failed: %2").arg(step, line_->errorText()));
    }
}

void MSComm::setCommPort(int number)
{
    if (line_->isOpen())
        fail(SerialFault::BadPort, QStringLiteral("port is already open"));
    commPort_ = number;
    device_.clear();
    if (number < 1 || number > std::numeric_limits<qint16>::max())
        fail(SerialFault::BadPort, QStringLiteral("invalid port number"));
}

void MSComm::setSettings(const QString &settings)
{
    const std::optional<LineSettings> parsed = parseLineSettings(settings);
    if (!parsed) {
        const QString speed = settings.section(u',', 0, 0);
        if (!speed.isEmpty() &&
            !parseLineSettings(QStringLiteral("9600") + settings.mid(speed.size())))
            fail(SerialFault::BadSettings,
                 QStringLiteral("invalid line settings \"%1\"").arg(settings));
        fail(SerialFault::BadSettings,
             QStringLiteral("speed \"%1\" is not one a serial line can be set to (%2 to %3)")
                 .arg(speed)
                 .arg(kLowestSpeed)
                 .arg(kHighestSpeed));
    }
    settings_ = *parsed;
    if (line_->isOpen())
        check(line_->configure(settings_), QStringLiteral("configure"));
}

void MSComm::setPortOpen(bool open)
{
    if (open && !line_->isOpen())
        this->open();
    else if (!open && line_->isOpen())
        close();
}

void MSComm::open()
{
    stop::lineInUse(true);
    device_ = resolve_ ? resolve_(commPort_) : QString();
    if (device_.isEmpty())
        fail(SerialFault::NoDevice, QStringLiteral("no such port"));
    // One device, one name: a link and its target share the lock and the
    // busy check.
    const QString real = platform::realDevice(device_);
    if (const std::optional<Refusal> r = openRefusal(real))
        fail(r->fault, r->cause);
    switch (claim_.take(real)) {
    case platform::LineClaim::Outcome::Held: break;
    case platform::LineClaim::Outcome::Busy:
        fail(SerialFault::Busy, QStringLiteral("in use by another program"));
    case platform::LineClaim::Outcome::Session: fail(SerialFault::NotSerialLine, kSessionCause);
    case platform::LineClaim::Outcome::Failed:
        fail(SerialFault::OpenFailed, QStringLiteral("open failed"));
    }
    check(line_->open(real, settings_), QStringLiteral("open"));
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
        fail(SerialFault::WriteFailed, QStringLiteral("port is not open"));
    if (!bytes.isEmpty())
        check(line_->write(bytes, kIdleMs), QStringLiteral("write"));
}

QByteArray MSComm::input(qsizetype max, int waitMs)
{
    if (!line_->isOpen())
        fail(SerialFault::OpenFailed, QStringLiteral("port is not open"));
    // The wait counts from when the bytes have left, whatever the speed.
    check(line_->drain(kIdleMs), QStringLiteral("drain"));
    const QByteArray in = line_->read(max, QDeadlineTimer(waitMs));
    if (stop::stopping())
        check(SerialLine::Result::Stopped, QStringLiteral("read"));
    return in;
}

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
    claim_.release();
    stop::lineInUse(false);
}

} // namespace display
