#pragma once

#include "pseudoterminal.h"

#include <QObject>
#include <QString>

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

    // Points the link at the device. A link left behind by an instance that
    // ended is replaced; a link another live instance holds, and any other
    // file at that path, are left alone and refused.
    bool makeLink(const QString &path);
    QString link() const { return link_; }

signals:
    void received(const QByteArray &bytes);
    // A sender ended without closing the line and left it in exclusive mode;
    // the mark was cleared so the next sender can open it.
    void released();

private:
    void readAvailable();
    void removeLink();
    void releaseStaleExclusive();

    PseudoTerminal pty_;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *watch_ = nullptr;
    bool quiet_ = true; // nothing arrived since the last look
    QString link_;
    QString error_;
};
