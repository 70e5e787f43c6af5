#include "formtable.h"

#include "captionbutton.h"
#include "captionframe.h"
#include "captionlabel.h"
#include "yazitipleri.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace screens {
namespace {

QString rgb(QRgb c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Buttons get their colour from a style sheet: palettes are ignored by some
// native styles. The border keeps the raised look a plain colour would lose.
QString buttonStyle(QRgb c)
{
    return QStringLiteral("QPushButton { background-color: %1; border: 2px outset %2; }"
                          "QPushButton:pressed { border-style: inset; }"
                          "QPushButton:focus { outline: 1px dotted black; }")
        .arg(rgb(c), QColor(c).darker(130).name());
}

void setBackground(QWidget *w, QRgb c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QWidget *makeTextBox(const Control &c, const QString &text, QWidget *parent)
{
    auto *box = new QLineEdit(text, parent);
    box->setAlignment(c.align | Qt::AlignVCenter);
    if (c.background)
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px "
                                          "solid gray; padding: 0px 1px; }")
                               .arg(rgb(c.background)));
    return box;
}

// Read-only text over several lines, wrapped anywhere.
QWidget *makeMemo(const Control &c, const QString &text, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(text, parent);
    memo->setReadOnly(true);
    // Read, and copied from with the mouse, but no stop for Tab: it shows no
    // cursor, so the focus would seem lost there.
    memo->setFocusPolicy(Qt::ClickFocus);
    memo->setWordWrapMode(QTextOption::WrapAnywhere);
    if (c.background)
        memo->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background-color: %1; }").arg(rgb(c.background)));
    return memo;
}

QWidget *makeList(QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setEditable(false);
    // A list of about twelve rows with a scroll bar, not one as tall as the
    // screen, as some styles draw it.
    list->setMaxVisibleItems(12);
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    return list;
}

// Empty until an operation runs; its text says what is being done.
QWidget *makeProgress(const QString &text, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setFormat(text);
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

QWidget *create(const Control &c, QWidget *parent)
{
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case Kind::Frame: {
        auto *frame = new CaptionFrame(text, parent);
        if (c.background)
            setBackground(frame, c.background);
        return frame;
    }
    case Kind::Label: {
        auto *label = new CaptionLabel(text, parent);
        label->setWordWrap(true);
        label->setAlignment(c.align | Qt::AlignTop);
        if (c.background)
            setBackground(label, c.background);
        return label;
    }
    case Kind::TextBox: return makeTextBox(c, text, parent);
    case Kind::Memo: return makeMemo(c, text, parent);
    case Kind::Button: {
        auto *button = new CaptionButton(text, parent);
        button->setAutoDefault(false);
        if (c.background)
            button->setStyleSheet(buttonStyle(c.background));
        return button;
    }
    case Kind::List: return makeList(parent);
    case Kind::Progress: return makeProgress(text, parent);
    }
    return nullptr;
}

QFont makeFont(const FontFace &face, const QFont &fallback)
{
    if (face.family == nullptr)
        return fallback;
    // The named face as this system draws it, a stand-in where it lacks it.
    const Face drawn = faceFor(QString::fromUtf8(face.family));
    QFont font;
    font.setFamilies(drawn.families);
    font.setStretch(drawn.stretch);
    font.setPointSizeF(face.points);
    font.setWeight(face.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(face.italic);
    return font;
}

} // namespace

void tableFault(const char *what, const char *name)
{
    qFatal("window table: %s \"%s\"", what, name);
}

Controls buildControls(QWidget *form, std::span<const Control> table)
{
    Controls byName;
    for (const Control &c : table) {
        QWidget *parent = form;
        if (c.parent != nullptr) {
            parent = byName.value(QString::fromUtf8(c.parent));
            if (parent == nullptr)
                tableFault("unknown parent", c.parent);
        }
        QWidget *w = create(c, parent);
        const QString name = QString::fromUtf8(c.name);
        w->setObjectName(name);
        w->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
        w->setFont(makeFont(c.font, form->font()));
        w->setVisible(c.visible);
        byName.insert(name, w);
    }
    return byName;
}

void setFocusOrder(const Controls &controls, std::span<const char *const> order)
{
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(control<QWidget>(controls, order[i - 1]),
                             control<QWidget>(controls, order[i]));
    control<QWidget>(controls, order.front())->setFocus();
}

void setClientSize(QWidget *form, int widthTwips, int heightTwips)
{
    form->setFixedSize(px(widthTwips), px(heightTwips));
}

} // namespace screens
