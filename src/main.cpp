#include "screens/anamenu.h"
#include "screens/windowprogram.h"
#include "screens/yazitipleri.h"
#include "settings/ayarmodul.h"

int main(int argc, char *argv[])
{
    const auto app = screens::startWindowProgram(argc, argv, screens::kMusteriEkrani);
    screens::yaziTipleriniYukle();
    screens::Anamenu anamenu(ayarmodul::ayarKlasoru());
    anamenu.show();
    return app->exec();
}
