#include "displaymodel.h"

#include "display/commandsets.h"
#include "settings/codepage.h"

namespace {

constexpr char ESC = 0x1B;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;
constexpr char BS = 0x08;
constexpr char HT = 0x09;
constexpr char HOM = 0x0B;
constexpr char CLR = 0x0C;
constexpr char US = 0x1F;

// Enough of an ESC Q A text for eight cells, each with its point.
constexpr qsizetype kLedTextKeep = 64;

} // namespace

// ---- Led8Model

void Led8Model::clear()
{
    cells_.fill(' ');
    points_.fill(false);
    lamp_ = None;
}

void Led8Model::show(const QByteArray &text)
{
    std::array<char, kCells> cells;
    std::array<bool, kCells> points{};
    cells.fill(' ');
    // Fill from the right: the last cells of the text are the ones that stay.
    int i = kCells;
    bool pendingPoint = false;
    for (qsizetype k = text.size() - 1; k >= 0 && i > 0; --k) {
        const char c = text[k];
        if (c == '.') {
            if (pendingPoint) { // two points in a row: the second lights a blank cell
                --i;
                points[std::size_t(i)] = true;
            }
            pendingPoint = true;
            continue;
        }
        --i;
        cells[std::size_t(i)] = (c >= '0' && c <= '9') || c == '-' ? c : ' ';
        points[std::size_t(i)] = pendingPoint;
        pendingPoint = false;
    }
    if (pendingPoint && i > 0) // a point with no cell before it lights a blank one
        points[std::size_t(--i)] = true;
    cells_ = cells;
    points_ = points;
}

bool Led8Model::feed(QByteArrayView bytes)
{
    const QStringList before = state();
    for (const char c : bytes) {
        switch (parse_) {
        case Parse::Idle:
            if (c == ESC)
                parse_ = Parse::Esc;
            else if (c == CLR)
                clear();
            break;
        case Parse::Esc:
            parse_ = Parse::Idle;
            if (c == 'Q')
                parse_ = Parse::EscQ;
            else if (c == 's')
                parse_ = Parse::EscS;
            else if (c == '@')
                clear();
            else if (c == ESC)
                parse_ = Parse::Esc;
            break;
        case Parse::EscQ:
            parse_ = c == 'A' ? Parse::Text : c == ESC ? Parse::Esc : Parse::Idle;
            text_.clear();
            break;
        case Parse::Text:
            if (c == CR) {
                show(text_);
                parse_ = Parse::Idle;
            } else if (c == ESC) {
                parse_ = Parse::Esc; // a new command abandons the text
            } else {
                text_.append(c);
                if (text_.size() > kLedTextKeep)
                    text_.remove(0, text_.size() - kLedTextKeep);
            }
            break;
        case Parse::EscS:
            parse_ = Parse::Idle;
            if (c >= '0' && c <= '4')
                lamp_ = Lamp(c - '0');
            else if (c >= 0 && c <= 4)
                lamp_ = Lamp(c);
            else if (c == ESC)
                parse_ = Parse::Esc;
            break;
        }
    }
    return state() != before;
}

QStringList Led8Model::state() const
{
    QString line = QStringLiteral("|");
    for (int i = 0; i < kCells; ++i) {
        line += QLatin1Char(cells_[std::size_t(i)]);
        if (points_[std::size_t(i)])
            line += u'.';
    }
    line += u'|';
    if (lamp_ != None)
        line += u' ' + lampName(lamp_);
    return {line};
}

QString Led8Model::lampName(Lamp lamp)
{
    static const char *const names[] = {"", "FİYAT", "TOPLAM", "ALINAN", "PARA ÜSTÜ"};
    return QString::fromUtf8(names[lamp]);
}

// ---- Vfd2x20Model

void Vfd2x20Model::clear()
{
    lines_.fill(QString(kColumns, u' '));
    row_ = 0;
    column_ = 0;
}

void Vfd2x20Model::forward()
{
    if (++column_ < kColumns)
        return;
    column_ = 0;
    row_ = (row_ + 1) % kLines; // after the lower line's last cell: the upper line's first
}

void Vfd2x20Model::back()
{
    if (--column_ >= 0)
        return;
    column_ = kColumns - 1;
    row_ = (row_ + kLines - 1) % kLines;
}

void Vfd2x20Model::put(QChar c)
{
    lines_[std::size_t(row_)][column_] = c;
    forward();
}

void Vfd2x20Model::setEmulation(Emulation emulation)
{
    emulation_ = emulation;
    reader_ = CommandReader(emulation);
    parse_ = Parse::Idle;
    brightness_ = 100;
    cursorShown_ = false;
    reset();
}

void Vfd2x20Model::setTable(codepage::Table table)
{
    switchTable_ = table;
    table_ = table;
}

codepage::Table Vfd2x20Model::factoryTable(Emulation emulation)
{
    return emulation == Emulation::Mixed ? codepage::Table::Windows1254 : codepage::Table::Pc437;
}

void Vfd2x20Model::reset()
{
    clear();
    table_ = switchTable_;
    displaySelected_ = true;
}

QChar Vfd2x20Model::decoded(char c) const
{
    return codepage::decode(QByteArrayView(&c, 1), table_).front();
}

QString Vfd2x20Model::lineText(const QByteArray &bytes) const
{
    QString text = codepage::decode(bytes, table_);
    for (QChar &c : text) {
        if (!c.isPrint())
            c = u' ';
    }
    return text;
}

