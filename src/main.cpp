/*
 * Loads the fonts before building the main window, shows it and runs the event loop until the
 * program exits.
 */
#include "app/windowprogram.h"
#include "screens/anamenu.h"
#include "screens/yazitipleri.h"
#include "settings/ayarmodul.h"

int main(int argc, char *argv[])
{
    const auto app = app::startWindowProgram(argc, argv, app::kMusteriEkrani);
    screens::loadFonts();
    screens::Anamenu anamenu(ayarmodul::settingsFolder());
    anamenu.show();
    return app->exec();
}
