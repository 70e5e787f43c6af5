#include "virtualline.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

VirtualLine::VirtualLine(QObject *parent) : QObject(parent)
{
    if (!pty_.isValid())
        return;
    notifier_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &VirtualLine::readAvailable);
}

VirtualLine::~VirtualLine()
{
    removeLink();
}

bool VirtualLine::makeLink(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            error_ = QStringLiteral("%1 exists and is no link; not replaced").arg(path);
            return false;
        }
        QFile::remove(path);
    }
    if (!QFile::link(device(), path)) {
        error_ = QStringLiteral("cannot create the link %1").arg(path);
        return false;
    }
    link_ = path;
    return true;
}

void VirtualLine::removeLink()
{
    // Only our own link: another instance may have taken the path over since.
    if (!link_.isEmpty() && QFileInfo(link_).symLinkTarget() == device())
        QFile::remove(link_);
    link_.clear();
}

void VirtualLine::readAvailable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pty_.masterFd(), buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}
