#pragma once

#include <QIODevice>

#include <cstdio>
#include <memory>

// Standard output or error as the operator reads it: a Windows console
// through its wide-character interface, so Turkish shows right whatever its
// code page; anything else (a terminal, a pipe, a file) as UTF-8 bytes.
std::unique_ptr<QIODevice> openConsoleStream(std::FILE *stream);
