#include "listwidgets.h"

#include "listfile.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ayarmodul {
namespace {

constexpr qint64 kChunk = 64 * 1024;

#ifdef Q_OS_WIN

// The window's own handle into the topmost band or out of it, as the system
// does it: no move, no resize, no re-created window.
void setTopmost(QWidget *form, bool on)
{
    SetWindowPos(reinterpret_cast<HWND>(form->winId()), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0,
                 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

#else

void setTopmost(QWidget *form, bool on)
{
    // Changing a window flag re-creates the native window and hides it.
    const QRect geometry = form->geometry();
    const bool visible = form->isVisible();
    form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    form->setGeometry(geometry);
    if (visible)
        form->show();
}

#endif

} // namespace

void listekaydet(QListWidget *liste, const QString &dosya)
{
    if (liste->count() <= 0)
        return;
    QStringList items;
    for (int i = 0; i < liste->count(); ++i)
        items.append(liste->item(i)->text());
    const std::optional<FileError> error = writeListFile(dosya, items);
    if (!error)
        return;
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("Error"),
        QStringLiteral("Error In WriteList\r\r%1 - %2").arg(error->number).arg(error->description),
        QMessageBox::Ok, liste->window());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void listeyukle(QListWidget *liste, const QString &dosya)
{
    QFile file(dosya);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ListFieldReader reader([liste](const QString &field) { liste->addItem(field); });
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0)
            return; // a failure while reading: what was added stays
        if (n == 0)
            break;
        reader.feed(QByteArrayView(chunk.constData(), n));
    }
    reader.finish();
}

void formustte(QWidget *form)
{
    setTopmost(form, true);
}

void formustteiptal(QWidget *form)
{
    setTopmost(form, false);
}

} // namespace ayarmodul