void Vfd2x20Model::apply(const DisplayStep &step)
{
    using Op = DisplayStep::Op;
    if (!takesEffect(step))
        return;
    if (step.op == Op::Device) {
        displaySelected_ = (step.a & 2) != 0;
        return;
    }
    if (!displaySelected_ && step.op != Op::Reset)
        return; // the printer's data passes the display by
    switch (step.op) {
    case Op::Put: put(decoded(char(step.a))); break;
    case Op::Clear: clear(); break;
    case Op::Reset: reset(); break;
    case Op::Table: table_ = display::epsonTable(step.a).value_or(table_); break;
    case Op::MoveXY:
        column_ = step.a - 1;
        row_ = step.b - 1;
        break;
    case Op::MovePos:
        row_ = step.a / kColumns;
        column_ = step.a % kColumns;
        break;
    case Op::Upper:
    case Op::Lower:
        lines_[step.op == Op::Upper ? 0 : 1] =
            lineText(step.text).leftJustified(kColumns, u' ', true);
        break;
    case Op::Both: {
        const QString text = lineText(step.text).leftJustified(kColumns * kLines, u' ', true);
        lines_[0] = text.left(kColumns);
        lines_[1] = text.mid(kColumns);
        break;
    }
    case Op::Cr: column_ = 0; break;
    case Op::Lf: row_ = 1 - row_; break;
    case Op::Back: back(); break;
    case Op::Tab: forward(); break;
    case Op::Home: row_ = column_ = 0; break;
    case Op::DimOf4:
    case Op::DimOf255: brightness_ = brightnessPercent(step); break;
    case Op::Cursor: cursorShown_ = step.a != 0; break;
    case Op::CursorOn: cursorShown_ = true; break;
    case Op::CursorOff: cursorShown_ = false; break;
    case Op::Device:
    case Op::Ignore:
    case Op::Drop: break;
    }
}

bool Vfd2x20Model::feed(QByteArrayView bytes)
{
    const QStringList before = state();
    for (const char c : bytes) {
        if (emulation_ == Emulation::Mixed) {
            feedMixed(c);
            continue;
        }
        steps_.clear();
        reader_.take(c, steps_);
        for (const DisplayStep &step : steps_)
            apply(step);
    }
    return state() != before;
}

// A byte outside any command: a control byte acts, a printable one is shown.
void Vfd2x20Model::feedMixedIdle(char c, QChar decoded)
{
    if (c == ESC)
        parse_ = Parse::Esc;
    else if (c == US)
        parse_ = Parse::Us;
    else if (c == CR)
        column_ = 0;
    else if (c == LF)
        row_ = 1 - row_;
    else if (c == BS)
        back();
    else if (c == HT)
        forward();
    else if (c == HOM)
        row_ = column_ = 0;
    else if (c == CLR)
        clear();
    else if (decoded.isPrint())
        put(decoded);
}

void Vfd2x20Model::feedMixed(char c)
{
    const QChar decoded = this->decoded(c);
    switch (parse_) {
    case Parse::Idle: feedMixedIdle(c, decoded); break;
    case Parse::Esc:
        parse_ = Parse::Idle;
        if (c == 'Q')
            parse_ = Parse::EscQ;
        else if (c == '@')
            clear(); // no modes of its own beyond the cursor to reset
        else if (c == ESC)
            parse_ = Parse::Esc;
        break;
    case Parse::EscQ:
        parse_ = Parse::Idle;
        if (c == 'A' || c == 'B') {
            parse_ = Parse::Text;
            textLine_ = c == 'A' ? 0 : 1;
            text_.clear();
        } else if (c == ESC) {
            parse_ = Parse::Esc;
        }
        break;
    case Parse::Text:
        if (c == CR) {
            lines_[std::size_t(textLine_)] = text_.leftJustified(kColumns, u' ', true);
            parse_ = Parse::Idle;
        } else if (c == ESC) {
            parse_ = Parse::Esc;
        } else if (text_.size() < kColumns) {
            text_ += decoded.isPrint() ? decoded : QChar(u' ');
        }
        break;
    case Parse::Us: parse_ = c == '$' ? Parse::UsX : c == ESC ? Parse::Esc : Parse::Idle; break;
    case Parse::UsX:
        usColumn_ = static_cast<unsigned char>(c);
        parse_ = Parse::UsY;
        break;
    case Parse::UsY: {
        const int y = static_cast<unsigned char>(c);
        if (usColumn_ >= 1 && usColumn_ <= kColumns && y >= 1 && y <= kLines) {
            column_ = usColumn_ - 1;
            row_ = y - 1;
        }
        parse_ = Parse::Idle;
        break;
    }
    }
}

QStringList Vfd2x20Model::state() const
{
    return {u'|' + lines_[0] + u'|', u'|' + lines_[1] + u'|'};
}

std::unique_ptr<DisplayModel> makeModel(const QString &name, Emulation emulation,
                                        std::optional<codepage::Table> table)
{
    if (name == u"led8" && emulation == Emulation::Mixed)
        return std::make_unique<Led8Model>();
    if (name == u"vfd2x20") {
        auto model = std::make_unique<Vfd2x20Model>();
        model->setTable(table.value_or(Vfd2x20Model::factoryTable(emulation)));
        model->setEmulation(emulation);
        return model;
    }
    return nullptr;
}
