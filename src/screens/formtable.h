#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

#include <span>

// Windows are described by one table of controls each, in twips, and built
// here; this is the one place where twips become pixels.
namespace screens {

// 1440 twips to the inch, 96 pixels to the inch: 15 twips make one pixel.
// Qt scales logical pixels for other densities.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

// A colour written as the 32-bit value 00BBGGRR.
constexpr QRgb bgr(quint32 value)
{
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

enum class Kind { Frame, Label, TextBox, Button, List };

struct FontFace {
    const char *family = nullptr; // nullptr: the window's default font
    double points = 0;
    bool bold = false;
    bool italic = false;
};

struct Control {
    const char *name;
    Kind kind;
    const char *text; // caption or initial text
    int left, top, width, height;
    QRgb background = 0; // 0: none of its own
    FontFace font = {};
    const char *parent = nullptr; // nullptr: the window itself
    bool visible = true;
    Qt::Alignment align = Qt::AlignLeft;
};

// Creates every control of the table on the form, in table order, and
// returns them by name.
QHash<QString, QWidget *> buildControls(QWidget *form, std::span<const Control> table);

// Chains the named controls in this focus order and gives the first the focus.
void setFocusOrder(const QHash<QString, QWidget *> &controls, std::span<const char *const> order);

// The form's client area in pixels.
void setClientSize(QWidget *form, int widthTwips, int heightTwips);

} // namespace screens
