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

// Twips to pixels on a form shrunk by factor (see fitFactor): the unshrunk
// pixels scaled, so that a form's parts keep their proportions.
inline int px(int twips, qreal factor)
{
    return factor < 1 ? qRound(px(twips) * factor) : px(twips);
}

// The factor a form with this client area (in pixels) is shrunk by to stand
// in room, the screen less the window's frame: 1 when it fits, else what
// makes it as many whole pixels high as the room allows, its width too.
qreal fitFactor(QSize client, QSize room);

// A colour written as the 32-bit value 00BBGGRR.
constexpr QRgb bgr(quint32 value)
{
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

enum class Kind { Frame, Label, TextBox, Memo, Button, List, Progress };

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

using Controls = QHash<QString, QWidget *>;

// Creates every control of the table on the form, in table order, and
// returns them by name. A parent the table has not created before is a fault
// of the table and stops the program at once.
Controls buildControls(QWidget *form, std::span<const Control> table);

// Stops the program at once: a table and the code that uses it disagree.
[[noreturn]] void tableFault(const char *what, const char *name);

// The named control as the kind the caller expects it to be; a name the table
// lacks, or a control of another kind, stops the program at once.
template <typename T> T *control(const Controls &controls, const char *name)
{
    T *w = qobject_cast<T *>(controls.value(QString::fromUtf8(name)));
    if (w == nullptr)
        tableFault("no control of the expected kind named", name);
    return w;
}

// Chains the named controls in this focus order and gives the first the focus.
void setFocusOrder(const Controls &controls, std::span<const char *const> order);

// The form's client area in pixels. A form larger than the screen it opens
// on is shrunk to fit, its controls and their fonts with it (see fitFactor);
// once its frame is known it is shrunk again if the frame does not fit.
// Called before buildControls.
void setClientSize(QWidget *form, int widthTwips, int heightTwips);

} // namespace screens
