#pragma once

// Removes a folder and everything in it, by its bytes, on every way out of a
// scope: Qt reads names as UTF-8 and cannot remove one that is not.

#include <QByteArray>

#include <ftw.h>
#include <stdio.h>

struct RemoveTreeAtEnd {
    QByteArray path;
    ~RemoveTreeAtEnd()
    {
        ::nftw(
            path.constData(),
            [](const char *name, const struct stat *, int, FTW *) { return ::remove(name); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};
