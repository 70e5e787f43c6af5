#pragma once

#include <QFile>
#include <QString>

// A text log a support desk can read: one line per event, each with the time
// to the millisecond, appended and flushed as it is written. It never grows
// past its limit: the full file becomes FILE.1 (one older file kept) and a
// new one starts.
class SupportLog {
public:
    static constexpr qint64 kDefaultMax = 10 * 1024 * 1024;

    explicit SupportLog(const QString &path, qint64 maxBytes = kDefaultMax);
    bool isOpen() const { return file_.isOpen(); }
    QString error() const { return error_; }

    // "→" the till's bytes to the display, "←" the display's answers; "·"
    // an event (open, close, a change of settings, an error).
    void write(const QString &direction, const QString &text);

private:
    bool rotate();

    QFile file_;
    QString path_;
    qint64 max_;
    QString error_;
};
