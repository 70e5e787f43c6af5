#include "settings/codepage.h"

#include <QStringDecoder>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The system's own reading of one byte of Windows-1254: Windows' code page
// tables there (Qt is built without ICU), ICU's elsewhere. U+FFFD where the
// byte is unassigned, or where this system cannot tell.
QString systemDecode(char byte)
{
#ifdef Q_OS_WIN
    wchar_t out[2] = {};
    const int n = MultiByteToWideChar(1254, MB_ERR_INVALID_CHARS, &byte, 1, out, 2);
    return n == 1 ? QString::fromWCharArray(out, 1) : QStringLiteral("\uFFFD");
#else
    QStringDecoder system("windows-1254");
    return system.isValid() ? system.decode(QByteArrayView(&byte, 1)) : QStringLiteral("\uFFFD");
#endif
}

} // namespace

class TestCodepage : public QObject {
    Q_OBJECT
private slots:
    void turkishLetters();
    void everyByteRoundTrips();
    void agreesWithSystemCodec();
    void missingCharactersBecomeQuestionMarks();
};

void TestCodepage::turkishLetters()
{
    QCOMPARE(codepage::encode(u"ÇİFT ŞÜ"), QByteArray::fromHex("C7DD465420DEDC"));
    QCOMPARE(codepage::encode(u"ğışĞ€"), QByteArray::fromHex("F0FDFED080"));
    QCOMPARE(codepage::decode(QByteArray::fromHex("C7DD465420DEDC")), QStringLiteral("ÇİFT ŞÜ"));
}

void TestCodepage::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = codepage::decode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(codepage::encode(text), all);
}

void TestCodepage::agreesWithSystemCodec()
{
    int compared = 0;
    for (int b = 0x20; b < 256; ++b) {
        const QString theirs = systemDecode(char(b));
        if (theirs == QStringLiteral("\uFFFD"))
            continue; // unassigned in the code page
        QCOMPARE(codepage::decode(QByteArray(1, char(b))), theirs);
        ++compared;
    }
    // The code page assigns all but a handful of these bytes.
    QVERIFY2(compared > 200, "the system has no Windows-1254 tables to compare with");
}

void TestCodepage::missingCharactersBecomeQuestionMarks()
{
    QCOMPARE(codepage::encode(u"aΩb"), QByteArray("a?b"));
    // One character outside the basic plane is one byte, not two.
    QCOMPARE(codepage::encode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    // A lone surrogate is no character of the code page either.
    QCOMPARE(codepage::encode(QString(QChar(0xD800))), QByteArray("?"));
}

QTEST_APPLESS_MAIN(TestCodepage)
#include "tst_codepage.moc"
