// Draws both windows off screen and saves them as PNG files into the folder
// given as the first argument, for the README.
#include "screens/anamenu.h"
#include "screens/mesaj.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    screens::yaziTipleriniYukle();

    // An empty settings folder, so the settings screen shows nothing stored.
    QTemporaryDir settings;
    screens::Anamenu anamenu(settings.path());
    anamenu.show();
    anamenu.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    app.processEvents();

    const bool ok = anamenu.grab().save(out + QStringLiteral("/anamenu.png")) &&
                    anamenu.ayarEkrani()->grab().save(out + QStringLiteral("/musteriekranayar.png"));
    return ok ? 0 : 1;
}
