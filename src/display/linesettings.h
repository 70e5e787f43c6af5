#pragma once

#include <QSerialPort>
#include <QStringView>

#include <optional>

namespace display {

// The speeds a serial line can be set to: from the slowest the terminal
// drivers name (50) to the fastest (4 000 000); Linux takes any speed in
// between, as it takes 120.
inline constexpr qint32 kLowestSpeed = 50;
inline constexpr qint32 kHighestSpeed = 4'000'000;

struct LineSettings {
    qint32 speed = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Bits one character takes on the wire: start, data, parity, stop.
    int bitsPerCharacter() const;
};

// Reads "speed,parity,data,stop" as the serial control does: speed a decimal
// integer from kLowestSpeed to kHighestSpeed, parity N E O M S, data bits 5 to 8, stop bits 1, 1.5
// or 2.
std::optional<LineSettings> parseLineSettings(QStringView text);

} // namespace display
