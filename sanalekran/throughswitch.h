#pragma once

#include "commandlog.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DisplayWindow;
class PassThrough;
class SupportLog;
class ThroughLine;
class VirtualLine;

// Puts the virtual display between the till and a real display, and takes it
// away again, as the command line or the window asks: one join at a time.
class ThroughSwitch : public QObject {
    Q_OBJECT
public:
    ThroughSwitch(VirtualLine &line, std::optional<qint32> speed, SupportLog *log,
                  QObject *parent = nullptr);
    ~ThroughSwitch() override;

    // The till's bytes are named as these commands read them in the log.
    void setNames(const CommandLog &names) { names_ = names; }
    // Joins the device (the one before is let go first); empty: no join.
    void use(const QString &device);
    QString device() const;
    // The window's log shows both directions and the events, and its
    // "GERÇEK EKRAN…" button joins and leaves.
    void showIn(DisplayWindow &window);

signals:
    void event(const QString &text);
    void answered(const QByteArray &bytes);
    void joined(bool on);

private:
    VirtualLine &line_;
    std::optional<qint32> speed_;
    SupportLog *log_;
    CommandLog names_{Emulation::Mixed};
    std::unique_ptr<ThroughLine> display_;
    std::unique_ptr<PassThrough> join_;
};
