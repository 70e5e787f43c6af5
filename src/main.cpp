#include "screens/anamenu.h"
#include "screens/yazitipleri.h"
#include "settings/ayarmodul.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    screens::yaziTipleriniYukle();
    screens::Anamenu anamenu(ayarmodul::ayarKlasoru());
    anamenu.show();
    return app.exec();
}
