#pragma once

#include <QSerialPort>
#include <QStringView>

#include <optional>

namespace display {

struct LineSettings {
    qint32 speed = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Bits one character takes on the wire: start, data, parity, stop.
    int bitsPerCharacter() const;
};

// Reads "speed,parity,data,stop" as the serial control does: speed a positive
// decimal integer, parity N E O M S, data bits 5 to 8, stop bits 1, 1.5 or 2.
std::optional<LineSettings> parseLineSettings(QStringView text);

} // namespace display
