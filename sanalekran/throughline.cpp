#include "throughline.h"

#include "display/mscomm.h"

namespace {

// Retries for a device that is gone: often enough to catch a plugged-in
// adapter at once, seldom enough to cost nothing.
constexpr int kRetryMs = 500;
// Bytes waiting for the wire beyond which the till is read no further: the
// till's own writes then wait, as on a real line.
constexpr qint64 kBackedUp = 64 * 1024;
// What is read from the display at a time while the till's side is slow.
constexpr qint64 kReadBuffer = 64 * 1024;

QChar parityLetter(QSerialPort::Parity p)
{
    switch (p) {
    case QSerialPort::EvenParity: return u'E';
    case QSerialPort::OddParity: return u'O';
    case QSerialPort::MarkParity: return u'M';
    case QSerialPort::SpaceParity: return u'S';
    default: return u'N';
    }
}

} // namespace

QString settingsText(const display::LineSettings &s)
{
    const QString stop = s.stopBits == QSerialPort::TwoStop          ? QStringLiteral("2")
                         : s.stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                     : QStringLiteral("1");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(s.speed)
        .arg(parityLetter(s.parity))
        .arg(int(s.dataBits))
        .arg(stop);
}

ThroughLine::ThroughLine(const QString &device, std::optional<qint32> speed, QObject *parent)
    : QObject(parent), device_(device), fixedSpeed_(speed)
{
    if (speed)
        settings_.speed = *speed;
    port_.setReadBufferSize(kReadBuffer);
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        if (!held_)
            emit answered(port_.readAll());
    });
    connect(&port_, &QSerialPort::errorOccurred, this, &ThroughLine::onError);
    connect(&port_, &QSerialPort::bytesWritten, this, &ThroughLine::onWritten);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &ThroughLine::open);
}

ThroughLine::~ThroughLine()
{
    port_.close();
    claim_.release();
}

bool ThroughLine::open()
{
    if (port_.isOpen())
        return true;
    const QString real = display::platform::realDevice(device_);
    if (const auto refusal = display::claimDevice(real, claim_)) {
        fail(refusal->cause);
        return false;
    }
    port_.setPortName(real);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite) || !apply()) {
        const QString why = port_.errorString();
        port_.close();
        claim_.release();
        fail(QStringLiteral("open failed: %1").arg(why));
        return false;
    }
    retry_.stop();
    lastCause_.clear();
    emit opened();
    return true;
}

// A cause is said once, not at every retry.
void ThroughLine::fail(const QString &cause)
{
    if (cause != lastCause_)
        emit failed(cause);
    lastCause_ = cause;
    retry_.start();
}

bool ThroughLine::apply()
{
    // Each setter runs, so every property is set even when one is refused.
    const bool speed = port_.setBaudRate(settings_.speed);
    const bool parity = port_.setParity(settings_.parity);
    const bool data = port_.setDataBits(settings_.dataBits);
    const bool stop = port_.setStopBits(settings_.stopBits);
    return speed && parity && data && stop;
}

void ThroughLine::send(const QByteArray &bytes)
{
    if (!port_.isOpen()) {
        emit dropped(bytes.size());
        return;
    }
    port_.write(bytes);
}

void ThroughLine::follow(const display::LineSettings &till)
{
    display::LineSettings next = till;
    if (fixedSpeed_)
        next.speed = *fixedSpeed_;
    if (settingsText(next) == settingsText(settings_))
        return;
    settings_ = next;
    if (port_.isOpen())
        apply();
    emit settingsChanged(settings_);
}

void ThroughLine::holdAnswers(bool held)
{
    held_ = held;
    if (!held && port_.bytesAvailable() > 0)
        emit answered(port_.readAll());
}

bool ThroughLine::backedUp() const
{
    return port_.isOpen() && port_.bytesToWrite() > kBackedUp;
}

void ThroughLine::onWritten()
{
    if (port_.bytesToWrite() <= kBackedUp / 2)
        emit caughtUp();
}

void ThroughLine::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port_.isOpen())
        return;
    // An adapter pulled out: close, say so, and look for it again.
    const QString why = port_.errorString();
    port_.close();
    claim_.release();
    lastCause_ = why;
    emit lost(why);
    emit caughtUp(); // nothing waits for a wire that is gone
    retry_.start();
}
