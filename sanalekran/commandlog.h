#pragma once

#include "emulation.h"

#include "settings/codepage.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <utility>
#include <vector>

// The name a control byte goes by on a display's data sheet ("ESC", "CR"),
// or nothing for one that has none.
QString controlName(unsigned char c);

// One command of a set in words, its bytes first: "US $ 01 02 imleç 1,2".
// Text in it is read through the table given.
QString stepInWords(const DisplayStep &step, codepage::Table table = codepage::Table::Windows1254);

// Bytes in hex, then as text in the display's table with the control bytes
// named: "1B 40 41  <ESC>@A".
QString bytesText(const QByteArray &bytes, codepage::Table table);

// One line of the log for a burst of bytes: the time it arrived, the bytes in
// hex, and the bytes as text in the display's table with the control bytes named.
QString logLine(const QTime &time, const QByteArray &bytes,
                codepage::Table table = codepage::Table::Windows1254);

// Names a set's commands as the bytes arrive, so that a technician can read
// what a till's own software sends, and cuts the bytes into log lines. A run
// of characters to show is one entry, as is a run of bytes the set does not
// know; a command split over several reads is named with the read that ends
// it. A line holds whole commands and words: what a read leaves unfinished is
// held until a later read ends it or the line goes quiet (flush).
class CommandLog {
public:
    // A line of the log: the bytes of whole commands and words, or one
    // command's name, which follows the line its command ends in.
    struct Entry {
        QByteArray bytes;
        QString name;
    };

    explicit CommandLog(Emulation emulation);
    explicit CommandLog(CommandReader reader);
    void take(QByteArrayView bytes);
    // The line is quiet: the run of characters under way is named, and the
    // bytes held go into lines as they are.
    void flush();
    // The entries complete since the last call, in order.
    QList<Entry> takeEntries();
    // The display's switch table; the log follows ESC t from there.
    void setTable(codepage::Table table);
    // The table text is read through now.
    codepage::Table table() const { return table_; }

private:
    void endRun();
    void name(const QString &words, qint64 end);
    void hold(char c, bool asText);
    void markCut();
    void packLines(bool all);
    void follow(const DisplayStep &step);

    codepage::Table switchTable_ = codepage::Table::Windows1254;
    codepage::Table table_ = codepage::Table::Windows1254;
    bool printerOnly_ = false; // Epson's ESC = has sent data past the display
    CommandReader reader_;
    std::vector<DisplayStep> steps_;
    DisplayStep::Op runOp_ = DisplayStep::Put;
    QByteArray run_;
    bool runCut_ = false;
    qint64 runEnd_ = 0;
    QByteArray held_;                         // bytes not yet in a line
    qint64 lined_ = 0;                        // bytes that went into lines so far
    QList<qsizetype> cuts_;                   // where in held_ a line may end
    QList<std::pair<qint64, QString>> named_; // names waiting for their line
    QList<Entry> entries_;                    // complete, not yet taken
    bool wasIdle_ = true;                     // no command under way before the last byte held
    bool inWord_ = false;                     // the last byte held is part of a word
};
