#pragma once

#include "linesettings.h"
#include "serialerror.h"
#include "serialline.h"
#include "serialplatform.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace display {

// The device behind a port number, or the empty text when there is none.
using PortResolver = std::function<QString(int number)>;

// Why a device (links followed) must not be opened now, in the operator's
// words: not a serial line, someone's session or console, another program's
// lock. Nothing when it may be opened.
struct Refusal {
    explicit Refusal(Cause why, const QStringList &facts = {});
    Cause why;
    QStringList facts;
    SerialFault fault;
    QString cause; // in English, as the command line words it
};
std::optional<Refusal> openRefusal(const QString &real,
                                   platform::Sessions sessions = platform::Sessions::Scan);

// How long the first open of a device is waited for.
inline constexpr int kAnswerMs = 3000;

// The refusal check and the claim on a device, on a thread of their own: the
// first open of a device can block without end (a console under Wine, a line
// whose last close still drains). Refused as not answering after kAnswerMs,
// or as stopped when a stop is asked meanwhile; the open given up ends by
// itself and closes what it got. Nothing refused: `claim` holds the device.
std::optional<Refusal> claimDevice(const QString &real, platform::LineClaim &claim);

// The last close of a device, on a thread of its own: a driver may block in
// it (output that cannot leave, an adapter that no longer answers). Given up
// after kAnswerMs, or at a stop asked after it began; the close then ends by
// itself, and until it does the device stays in use.
std::optional<Refusal> releaseDevice(platform::LineClaim &claim);

// Stands in for the serial control: the four properties a screen sets, in the
// order port number, line settings, open, output, close. A refused step
// throws SerialError, and a failed step leaves the port closed. Destroying an
// open control closes its port.
class MSComm {
public:
    explicit MSComm(PortResolver resolve, std::unique_ptr<SerialLine> line = makeSerialLine());
    ~MSComm();
    MSComm(const MSComm &) = delete;
    MSComm &operator=(const MSComm &) = delete;

    void setCommPort(int number);
    void setSettings(const QString &settings);
    void setPortOpen(bool open);
    void setOutput(const QString &text);
    // Bytes as they stand, in one write.
    void setOutputBytes(QByteArrayView bytes);
    // What comes back once the written bytes have left: up to max bytes,
    // waited for until waitMs has passed.
    QByteArray input(qsizetype max, int waitMs);
    // The modem lines of the open port; empty when the line has none.
    std::optional<platform::ModemLines> modemLines();

    bool portOpen() const { return line_->isOpen(); }
    QString device() const { return device_; }

private:
    [[noreturn]] void fail(Cause cause, const QStringList &facts = {});
    void check(SerialLine::Result result, const QString &step);
    void open();
    void close();
    void abandon();
    QString label() const;

    PortResolver resolve_;
    std::unique_ptr<SerialLine> line_;
    platform::LineClaim claim_;
    int commPort_ = 1;
    LineSettings settings_;
    QString device_;
};

} // namespace display
