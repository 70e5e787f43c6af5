/*
 * Shows a text in an application-modal box, blocking the caller in a nested event loop until
 * closed.
 */
#include "mesaj.h"

#include "display/messages.h"

#include <QMessageBox>

namespace screens {

void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, messages::kProgramBasligi, text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace screens
