/*
 * Turns a raw byte stream into display steps, one command set at a time. Each set is a static
 * table of byte patterns, which the CommandReader constructor compiles into tokens. take() is then
 * fed byte by byte and appends finished steps to the caller's vector, holding an incomplete
 * command in pending_ and an open text in textBytes_ between calls. The steps are only
 * descriptions: takesEffect() and brightnessPercent() judge their values separately, so an
 * out-of-range command is still reported as a step.
 */
#include "emulation.h"

#include "display/commandsets.h"

#include <QList>

#include <array>

namespace {

using Op = DisplayStep::Op;

constexpr qsizetype kTextKeep = 40;

// clang-format off
constexpr SetCommand kEpson[] = {
    {"1B 40", Op::Reset, "sıfırla"}, {"0C", Op::Clear, "ekranı sil"},
    {"1B 74 n", Op::Table, "karakter tablosu"}, {"1B 3D n", Op::Device, "aygıt seçimi"},
    {"1F 24 n n", Op::MoveXY, "imleç"}, {"1F 58 n", Op::DimOf4, "parlaklık"},
    {"1F 43 n", Op::Cursor, "imleç"}, {"1F 45 n", Op::Ignore, "yanıp sönme"},
    {"1F 01", Op::Ignore, "üzerine yazma kipi"}, {"1F 02", Op::Ignore, "dikey kaydırma kipi"},
    {"1F 03", Op::Ignore, "yatay kaydırma kipi"},
    {"0D", Op::Cr, "satır başı"}, {"0A", Op::Lf, "satır besle"}, {"08", Op::Back, "geri"},
    {"09", Op::Tab, "ileri"}, {"0B", Op::Home, "imleç başa"},
};
// Ignored commands must stay listed: matching is what consumes their bytes. Without the 1B 51 44
// entry, the scrolling text after it would be read as characters to show.
constexpr SetCommand kCd5220[] = {
    {"1B 40", Op::Reset, "sıfırla"}, {"0C", Op::Clear, "ekranı sil"},
    {"1B 51 41 T", Op::Upper, "üst satır"}, {"1B 51 42 T", Op::Lower, "alt satır"},
    {"1B 51 44 T", Op::Ignore, "kayan yazı"},
    {"1B 6C n n", Op::MoveXY, "imleç"}, {"1B 2A n", Op::DimOf4, "parlaklık"},
    {"1B 5F n", Op::Cursor, "imleç"},
    {"1B 11", Op::Ignore, "üzerine yazma kipi"}, {"1B 12", Op::Ignore, "dikey kaydırma kipi"},
    {"1B 13", Op::Ignore, "yatay kaydırma kipi"},
    {"0D", Op::Cr, "satır başı"}, {"0A", Op::Lf, "satır besle"}, {"08", Op::Back, "geri"},
    {"09", Op::Tab, "ileri"}, {"0B", Op::Home, "imleç başa"},
};
// No command here begins with ESC, so 1B 40 gives a dropped 1B and then a shown "@".
constexpr SetCommand kUtc[] = {
    {"1F", Op::Clear, "ekranı sil"}, {"10 n", Op::MovePos, "imleç"},
    {"04 n", Op::DimOf255, "parlaklık"},
    {"11", Op::Ignore, "üzerine yazma kipi"}, {"12", Op::Ignore, "dikey kaydırma kipi"},
    {"13", Op::CursorOn, "imleç açık"}, {"14", Op::CursorOff, "imleç kapalı"},
    {"0D", Op::Cr, "satır başı"}, {"0A", Op::Lf, "satır besle"}, {"08", Op::Back, "geri"},
    {"09", Op::Tab, "ileri"},
};
// These commands begin with printable bytes, so "!" is held back until the next bytes decide.
// "!#5" matches nothing at the "5", and all three are then shown as characters.
constexpr SetCommand kAedex[] = {
    {"21 23 31 T", Op::Upper, "üst satır"}, {"21 23 32 T", Op::Lower, "alt satır"},
    {"21 23 39 T", Op::Both, "iki satır"},
    {"0D", Op::Cr, "satır başı"}, {"0A", Op::Lf, "satır besle"}, {"08", Op::Back, "geri"},
};

// What the 2×20 display understood before it had sets.
constexpr SetCommand kMixed[] = {
    {"1B 40", Op::Clear, "sıfırla"}, {"0C", Op::Clear, "ekranı sil"},
    {"1B 51 41 T", Op::Upper, "üst satır"}, {"1B 51 42 T", Op::Lower, "alt satır"},
    {"1F 24 n n", Op::MoveXY, "imleç"},
    {"0D", Op::Cr, "satır başı"}, {"0A", Op::Lf, "satır besle"}, {"08", Op::Back, "geri"},
    {"09", Op::Tab, "ileri"}, {"0B", Op::Home, "imleç başa"},
};
// The LED model acts on these by its own reading; they name its commands in
// the log, the lamps in the words of the LED set's buttons. A lamp is chosen
// by its digit or by the byte of that value.
constexpr SetCommand kLed8[] = {
    {"1B 51 41 T", Op::Ignore, "fiyat"},
    {"1B 73 30", Op::Ignore, "lambalar kapalı"}, {"1B 73 31", Op::Ignore, "fiyat lambası"},
    {"1B 73 32", Op::Ignore, "toplam lambası"}, {"1B 73 33", Op::Ignore, "alınan lambası"},
    {"1B 73 34", Op::Ignore, "para üstü lambası"},
    {"1B 73 00", Op::Ignore, "lambalar kapalı"}, {"1B 73 01", Op::Ignore, "fiyat lambası"},
    {"1B 73 02", Op::Ignore, "toplam lambası"}, {"1B 73 03", Op::Ignore, "alınan lambası"},
    {"1B 73 04", Op::Ignore, "para üstü lambası"},
    {"1B 40", Op::Clear, "sıfırla"}, {"0C", Op::Clear, "ekranı sil"},
};

constexpr std::array<EmulationInfo, 5> kEmulations = {{
    {Emulation::Mixed, "karma", "Karma"},
    {Emulation::Epson, "epson", "Epson ESC/POS"},
    {Emulation::Cd5220, "cd5220", "CD5220"},
    {Emulation::Utc, "utc", "UTC"},
    {Emulation::Aedex, "aedex", "AEDEX"},
}};
// clang-format on

std::span<const SetCommand> commandsOf(Emulation emulation)
{
    switch (emulation) {
    case Emulation::Epson: return kEpson;
    case Emulation::Cd5220: return kCd5220;
    case Emulation::Utc: return kUtc;
    case Emulation::Aedex: return kAedex;
    case Emulation::Mixed: return kMixed;
    }
    // An empty set would give a reader that shows printable bytes and drops the rest.
    return {};
}

bool printable(char c)
{
    // Where char is signed, bytes from 0x80 up would be negative and fail the test. As unsigned
    // they count as printable, leaving their meaning to the character table.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F;
}

} // namespace

