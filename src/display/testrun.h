#pragma once

#include "layouts.h"
#include "mscomm.h"
#include "serialerror.h"

#include <QString>

#include <functional>
#include <optional>

namespace display {

struct RunResult {
    bool done = false;
    std::optional<SerialFault> fault; // empty when done, or when the port text was refused
    QString cause;                    // for callers that show causes
    // The stored port tried, or what stood in the way: none stored, a text
    // that is no port number, a settings file that cannot be read.
    int port = 0;
    // The serial cause in the operator's Turkish, without the port; empty
    // when no serial step failed.
    QString operatorCause;
    // The serial step's failure itself, for callers that tell causes apart.
    std::optional<SerialError> error;
    static constexpr int kNoPortStored = 0;
    static constexpr int kNotAPort = -1;
    static constexpr int kFileUnreadable = -2;
};

// A stored port text as a port number: a plain decimal integer within 16
// bits, blanks around it allowed, above 0.
std::optional<int> parsePortText(const QString &text);

// Stores port and speed texts in the settings file in settingsFolder, in one
// replacement of the file; an empty port leaves the stored one as it is.
// False if the file could not be written.
bool storeLine(const QString &settingsFolder, const QString &port, const QString &speed);

// One session on the line, in the control's order: port number, line
// settings at that speed, open, each write, close. A refused step throws
// SerialError and leaves the port closed.
void sendSession(MSComm &comm, int port, const QString &speed, const QStringList &writes);

// Runs session on the port and speed stored in settingsFolder, read afresh
// (on `port` instead, when given, at the stored speed or 9600). A stored
// port that cannot be used, or the SerialError the session throws, is the
// result's cause.
using LineSession = std::function<void(int port, const QString &speed)>;
RunResult runOnStoredLine(const QString &settingsFolder, const LineSession &session,
                          std::optional<int> port = std::nullopt);

// One run: read port and speed afresh from the settings file in
// settingsFolder, open the port, write the texts in order, close the port.
RunResult runWrites(const QStringList &writes, MSComm &comm, const QString &settingsFolder);

// One run of one of the eleven tests.
RunResult runTest(int test, const SampleTexts &texts, MSComm &comm, const QString &settingsFolder);

} // namespace display
