#pragma once

#include "emulation.h"

#include "settings/codepage.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

// The name a control byte goes by on a display's data sheet ("ESC", "CR"),
// or nothing for one that has none.
QString controlName(unsigned char c);

// One command of a set in words, its bytes first: "US $ 01 02 imleç 1,2".
// Text in it is read through the table given.
QString stepInWords(const DisplayStep &step, codepage::Table table = codepage::Table::Windows1254);

// One line of the log for a burst of bytes: the time it arrived, the bytes in
// hex, and the bytes as text in the display's table with the control bytes named.
QString logLine(const QTime &time, const QByteArray &bytes,
                codepage::Table table = codepage::Table::Windows1254);

// Names a set's commands as the bytes arrive, so that a technician can read
// what a till's own software sends. A run of characters to show is one entry,
// as is a run of bytes the set does not know; a command split over several
// reads is named with the read that ends it.
class CommandLog {
public:
    explicit CommandLog(Emulation emulation);
    explicit CommandLog(CommandReader reader);
    QStringList take(QByteArrayView bytes);
    // The display's switch table; the log follows ESC t from there.
    void setTable(codepage::Table table);

private:
    void follow(const DisplayStep &step);

    codepage::Table switchTable_ = codepage::Table::Windows1254;
    codepage::Table table_ = codepage::Table::Windows1254;
    bool printerOnly_ = false; // Epson's ESC = has sent data past the display
    CommandReader reader_;
    std::vector<DisplayStep> steps_;
};
