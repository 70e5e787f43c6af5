#include "settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Saves of the settings file on Windows, run under Wine by
// tests/windows/run-under-wine.py: MUSTERIEKRANI_WINE_LOCKED names a folder
// no file may be made in (immutable on the Linux side, which even root
// obeys), holding "noxilvar.dll", which may be written, and "kilitli.dll",
// which may not.
class TestSaveWin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void inPlace_data();
    void inPlace();
    void fileThatMayNotBeWritten();
    void readOnlyAttribute();

private:
    QString locked_;
};

namespace {

QByteArray contentOf(const QString &path)
{
    const ayarmodul::FileRead r = ayarmodul::readSettingsFile(path);
    return r.state == ayarmodul::FileState::Ok ? r.data : QByteArray("<unreadable>");
}

} // namespace

void TestSaveWin::initTestCase()
{
    locked_ = qEnvironmentVariable("MUSTERIEKRANI_WINE_LOCKED");
    if (locked_.isEmpty() || !QFile::exists(locked_ + QStringLiteral("/noxilvar.dll")))
        QFAIL(qPrintable(QStringLiteral("no locked folder in MUSTERIEKRANI_WINE_LOCKED (\"%1\"): "
                                        "run this under tests/windows/run-under-wine.py")
                             .arg(locked_)));
    // The folder really refuses a new file, or the saves below prove nothing.
    QFile probe(locked_ + QStringLiteral("/probe.tmp"));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "the locked folder takes new files");
}

void TestSaveWin::inPlace_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("longer") << QByteArray("[ayar]\r\nteraziport=12\r\nterazihiz=115200\r\n");
    QTest::newRow("shorter") << QByteArray("[ayar]\r\nteraziport=3\r\n");
    QTest::newRow("same length") << QByteArray("[ayar]\r\nteraziport=4\r\n");
}

// A file that may be written in a folder that may not: rewritten in place.
void TestSaveWin::inPlace()
{
    QFETCH(QByteArray, content);
    const QString file = locked_ + QStringLiteral("/noxilvar.dll");
    QVERIFY(ayarmodul::replaceSettingsFile(file, content));
    QCOMPARE(contentOf(file), content);
    QCOMPARE(QDir(locked_).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"kilitli.dll", "noxilvar.dll"}));
}

void TestSaveWin::fileThatMayNotBeWritten()
{
    const QString file = locked_ + QStringLiteral("/kilitli.dll");
    const QByteArray before = contentOf(file);
    QVERIFY(!ayarmodul::replaceSettingsFile(file, "[ayar]\r\nteraziport=7\r\n"));
    QCOMPARE(contentOf(file), before);
}

// Windows' read-only attribute, in a folder that may be written.
void TestSaveWin::readOnlyAttribute()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("noxilvar.dll"));
    const QByteArray before("[ayar]\r\nteraziport=1\r\n");
    QVERIFY(ayarmodul::replaceSettingsFile(file, before));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser));
    QVERIFY(!ayarmodul::replaceSettingsFile(file, "[ayar]\r\nteraziport=9\r\n"));
    QCOMPARE(contentOf(file), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"noxilvar.dll"});
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
}

QTEST_APPLESS_MAIN(TestSaveWin)
#include "tst_savewin.moc"