bool takesEffect(const DisplayStep &step)
{
    switch (step.op) {
    case Op::MoveXY:
        // Columns and lines count from 1 here, while MovePos below counts from 0, so its last
        // valid position is 39.
        return step.a >= 1 && step.a <= kDisplayColumns && step.b >= 1 && step.b <= kDisplayLines;
    case Op::MovePos: return step.a >= 0 && step.a < kDisplayColumns * kDisplayLines;
    case Op::DimOf4: return step.a >= 1 && step.a <= 4;
    case Op::Table: return display::epsonTable(step.a).has_value();
    default: return true;
    }
}

int brightnessPercent(const DisplayStep &step)
{
    // Four steps; UTC's byte reads as the percent in hex (20h, 40h, 60h), FFh
    // is full, and a value between takes the next step up.
    static constexpr int kSteps[] = {20, 40, 60, 100};
    static constexpr int kUtcSteps[] = {0x20, 0x40, 0x60, 0xFF};
    switch (step.op) {
    // The range check comes first because step.a - 1 is used as an index.
    case Op::DimOf4: return takesEffect(step) ? kSteps[step.a - 1] : -1;
    case Op::DimOf255: {
        int i = 0;
        // Ends by the last entry at the latest, since step.a is a byte and cannot exceed FFh. For
        // 41h the loop passes 20h and 40h and stops at 60h, giving 60 percent.
        while (step.a > kUtcSteps[i])
            ++i;
        return kSteps[i];
    }
    default: return -1;
    }
}

std::span<const EmulationInfo> emulations()
{
    return kEmulations;
}

std::optional<Emulation> emulationByName(QStringView name)
{
    for (const EmulationInfo &e : kEmulations) {
        // The match is exact, case included, and the caption is not tried.
        if (name == QLatin1StringView(e.name))
            return e.emulation;
    }
    return std::nullopt;
}

CommandReader::CommandReader(Emulation emulation)
    : CommandReader(commandsOf(emulation), emulation == Emulation::Mixed, true)
{
}

CommandReader CommandReader::led8()
{
    return CommandReader(kLed8, true, false);
}

