#pragma once

// Helpers for the window tests: answering modal message boxes, and reading a
// window's geometry and focus order.

#include "display/lineworker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

struct SeenMessage {
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool applicationModal = false;
};

// Runs the action and presses OK on every message box it shows, recording
// the boxes in order. A line operation the action starts runs beside the
// window: the wait goes on until it has ended and its end has been told.
inline QList<SeenMessage> answerMessages(const std::function<void()> &action)
{
    QList<SeenMessage> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        SeenMessage m;
        m.shown = true;
        m.text = box->text();
        m.title = box->windowTitle();
        m.icon = box->icon();
        m.buttons = int(box->buttons().size());
        m.applicationModal = box->windowModality() == Qt::ApplicationModal;
        seen.append(m);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    if (!QTest::qWaitFor([] { return !display::LineWorker::anyBusy(); }, 60000))
        QTest::qFail("a line operation did not end", __FILE__, __LINE__);
    poll.stop();
    return seen;
}

// The widgets that take focus with Tab, in the order Tab visits them,
// starting from `first`.
inline QStringList focusChain(QWidget *first)
{
    QStringList names;
    QWidget *w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(first->window()) && w->isEnabled())
            names.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != first);
    return names;
}

// A widget's rectangle relative to its parent, as (left, top, width, height).
inline QList<int> rectOf(const QWidget *w)
{
    const QRect r = w->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

// Runs the program's event loop as main() does, until something ends it,
// and gives its exit code. A loop still running after a generous time is
// ended and gives nothing, so the caller can say which step never came.
inline std::optional<int> runEventLoop(int limitMs = 60000)
{
    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
        stuck = true;
        QCoreApplication::exit(-1);
    });
    watchdog.start(limitMs);
    const int code = QCoreApplication::exec();
    return stuck ? std::nullopt : std::optional(code);
}
