// The list-file field reader takes anything: it never fails, and reading in
// pieces gives the same fields as reading at once.
#include "settings/listfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList whole = ayarmodul::readListFields(bytes);

    QStringList pieces;
    ayarmodul::ListFieldReader reader([&](const QString &f) { pieces.append(f); });
    const qsizetype step = size > 0 ? qsizetype(data[0] % 7 + 1) : 1;
    for (qsizetype i = 0; i < bytes.size(); i += step)
        reader.feed(bytes.sliced(i, std::min(step, bytes.size() - i)));
    reader.finish();
    if (pieces != whole)
        std::abort();
    return 0;
}
