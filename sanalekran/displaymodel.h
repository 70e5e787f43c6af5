#pragma once

#include "emulation.h"

#include "settings/codepage.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// What a customer display shows, driven by the bytes it receives. Each model
// understands the common subset of its kind of display and ignores the rest;
// no input of any length or content can make it grow without bound.
class DisplayModel {
public:
    virtual ~DisplayModel() = default;
    // Takes the next bytes of the stream; true when what is shown changed.
    virtual bool feed(QByteArrayView bytes) = 0;
    // What is shown, one text line per display line, as the headless mode prints it.
    virtual QStringList state() const = 0;
    virtual void clear() = 0;
};

// "8 haneli LED": eight seven-segment digits with decimal points and four lamps.
class Led8Model : public DisplayModel {
public:
    static constexpr int kCells = 8;
    enum Lamp { None = 0, Price, Total, Collect, Change };

    Led8Model() { clear(); }
    bool feed(QByteArrayView bytes) override;
    QStringList state() const override;
    void clear() override;

    char cell(int i) const { return cells_[std::size_t(i)]; }
    bool point(int i) const { return points_[std::size_t(i)]; }
    Lamp lamp() const { return lamp_; }
    // A lamp's label, as the button that lights it names it ("FİYAT").
    static QString lampName(Lamp lamp);

private:
    void show(const QByteArray &text);

    enum class Parse { Idle, Esc, EscQ, Text, EscS } parse_ = Parse::Idle;
    QByteArray text_; // of the ESC Q A command under way, its last bytes only
    std::array<char, kCells> cells_{};
    std::array<bool, kCells> points_{};
    Lamp lamp_ = None;
};

// "2×20 VFD": two lines of twenty character cells with a cursor.
class Vfd2x20Model : public DisplayModel {
public:
    static constexpr int kColumns = kDisplayColumns;
    static constexpr int kLines = kDisplayLines;

    Vfd2x20Model() { clear(); }
    bool feed(QByteArrayView bytes) override;
    // The set of commands it understands from now on; starts blank.
    void setEmulation(Emulation emulation);
    Emulation emulation() const { return emulation_; }
    // The table its switch is set to, which it draws through after a reset,
    // and the one in effect now (Epson's ESC t changes it until a reset).
    void setTable(codepage::Table table);
    codepage::Table switchTable() const { return switchTable_; }
    codepage::Table table() const { return table_; }
    // What a display of this set leaves the factory with: a till's own
    // Windows-1254 for the mixed set, PC437 under a command set.
    static codepage::Table factoryTable(Emulation emulation);
    // False while the Epson set's ESC = sends data to the printer alone.
    bool displaySelected() const { return displaySelected_; }
    QStringList state() const override;
    void clear() override;

    QString line(int i) const { return lines_[std::size_t(i)]; }
    int cursorColumn() const { return column_; }
    int cursorLine() const { return row_; }
    // Brightness in percent (100 when switched on) and whether the cursor is
    // shown (not when switched on), as the sets' commands leave them.
    int brightness() const { return brightness_; }
    bool cursorShown() const { return cursorShown_; }

private:
    void put(QChar c);
    void reset();
    QChar decoded(char c) const;
    void forward();
    void back();
    void feedMixed(char c);
    void feedMixedIdle(char c, QChar decoded);
    void apply(const DisplayStep &step);
    QString lineText(const QByteArray &bytes) const;

    Emulation emulation_ = Emulation::Mixed;
    CommandReader reader_{Emulation::Mixed};
    std::vector<DisplayStep> steps_;

    enum class Parse { Idle, Esc, EscQ, Text, Us, UsX, UsY } parse_ = Parse::Idle;
    int textLine_ = 0;
    QString text_;
    int usColumn_ = 0;
    std::array<QString, kLines> lines_;
    int row_ = 0;
    int column_ = 0;
    int brightness_ = 100;
    bool cursorShown_ = false;
    codepage::Table switchTable_ = codepage::Table::Windows1254;
    codepage::Table table_ = codepage::Table::Windows1254;
    bool displaySelected_ = true;
};

// "led8" or "vfd2x20", else nullptr; an emulation other than Mixed is for
// vfd2x20 only, which draws through the table given, else its set's factory one.
std::unique_ptr<DisplayModel> makeModel(const QString &name, Emulation emulation = Emulation::Mixed,
                                        std::optional<codepage::Table> table = std::nullopt);
