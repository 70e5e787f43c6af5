#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

// The command sets a 2×20 display can be switched to. Mixed understands the
// common subset of several at once, as the display did before it had sets.
enum class Emulation { Mixed, Epson, Cd5220, Utc, Aedex };

struct EmulationInfo {
    Emulation emulation;
    const char *name;    // as --emulation takes it
    const char *caption; // as the window offers it
};
std::span<const EmulationInfo> emulations();
std::optional<Emulation> emulationByName(QStringView name);

struct SetCommand;

// What a complete command (or a character to show) asks of the display.
struct DisplayStep {
    enum Op {
        Put,
        Clear,
        MoveXY,
        MovePos,
        Upper,
        Lower,
        Both,
        Cr,
        Lf,
        Back,
        Tab,
        Home,
        DimOf4,   // brightness a in steps 1 to 4
        DimOf255, // brightness a from 0 to 255
        Cursor,   // cursor shown when a is not 0
        CursorOn,
        CursorOff,
        Reset,  // as switched on: blank, the switch's table, the display selected
        Table,  // Epson ESC t n: draw through table n
        Device, // Epson ESC = n: bit 1 selects the display, bit 0 the printer behind it
        Ignore,
        Drop // a byte that starts no command and is not shown
    };
    Op op = Ignore;
    int a = 0;               // Put, Drop: the byte; MoveXY: column from 1; MovePos: position from 0
    int b = 0;               // MoveXY: line from 1
    QByteArray text;         // Upper, Lower, Both
    bool cut = false;        // the text went on past what is kept
    bool unfinished = false; // a new command began before the text's CR
    const SetCommand *command = nullptr; // the set's command it came from, if any
};

// The 2×20 display's size, which a command's values must fit.
inline constexpr int kDisplayColumns = 20;
inline constexpr int kDisplayLines = 2;

// Whether the display acts on the step: a position off the display, a
// brightness step out of range or a table it does not have is ignored.
bool takesEffect(const DisplayStep &step);

// The brightness in percent a brightness step sets, in the levels the sets'
// tests name (PARLAKLIK %20 is the lowest step), or -1 for another step.
int brightnessPercent(const DisplayStep &step);

// One command of a set: its bytes, what it does, and its name in words for
// the log (the step's values follow the name where it has any).
struct SetCommand {
    const char *pattern; // hex bytes; "n" any one byte; "T" a text up to CR
    DisplayStep::Op op;
    const char *words;
};

// Reads a byte stream as one set's commands. A byte that starts no command
// of the set is shown when printable and dropped otherwise; a command's text
// is kept to 40 bytes, so nothing grows without bound. The mixed set and the
// LED model read as their displays do: ESC always begins a new command (a
// text before its CR is given up), and bytes no command goes on with are
// dropped together; the LED model shows no characters of its own.
class CommandReader {
public:
    explicit CommandReader(Emulation emulation);
    // The 8-digit LED model's commands: price, lamps, clear.
    static CommandReader led8();
    void take(char c, std::vector<DisplayStep> &steps);
    // No command is under way: the next byte begins one.
    bool idle() const { return pending_.isEmpty() && text_ == nullptr; }

private:
    CommandReader(std::span<const SetCommand> commands, bool escapeFirst, bool showsText);
    void dropPending(std::vector<DisplayStep> &steps);
    bool endTextOn(char c, std::vector<DisplayStep> &steps);

    // A command's pattern read once: a byte value, or one of these.
    static constexpr int kAny = -1;
    static constexpr int kText = -2;
    struct Pattern {
        std::vector<int> tokens;
        const SetCommand *command;
    };
    enum class Match { None, Prefix, Whole, Text };
    Match match(const Pattern &pattern, std::vector<int> &params) const;

    std::vector<Pattern> patterns_;
    QByteArray pending_;
    const Pattern *text_ = nullptr; // the command whose text is being read
    QByteArray textBytes_;
    bool textCut_ = false;
    bool escapeFirst_ = false;
    bool showsText_ = true;
};
