#include "yazitipleri.h"

#include <QFontDatabase>
#include <QHash>

#include <span>

namespace screens {
namespace {

struct StandIn {
    const char16_t *family;
    int stretch = QFont::AnyStretch; // the face's own width
};

struct Named {
    const char16_t *family;
    std::span<const StandIn> choices; // first choice first
};

// Windows 10 and 11 ship Tahoma, Arial, Courier New and Microsoft Sans Serif;
// Arial Narrow comes only with office suites. Arial Narrow is Arial at 82 %
// of its width, so Arial at that stretch keeps its captions' room. The
// Liberation faces (office suites install them too) are their metric twins.
constexpr StandIn kArialNarrow[] = {{u"Arial Narrow"}, {u"Arial", 82}, {u"Liberation Sans Narrow"}};
constexpr StandIn kArial[] = {{u"Arial"}, {u"Liberation Sans"}};
constexpr StandIn kTahoma[] = {{u"Tahoma"}, {u"Liberation Sans Narrow"}};
constexpr StandIn kCourierNew[] = {{u"Courier New"}, {u"Liberation Mono"}};
// Windows draws "MS Sans Serif" with the outline Microsoft Sans Serif (its
// FontSubstitutes entry). Taken by name, the bitmap face itself would be
// drawn: it lacks I, İ and ı in some builds and the 24-point size.
constexpr StandIn kMsSansSerif[] = {
    {u"Microsoft Sans Serif"}, {u"Liberation Sans"}, {u"MS Sans Serif"}};

constexpr Named kNamed[] = {{u"Arial Narrow", kArialNarrow},
                            {u"Arial", kArial},
                            {u"Tahoma", kTahoma},
                            {u"Courier New", kCourierNew},
                            {u"MS Sans Serif", kMsSansSerif}};

Face choose(const Named &named)
{
    for (const StandIn &s : named.choices) {
        const QString family = QString::fromUtf16(s.family);
        if (QFontDatabase::hasFamily(family))
            return {{family}, s.stretch};
    }
    // None of them: Windows' own font mapper picks one.
    return {{QString::fromUtf16(named.family)}};
}

} // namespace

Face faceFor(const QString &named)
{
    // Chosen once, on the first window font asked for: the faces a PC has do
    // not change while the program runs.
    static const QHash<QString, Face> chosen = [] {
        QHash<QString, Face> faces;
        for (const Named &n : kNamed)
            faces.insert(QString::fromUtf16(n.family), choose(n));
        return faces;
    }();
    return chosen.value(named, Face{{named}});
}

} // namespace screens
