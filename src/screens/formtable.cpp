#include "formtable.h"

#include "captionbutton.h"
#include "captionframe.h"
#include "captionlabel.h"
#include "yazitipleri.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>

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

// A font as large as the form is: smaller by its factor on a shrunk form.
QFont shrunk(QFont font, qreal factor)
{
    if (factor >= 1)
        return font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    return font;
}

QFont makeFont(const FontFace &face, const QFont &fallback, qreal factor)
{
    if (face.family == nullptr)
        return shrunk(fallback, factor);
    // The named face as this system draws it, a stand-in where it lacks it.
    const Face drawn = faceFor(QString::fromUtf8(face.family));
    QFont font;
    font.setFamilies(drawn.families);
    font.setStretch(drawn.stretch);
    font.setPointSizeF(face.points);
    font.setWeight(face.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(face.italic);
    return shrunk(font, factor);
}

void place(QWidget *w, const Control &c, const QFont &formFont, qreal factor)
{
    w->setGeometry(px(c.left, factor), px(c.top, factor), px(c.width, factor),
                   px(c.height, factor));
    w->setFont(makeFont(c.font, formFont, factor));
}

// The frame around a window of this program already on the screen: a new
// window gets one as thick. None known: none.
QSize knownFrame()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->frameGeometry().size() != w->size())
            return w->frameGeometry().size() - w->size();
    return {};
}

// Keeps a form within its screen: built at the size the screen allows with
// the frame guessed, and again smaller once its own frame shows it was not.
class FormFit : public QObject {
public:
    FormFit(QWidget *form, int widthTwips, int heightTwips)
        : QObject(form), form_(form), width_(widthTwips), height_(heightTwips), font_(form->font())
    {
        setObjectName(QStringLiteral("formfit"));
        factor_ = factorFor(knownFrame());
        form->setFixedSize(px(width_, factor_), px(height_, factor_));
        form->installEventFilter(this);
    }

    qreal factor() const { return factor_; }
    const QFont &font() const { return font_; }
    void keep(std::span<const Control> table, const Controls &controls)
    {
        table_ = table;
        controls_ = controls;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == form_ && event->type() == QEvent::Show && form_->windowHandle() != nullptr)
            form_->windowHandle()->installEventFilter(this);
        // The first exposure comes once the window manager has framed it.
        if (watched == form_->windowHandle() && event->type() == QEvent::Expose && !framed_ &&
            form_->windowHandle()->isExposed()) {
            framed_ = true;
            refit(form_->frameGeometry().size() - form_->size());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qreal factorFor(QSize frame) const
    {
        return fitFactor(QSize(px(width_), px(height_)),
                         form_->screen()->availableGeometry().size() - frame);
    }

    void refit(QSize frame)
    {
        const qreal factor = factorFor(frame);
        if (factor == factor_)
            return;
        factor_ = factor;
        form_->setFixedSize(px(width_, factor_), px(height_, factor_));
        for (const Control &c : table_)
            place(controls_.value(QString::fromUtf8(c.name)), c, font_, factor_);
    }

    QWidget *form_;
    int width_;
    int height_;
    QFont font_;
    qreal factor_ = 1;
    std::span<const Control> table_;
    Controls controls_;
    bool framed_ = false;
};

FormFit *fitOf(QWidget *form)
{
    auto *fit = static_cast<FormFit *>(
        form->findChild<QObject *>(QStringLiteral("formfit"), Qt::FindDirectChildrenOnly));
    if (fit == nullptr)
        tableFault("controls built before the client size of", qPrintable(form->objectName()));
    return fit;
}

} // namespace

qreal fitFactor(QSize client, QSize room)
{
    if (client.width() <= room.width() && client.height() <= room.height())
        return 1;
    const int high = std::min(room.height(), room.width() * client.height() / client.width());
    return qreal(std::max(1, high)) / client.height();
}

void tableFault(const char *what, const char *name)
{
    qFatal("window table: %s \"%s\"", what, name);
}

Controls buildControls(QWidget *form, std::span<const Control> table)
{
    FormFit *fit = fitOf(form);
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
        place(w, c, fit->font(), fit->factor());
        w->setVisible(c.visible);
        byName.insert(name, w);
    }
    fit->keep(table, byName);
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
    new FormFit(form, widthTwips, heightTwips);
}

} // namespace screens
