#pragma once

#include "mscomm.h"
#include "portscan.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// Finding the display at a till: which port, which speed, which set. Each try
// opens one port at one speed, clears the display and shows the port and the
// speed on it in the chosen form, and closes the port; the operator says
// whether the display showed it.
namespace display {

inline constexpr std::array<int, 3> kFindSpeeds = {2400, 9600, 19200};
// Every port and speed: the length of a whole search.
inline constexpr int kFindTries = (kScanLast - kScanFirst + 1) * int(kFindSpeeds.size());

// The forms a try can take: "cift" (the double-line test's layout) and every
// command set.
QStringList findForms();

// What one try sends, one text per write: the form's clear, then "COM<port>"
// and "<speed> BAUD" as its two lines (the 8-digit display shows
// "<port>-<speed>"). Empty for a form that does not exist.
QStringList findWrites(QStringView form, int port, int speed);

struct FindTry {
    int port = 0;
    int speed = 0;
};

// The ports a search left out, and why, as the operator reads them.
class FindSkips {
public:
    void add(int port, const SerialError &error);
    // The ports left out so far on a line of their own, with how to remedy a
    // want of permission; empty while none was.
    QString line() const;
    // Every cause in full, one a line, each with its port and device.
    QString causes() const { return causes_.join(u'\n'); }

private:
    QStringList skipped_;     // left out for a cause the operator can act on
    int absent_ = 0;          // nothing serial behind the number
    QStringList causes_;      // every cause in full
    bool permission_ = false; // a port was left out for want of permission
};

// The search's place among the ports and speeds. It holds no port: each call
// of next() is handed the control to send with, so the tries can be made on
// whichever thread owns the control.
class DisplayFinder {
public:
    // Called for each port left out, with the cause.
    using Skipped = std::function<void(int port, SerialFault fault, const QString &cause)>;
    // Called before each try is sent; false ends the search there.
    using Going = std::function<bool(const FindTry &next)>;

    explicit DisplayFinder(const QString &form);

    // Sends the next try and returns it; nullopt once every port among 1 to
    // 10 and every speed was tried, or when going said no. A port that does
    // not open or fails while sending is left out with its cause, and nothing
    // more goes to it.
    std::optional<FindTry> next(MSComm &comm, const Skipped &skipped = {}, const Going &going = {});

    // How many of the kFindTries are behind, sent or left out.
    int position() const;
    // Whether any try reached a port in this search.
    bool sentAny() const { return sent_ > 0; }
    // The ports left out so far.
    const FindSkips &skips() const { return skips_; }

private:
    QString form_;
    FindSkips skips_;
    int port_ = kScanFirst - 1; // before the first try
    std::size_t speed_ = kFindSpeeds.size();
    int sent_ = 0;
};

} // namespace display
