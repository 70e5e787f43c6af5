#include "console.h"

#include <QFile>
#include <QStringDecoder>

#include <windows.h>

#include <io.h>

#include <algorithm>

namespace {

// Takes the UTF-8 that QTextStream writes and hands it to the console as
// UTF-16: a console shows bytes in its own code page (857 in a Turkish
// cmd.exe), never UTF-8.
class ConsoleWriter final : public QIODevice {
public:
    explicit ConsoleWriter(HANDLE console) : console_(console) { open(WriteOnly | Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        // The decoder keeps a character cut between two writes for the next.
        const QString text = decoder_.decode(QByteArrayView(data, size));
        const auto *chars = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype done = 0;
        while (done < text.size()) {
            DWORD wrote = 0;
            const DWORD chunk = DWORD(std::min<qsizetype>(text.size() - done, 8192));
            if (!WriteConsoleW(console_, chars + done, chunk, &wrote, nullptr) || wrote == 0)
                return -1;
            done += wrote;
        }
        return size;
    }

private:
    HANDLE console_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
};

} // namespace

std::unique_ptr<QIODevice> openConsoleStream(std::FILE *stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        return std::make_unique<ConsoleWriter>(handle);
    auto file = std::make_unique<QFile>();
    file->open(stream, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}
