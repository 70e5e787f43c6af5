#pragma once

#include <QApplication>

#include <memory>

namespace app {

// What a window program is known by on the desktop: its name in messages and
// the name of its desktop entry (without ".desktop"), which desktops use to
// match its windows to the menu entry and its icon.
struct ProgramIdentity {
    const char *name;
    const char *desktopFile;
};

inline constexpr ProgramIdentity kMusteriEkrani{"musteriekrani", "org.musteriekrani.musteriekrani"};
inline constexpr ProgramIdentity kSanalEkran{"sanalekran", "org.musteriekrani.sanalekran"};

// The application of a window program, with the program's icon on every
// window. Where no window system can be reached (an ssh login, a service),
// it says in one line what to use instead and ends the program with 1,
// rather than letting the window system's plugin abort it.
std::unique_ptr<QApplication> startWindowProgram(int &argc, char **argv,
                                                 const ProgramIdentity &program);

// The program's icon in the sizes the desktops ask for.
QIcon programIcon();

// Qt's own texts (a message box's button, a text box's menu) in Turkish, as
// every other word the operator reads: from the system's Qt translations, or
// from the program itself where it carries them (Windows). Whether they were
// found.
bool loadQtTurkish(QCoreApplication &app);

} // namespace app
