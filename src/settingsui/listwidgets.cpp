/*
 * Moves text between a list widget and a file: saving gathers the item texts and passes them on in
 * one call, loading streams the file through a field reader that appends items as it goes.
 */
#include "listwidgets.h"

#include "settings/listfile.h"
#include "topmost.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>

namespace ayarmodul {
namespace {

constexpr qint64 kChunk = 64 * 1024;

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
    // The number is filled in before the description, so a percent sign in the description is not
    // taken for a placeholder.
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
    // Left uninitialized because only the n bytes just read are passed on: 100,000 bytes can come
    // as 65,536, then 34,464, then 0, which ends the loop.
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
