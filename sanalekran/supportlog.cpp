/*
 * Appends timestamped UTF-8 lines to a file and starts a new one before the size limit would be
 * passed. Each write measures its line, rotates if needed, then flushes. If a file cannot be
 * opened, the error text is kept and later writes do nothing.
 */
#include "supportlog.h"

#include <QDateTime>

SupportLog::SupportLog(const QString &path, qint64 maxBytes)
    : file_(path), path_(path), max_(std::max<qint64>(maxBytes, 1024))
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        error_ = file_.errorString();
}

bool SupportLog::rotate()
{
    file_.close();
    const QString older = path_ + QStringLiteral(".1");
    // The older file goes first because QFile::rename does not overwrite an existing one.
    QFile::remove(older);
    QFile::rename(path_, older);
    file_.setFileName(path_);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return true;
    error_ = file_.errorString();
    return false;
}

void SupportLog::write(const QString &direction, const QString &text)
{
    if (!file_.isOpen())
        return;
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
         QStringLiteral("  ") + direction + QStringLiteral("  ") + text + u'\n')
            .toUtf8();
    // A line longer than the whole limit is cut rather than let it through.
    const QByteArray kept = line.size() > max_ ? line.left(max_ - 1) + '\n' : line;
    // With a limit of 1024 and 1000 bytes in the file, 24 more still fit; 25 rotate first.
    if (file_.size() + kept.size() > max_ && !rotate())
        return;
    file_.write(kept);
    file_.flush();
}
