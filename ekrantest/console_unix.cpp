/*
 * Writes bytes unchanged to the C stream through a QFile.
 */
#include "console.h"

#include <QFile>

std::unique_ptr<QIODevice> openConsoleStream(std::FILE *stream)
{
    auto file = std::make_unique<QFile>();
    // Closing the QFile leaves stream itself open.
    file->open(stream, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}
