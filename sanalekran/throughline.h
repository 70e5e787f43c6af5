#pragma once

#include "display/linesettings.h"
#include "display/serialplatform.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <optional>

// The real display behind the virtual one: the till's bytes go on to it and
// its answers come back. It is opened like every line of this tool (the same
// refusals, locks, flock and exclusive mode); a device that vanishes is
// reported and opened again when it returns, while the till's side stays up.
class ThroughLine : public QObject {
    Q_OBJECT
public:
    // With a speed, the real line keeps it; without, it follows the till's.
    ThroughLine(const QString &device, std::optional<qint32> speed, QObject *parent = nullptr);
    ~ThroughLine() override;

    // Opens the device now; afterwards, again while it is gone.
    bool open();
    bool isOpen() const { return port_.isOpen(); }
    QString device() const { return device_; }
    // Bytes for the display; dropped (and said) while the device is gone.
    void send(const QByteArray &bytes);
    // The settings the till set on its side of the line.
    void follow(const display::LineSettings &till);
    display::LineSettings settings() const { return settings_; }
    // More is waiting for the wire than a slow line carries soon: the till
    // should be read no further until it has gone.
    bool backedUp() const;
    // The display's answers wait in the line while the till reads slowly.
    void holdAnswers(bool held);

signals:
    void answered(const QByteArray &bytes);
    void opened();
    void failed(const QString &cause); // an open refused or failed
    void lost(const QString &cause);   // the device went away
    void dropped(qint64 count);        // bytes for a device that is gone
    void settingsChanged(const display::LineSettings &settings);
    void caughtUp(); // no longer backed up

private:
    void fail(const QString &cause);
    void onError(QSerialPort::SerialPortError error);
    void onWritten();
    bool apply();

    QString device_;
    std::optional<qint32> fixedSpeed_;
    display::LineSettings settings_;
    QSerialPort port_;
    display::platform::LineClaim claim_;
    QTimer retry_;
    QString lastCause_;
    bool held_ = false;
};

// "19200,N,8,1", as the settings file and the log write line settings.
QString settingsText(const display::LineSettings &s);
