#pragma once

#include "settingsfile.h"

// What each system does for the settings file; the common rules are in
// settingsfile.cpp.
namespace ayarmodul::platform {

enum class LockTry { Taken, Busy, NoLock };
// Takes the folder's lock if it is free; Busy leaves `handle` to wait on.
LockTry tryLockFolder(const QString &folder, qintptr &handle);
// Waits up to ms for the lock `handle` was found busy on; false gives it up.
bool waitLockFolder(qintptr handle, int ms);
void unlockFolder(qintptr handle);
FileRead readFile(const QString &path);
// Runs what a test put in after a step of a save; errno stays as it was.
void saveStep(const char *step);

} // namespace ayarmodul::platform
