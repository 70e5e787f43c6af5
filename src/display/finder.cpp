/*
 * Searches for a display by sending test texts to one port and speed after another for as long as
 * the caller keeps asking. DisplayFinder::next() moves a cursor of port_ and speed_, builds the
 * texts with findWrites() and sends them in one session. A port that throws goes to FindSkips, and
 * its remaining speeds are passed over. position() reads the same cursor, so the values next()
 * leaves in it matter to both. FindSkips turns the failures into a short status text and a full
 * list of causes.
 */
#include "finder.h"

#include "commandsets.h"
#include "messages.h"
#include "testrun.h"

#include <algorithm>

namespace display {

QStringList findForms()
{
    QStringList forms{QStringLiteral("cift")};
    for (const CommandSet &set : commandSets())
        forms.append(QLatin1StringView(set.name));
    return forms;
}

QStringList findWrites(QStringView form, int port, int speed)
{
    SampleTexts texts;
    texts.musteriakrani = QStringLiteral("COM%1").arg(port);
    texts.toplam = QStringLiteral("%1 BAUD").arg(speed);
    if (form == u"cift")
        return layoutWrites(testByName(u"cift"), texts);
    // Port and speed share one line here: the longest text, 10-19200, fills the eight cells
    // exactly.
    if (form == u"led8") {
        const auto clear = setTestByName(u"led8:temizle");
        // Digits and a minus are all the eight cells can show.
        return {setTestWrite(*clear->test, texts),
                QStringLiteral("\x1bQA%1-%2\r").arg(port).arg(speed)};
    }
    const auto clear = setTestByName(form.toString() + QStringLiteral(":temizle"));
    const auto lines = setTestByName(form.toString() + QStringLiteral(":iki-satir"));
    if (!clear || !lines)
        return {};
    return {setTestWrite(*clear->test, texts), setTestWrite(*lines->test, texts)};
}

void FindSkips::add(int port, const SerialError &error)
{
    // The message names the port and its device before ": ".
    causes_.append(error.message().section(QStringLiteral(": "), 0, 0) + QStringLiteral(": ") +
                   error.turkish());
    // Someone else's terminal is there and named; nothing serial is counted.
    if (error.cause() == Cause::SystemConsole || error.cause() == Cause::Session ||
        error.cause() == Cause::OthersTerminal) {
        skipped_.append(QStringLiteral("COM%1 %2").arg(port).arg(error.turkish()));
        return;
    }
    const SerialFault fault = error.fault();
    if (fault == SerialFault::NoDevice || fault == SerialFault::NotSerialLine) {
        ++absent_;
        return;
    }
    permission_ = permission_ || fault == SerialFault::PermissionDenied;
    skipped_.append(QStringLiteral("COM%1 %2").arg(port).arg(messages::shortCause(fault)));
}

// A text that is not empty begins with a line break. COM3 busy and two absent ports give "ATLANAN:
// COM3 KULLANIMDA; 2 PORT YOK".
QString FindSkips::line() const
{
    QStringList left = skipped_;
    if (absent_ > 0)
        left.append(messages::kPortYokText.arg(absent_));
    QString line;
    if (!left.isEmpty())
        line += u'\n' + messages::kAtlananText.arg(left.join(QStringLiteral("; ")));
    if (permission_)
        line += u'\n' + messages::kDialoutText;
    return line;
}

DisplayFinder::DisplayFinder(const QString &form) : form_(form) {}

int DisplayFinder::position() const
{
    if (port_ < kScanFirst)
        return 0;
    // Port 3 at the second speed gives (3 - 1) * 3 + 2 = 8. A failed port leaves speed_ at 3, so
    // all its speeds count as behind. Once port_ has passed the last port, the outer limit holds
    // the result at kFindTries.
    const int before = (port_ - kScanFirst) * int(kFindSpeeds.size());
    return std::min(kFindTries, before + int(std::min(speed_ + 1, kFindSpeeds.size())));
}

std::optional<FindTry> DisplayFinder::next(MSComm &comm, const Skipped &skipped, const Going &going)
{
    for (;;) {
        if (++speed_ >= kFindSpeeds.size()) {
            speed_ = 0;
            ++port_;
        }
        if (port_ > kScanLast)
            return std::nullopt;
        const FindTry attempt{port_, kFindSpeeds[speed_]};
        if (going && !going(attempt)) {
            // Asked again, the same try comes first.
            if (speed_ == 0) {
                // Back to the end of the port before: the next increment wraps to speed 0 and
                // moves port_ up again.
                speed_ = kFindSpeeds.size();
                --port_;
            } else {
                --speed_;
            }
            return std::nullopt;
        }
        try {
            sendSession(comm, attempt.port, QString::number(attempt.speed),
                        findWrites(form_, attempt.port, attempt.speed));
            ++sent_;
            return attempt;
        } catch (const SerialError &e) {
            // The control has closed the port; the other speeds are left out too.
            skips_.add(attempt.port, e);
            if (skipped)
                skipped(attempt.port, e.fault(), e.message());
            // At the end of the speeds, so the next round starts the following port at its first
            // speed.
            speed_ = kFindSpeeds.size();
        }
    }
}

} // namespace display
