#include "settings/codepage.h"

#include <QStringDecoder>
#include <QTest>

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
    QStringDecoder system("windows-1254");
    if (!system.isValid())
        QSKIP("this Qt has no Windows-1254 codec to compare with");
    for (int b = 0x20; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString ours = codepage::decode(one);
        const QString theirs = system.decode(one);
        if (theirs == QStringLiteral("\uFFFD"))
            continue; // unassigned in the code page
        QCOMPARE(ours, theirs);
    }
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
