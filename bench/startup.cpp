// Starts the window program's main window as main.cpp does, and says when it
// is on screen: one line with the peak memory in KiB, then it ends.
#include "screens/anamenu.h"
#include "screens/yazitipleri.h"

#include <QApplication>
#include <QWindow>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    screens::loadFonts();
    screens::Anamenu anamenu(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    anamenu.show();
    while (!anamenu.windowHandle() || !anamenu.windowHandle()->isExposed())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents(); // the first paint
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    return 0;
}
