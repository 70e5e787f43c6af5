// Properties of the settings file's reading and writing, for any file content
// and any value: reading never fails; a written value reads back as written,
// cut to 254; and every line but the written key's stays byte for byte.
#include "settings/profile.h"

#include <cstdint>
#include <cstdlib>

using namespace ayarmodul::profile;

namespace {

constexpr int kBuffer = 255;
const QByteArrayView kKeys[] = {"teraziport", "TeraziHiz", "com3", "k", "a b"};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool breaksLine(QByteArrayView v)
{
    return v.contains('\r') || v.contains('\n') || v.contains('\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArrayView key = kKeys[data[0] % std::size(kKeys)];
    const std::size_t valueSize = std::min<std::size_t>(data[1], size - 2) * 2 % 600;
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QByteArrayView value = rest.first(std::min<qsizetype>(qsizetype(valueSize), rest.size()));
    const QByteArrayView file = rest.sliced(value.size());

    char buffer[kBuffer];
    const int n = getStringFrom(file, "ayar", key, "", buffer, kBuffer);
    check(n >= 0 && n < kBuffer && buffer[n] == '\0');

    const std::optional<QByteArray> written = withString(file, "ayar", key, value);
    if (breaksLine(value)) {
        check(!written.has_value());
        return 0;
    }
    check(written.has_value());
    const int m = getStringFrom(*written, "ayar", key, "", buffer, kBuffer);
    check(QByteArrayView(buffer, m) == value.first(std::min<qsizetype>(value.size(), kBuffer - 1)));

    // Outside one stretch of a single line, the old bytes are all still there.
    const QByteArrayView before = file;
    const QByteArrayView after = *written;
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QByteArrayView changed = before.sliced(prefix, before.size() - prefix - suffix);
    check(!changed.contains('\r') && !changed.contains('\n'));
    return 0;
}
