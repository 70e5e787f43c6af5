#pragma once

#include "pseudoterminal.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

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

    // Points the link at the device. An old link is replaced; any other file
    // at that path is left alone and refused.
    bool makeLink(const QString &path);
    QString link() const { return link_; }

signals:
    void received(const QByteArray &bytes);

private:
    void readAvailable();
    void removeLink();

    PseudoTerminal pty_;
    QSocketNotifier *notifier_ = nullptr;
    QString link_;
    QString error_;
};
