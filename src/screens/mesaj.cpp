#include "mesaj.h"

#include "display/metinler.h"

#include <QMessageBox>

namespace screens {

void mesajGoster(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, metinler::kProgramBasligi, text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace screens
