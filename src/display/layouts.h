#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The eleven display tests and the message layout of each.
namespace display {

// A fixed-width field: the text followed by `fillers` filler characters, cut
// to `width` characters.
struct Alan {
    char16_t filler;
    int fillers;
    int width;
};

inline constexpr Alan kCiftSatirAlani{u' ', 20, 20};
inline constexpr Alan kTest1Alani{u' ', 9, 9};
inline constexpr Alan kTest2Alani{u'-', 8, 9};
inline constexpr Alan kTest358Alani{u' ', 9, 8};

// The field's content for a text: exactly `width` characters. Characters are
// counted as code points, as each goes out as one byte.
QString alandoldur(const QString &text, const Alan &alan);

// The texts a test reads from the main screen.
struct SampleTexts {
    QString musteriakrani = QStringLiteral("ULKER KEK 3,65 TL.");
    QString toplam = QStringLiteral("TOPLAM : 12,95 TL.");
    QString toplam2 = QStringLiteral("123.95");
};

// Test 0 is the double-line test; 1 to 10 are the tests of the 8-character display.
inline constexpr int kTestCount = 11;

struct TestInfo {
    const char *name;    // "cift", "1" ... "10"
    const char *caption; // its button's caption
};

extern const std::array<TestInfo, kTestCount> kTests;

// The index of a test by its name, or -1.
int testByName(QStringView name);

// The texts a test hands to the serial line, one per write, in order.
QStringList layoutWrites(int test, const SampleTexts &texts);

// A write's bytes in hex, as the tools show them: "1B 51 41".
QString hexOf(const QString &write);

} // namespace display
