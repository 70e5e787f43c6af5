#pragma once

#include "commandlog.h"

#include <QObject>

class SupportLog;
class ThroughLine;
class VirtualLine;

// Joins the till's side to the real display: bytes go on unchanged and in
// order both ways, neither direction waits for the other, the real line
// follows the till's settings, and everything is journalled.
class PassThrough : public QObject {
    Q_OBJECT
public:
    PassThrough(VirtualLine &till, ThroughLine &display, SupportLog *log, CommandLog names,
                QObject *parent = nullptr);
    ~PassThrough() override;

signals:
    // Something to tell the operator: open, lost, settings, dropped bytes.
    void event(const QString &text);
    void answered(const QByteArray &bytes);

private:
    void forward(const QByteArray &bytes);
    void back(const QByteArray &bytes);
    void journal();
    void say(const QString &text);

    VirtualLine &till_;
    ThroughLine &display_;
    SupportLog *log_;
    CommandLog names_;
};