CommandReader::CommandReader(std::span<const SetCommand> commands, bool escapeFirst, bool showsText)
    : escapeFirst_(escapeFirst), showsText_(showsText)
{
    for (const SetCommand &command : commands) {
        // The pattern keeps a pointer into the command table, and the steps pass it on, so the
        // table must outlive both. The static tables do.
        Pattern pattern{{}, &command};
        for (const QByteArray &token : QByteArray(command.pattern).split(' ')) {
            // "1B 74 n" becomes 27, 116, kAny. The two markers are negative, so they cannot
            // collide with a byte value.
            if (token == "T")
                pattern.tokens.push_back(kText);
            else if (token == "n")
                pattern.tokens.push_back(kAny);
            else
                pattern.tokens.push_back(int(token.toUInt(nullptr, 16)));
        }
        patterns_.push_back(std::move(pattern));
    }
}

CommandReader::Match CommandReader::match(const Pattern &pattern, std::vector<int> &params) const
{
    params.clear();
    qsizetype at = 0;
    for (const int token : pattern.tokens) {
        // Text is reported at the moment the bytes before it are complete, before any byte of the
        // text has arrived.
        if (token == kText)
            return at == pending_.size() ? Match::Text : Match::None;
        if (at == pending_.size())
            return Match::Prefix;
        const int c = static_cast<unsigned char>(pending_[at++]);
        if (token == kAny)
            params.push_back(c);
        else if (c != token)
            return Match::None;
    }
    // Bytes left over after the last token mean this is not the command.
    return at == pending_.size() ? Match::Whole : Match::None;
}

// A text under way ends at its CR, or given up at an ESC where that begins a
// command; true when c is used up.
bool CommandReader::endTextOn(char c, std::vector<DisplayStep> &steps)
{
    const bool givenUp = escapeFirst_ && c == 0x1B;
    if (c == '\r' || givenUp) {
        DisplayStep step;
        step.op = text_->command->op;
        step.command = text_->command;
        step.text = textBytes_;
        step.cut = textCut_;
        step.unfinished = givenUp;
        steps.push_back(step);
        text_ = nullptr;
        textBytes_.clear();
        textCut_ = false;
        // False for an ESC: take() then goes on to put that same byte into pending_ as the start
        // of the next command.
        return !givenUp;
    }
    // Bytes past the limit are still consumed, so the text's tail is not mistaken for characters
    // or commands.
    if (textBytes_.size() < kTextKeep)
        textBytes_.append(c);
    else
        textCut_ = true;
    return true;
}

// Bytes no command goes on with, read as their displays do: all of them
// dropped, but a last ESC kept to begin the next command.
void CommandReader::dropPending(std::vector<DisplayStep> &steps)
{
    // Needs a non-empty pending_. In the mixed set ESC ESC drops the first and keeps the second,
    // while 1B 51 43 drops all three.
    const bool escape = pending_.back() == 0x1B;
    for (const char c : escape ? pending_.chopped(1) : pending_) {
        DisplayStep step;
        step.op = Op::Drop;
        step.a = static_cast<unsigned char>(c);
        steps.push_back(step);
    }
    pending_ = escape ? QByteArray(1, 0x1B) : QByteArray();
}

void CommandReader::take(char c, std::vector<DisplayStep> &steps)
{
    // An open text has first claim on the byte, so command bytes inside it, such as 0C, are stored
    // as text.
    if (text_ != nullptr && endTextOn(c, steps))
        return;
    pending_.append(c);
    std::vector<int> params;
    // Each round that does not return shortens pending_, so the loop ends.
    while (!pending_.isEmpty()) {
        bool waiting = false;
        for (const Pattern &pattern : patterns_) {
            switch (match(pattern, params)) {
            case Match::None: continue;
            case Match::Prefix: waiting = true; continue;
            case Match::Text:
                // Points into patterns_, which must therefore not change while a text is open.
                text_ = &pattern;
                pending_.clear();
                return;
            // A whole match wins at once, even if another pattern is still waiting. This is sound
            // because no complete command in these sets is the beginning of a longer one, which a
            // new entry must preserve.
            case Match::Whole: {
                DisplayStep step;
                step.op = pattern.command->op;
                step.command = pattern.command;
                step.a = params.size() > 0 ? params[0] : 0;
                step.b = params.size() > 1 ? params[1] : 0;
                steps.push_back(step);
                pending_.clear();
                return;
            }
            }
        }
        if (waiting)
            return;
        // A single byte goes on to the code below, so ordinary characters are still shown in the
        // mixed set.
        if (escapeFirst_ && pending_.size() > 1) {
            dropPending(steps);
            continue;
        }
        // No command starts so: the first byte is a character or nothing,
        // and the rest is read again.
        const char first = pending_.front();
        // Only one byte is given up, as a command may begin at the next. In the Epson set 1B 0C
        // drops the ESC and then clears the display.
        pending_.remove(0, 1);
        DisplayStep step;
        step.a = static_cast<unsigned char>(first);
        step.op = printable(first) && showsText_ ? Op::Put : Op::Drop;
        steps.push_back(step);
    }
}
