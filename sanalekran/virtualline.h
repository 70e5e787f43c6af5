#pragma once

#include "display/linesettings.h"
#include "pseudoterminal.h"

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;
class QTimer;

// The display's end of a serial line: a pseudo-terminal whose other side is
// reachable by a stable path, a symbolic link to it.
class VirtualLine : public QObject {
    Q_OBJECT
public:
    explicit VirtualLine(QObject *parent = nullptr);
    ~VirtualLine() override;

    bool isValid() const { return pty_.isValid(); }
    QString error() const { return error_.isEmpty() ? pty_.error() : error_; }
    QString device() const { return pty_.slavePath(); }

    // Points the link at the device. A live instance holds a lock file beside
    // its link ("PATH.lock") that names its device; a link that an instance
    // which ended left behind, still leading where its lock file says, is
    // replaced. Anything else at the path (a file, a folder, another link)
    // is refused and left exactly as it is, unopened.
    bool makeLink(const QString &path);
    // The link's absolute path.
    QString link() const { return link_; }

    // Removes the link while it is still ours, and our lock file.
    void removeLink();

    // Told of every change the sender makes to its line settings (Linux
    // reports them to the far side of a pseudo-terminal in packet mode).
    bool followSettings();
    // The settings the sender has set on its side.
    display::LineSettings senderSettings() const;
    // Bytes for the sender to read, in order; kept while it reads slowly.
    void sendBack(const QByteArray &bytes);
    qsizetype backlog() const { return pending_.size(); }
    // Stops taking the sender's bytes until resumed: its writes wait then.
    void pause(bool paused);

    // Test hook: told the size of every read from the line, inside the read.
    static void injectEachRead(std::function<void(qsizetype)> hook);

signals:
    void received(const QByteArray &bytes);
    // All that arrived has been read and the line is empty for now.
    void drained();
    // A sender ended without closing the line and left it in exclusive mode;
    // the mark was cleared so the next sender can open it.
    void released();
    void settingsChanged(const display::LineSettings &settings);
    // The sender has taken every byte sent back.
    void tookBack();

private:
    void readAvailable();
    void take(const char *data, qsizetype n);
    void writePending();
    void releaseStaleExclusive();
    bool heldByOther() const;
    bool takeLock(QByteArray &previous);
    void dropLock(bool remove);

    PseudoTerminal pty_;
    QSocketNotifier *notifier_ = nullptr;
    QSocketNotifier *writable_ = nullptr;
    QByteArray pending_; // for the sender, not taken by the line yet
    bool packets_ = false;
    QTimer *watch_ = nullptr;
    bool quiet_ = true; // nothing arrived since the last look
    QString link_;
    int folder_ = -1; // the link's folder, as opened when the link was made
    QByteArray folderPath_;
    QByteArray linkName_;
    int lockFd_ = -1;
    QString error_;
};
