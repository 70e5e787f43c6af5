#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the slave side is a terminal device any serial
// program can open; the master side reads what that program sent. The slave
// is held open too, so the line stays up between one sender's open and close.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Both ends opened. The slave side may be let go of later.
    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    int slaveFd() const { return slave_; }
    QString error() const { return error_; }

    // Reads until `count` bytes arrived or nothing more came for idleMs.
    QByteArray read(qsizetype count, int idleMs = 30000);
    // Reads whatever arrives until the line is quiet for idleMs.
    QByteArray readAll(int idleMs = 100);
    // Everything senders wrote that has not been read yet, and nothing that
    // comes later: a marker sent through the slave side arrives after every
    // byte written before it, so this waits for the marker, not for quiet.
    // On a line that cannot carry the marker the result ends in
    // "<no end marker>".
    QByteArray rest(int timeoutMs = 30000);

    // Stops or restarts the line's output as a flow-control stop would: a
    // sender's bytes then wait in the queue.
    void stopOutput(bool stop);

    // Hangs the line up: the slave side's writes fail from now on.
    void closeMaster();
    // Lets go of the held slave side.
    void releaseSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QString error_;
};
