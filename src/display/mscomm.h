#pragma once

#include "linesettings.h"
#include "serialerror.h"

#include <QSerialPort>
#include <QString>

namespace display {

// Stands in for the serial control: the four properties a screen sets, in the
// order port number, line settings, open, output, close. A refused step
// throws SerialError, and a failed step leaves the port closed. Destroying an
// open control closes its port.
class MSComm {
public:
    // The settings file in settingsFolder maps port numbers to devices.
    explicit MSComm(QString settingsFolder);
    ~MSComm();
    MSComm(const MSComm &) = delete;
    MSComm &operator=(const MSComm &) = delete;

    void setCommPort(int number);
    void setSettings(const QString &settings);
    void setPortOpen(bool open);
    void setOutput(const QString &text);

    int commPort() const { return commPort_; }
    bool portOpen() const { return port_.isOpen(); }
    QString device() const { return device_; }

private:
    [[noreturn]] void fail(SerialFault fault, const QString &what);
    [[noreturn]] void failWrite();
    void open();
    void close();
    void abandon();
    QString label() const;
    int wireTimeMs(qint64 bytes) const;

    QString settingsFolder_;
    int commPort_ = 1;
    LineSettings settings_;
    QString device_;
    qint64 written_ = 0; // bytes handed over since the port was opened
    QSerialPort port_;
};

} // namespace display
