// The settings file against what the real world puts at its path: a full
// disk, a FIFO or a device, a huge file, another owner, a folder that may not
// be written.
#include "settings/ayarmodul.h"
#include "settings/profile.h"

#include "asuser.h"
#include "pseudoterminal.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using ayarmodul::ayaroku;
using ayarmodul::ayaryaz;
using ayarmodul::FileState;

namespace {

const QString kAyar = QStringLiteral("ayar");
const QString kPort = QStringLiteral("teraziport");
// Holds a hand-written comment, CRLF line endings and a second key besides the port, so a test
// that compares whole bytes also notices a save that drops or rewrites any of them.
const QByteArray kContent = "; by hand\r\n[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n";

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as a marker that differs from kContent, so a vanished
    // file never passes for an empty or unchanged one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // The file is closed on return, which flushes it, so callers can change its size, owner or
    // mode straight afterwards.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

struct stat statOf(const QString &path)
{
    // The struct starts zeroed and the result of stat is not checked: a dangling link gives mode 0
    // and inode 0. Links are followed, so for a link to a device these are the device's own
    // values.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Everything in the folder but the settings file: a save leaves nothing behind.
QStringList strays(const QString &folder)
{
    // System is needed to list FIFOs, sockets and broken links, and Hidden to catch leftovers
    // whose names start with a dot.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("noxilvar.dll"));
    names.removeAll(QStringLiteral(".fill"));
    return names;
}

gid_t dialout()
{
    const group *g = ::getgrnam("dialout");
    // Without a dialout entry in the group database the number 20 serves as well, because chown
    // takes a numeric id that needs no name.
    return g ? g->gr_gid : 20;
}

QByteArray saved(bool ok)
{
    return ok ? "saved" : "refused";
}

} // namespace

// Each test builds its own folder or disk, so none depends on another having run. Saves that must
// happen under another user go through a child process and come back as "saved" or "refused".
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void fullDisk_data();
    void fullDisk();
    void oddFiles_data();
    void oddFiles();
    void linkToRegularFile();
    void sizeCap();
    void ownerGroupAndModeKept();
    void writableFileInReadOnlyFolder();
    void unwritableFolderAndFileKeepOldContent();
};

void TestSettingsFile::fullDisk_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("byMember"); // saved by a member of the file's group: in place
    QTest::newRow("replace") << true << false;
    QTest::newRow("create") << false << false;
    // byMember counts only together with existing, since it changes the owner and mode of a file
    // that is already there.
    QTest::newRow("in place, by a member of the group") << true << true;
}

// Saves on a disk with no room must be refused without harm to the old content, and must work once
// room is back.
void TestSettingsFile::fullDisk()
{
    QFETCH(bool, existing);
    QFETCH(bool, byMember);
    SmallDisk disk;
    if (!disk.ready())
        QFAIL(qPrintable(disk.reason()));
    const QString file = ayarmodul::ayaryolu(disk.path());
    if (existing) {
        QVERIFY(writeBytes(file, kContent));
        if (byMember) {
            // User 4242 is not the owner, so mode 0660 lets it write through the group alone.
            QVERIFY(::chown(QFile::encodeName(file).constData(), kNobody, dialout()) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0660) == 0);
        }
    }
    // Filling comes after the starting file is written, which itself needs room.
    QVERIFY(disk.fill());
    // A value long enough to need a new block whatever the file held.
    const QString value(8000, u'9');
    const ChildResult r = runAs(byMember ? 4242 : 0, byMember ? 4242 : 0,
                                byMember ? std::vector<gid_t>{dialout()} : std::vector<gid_t>{},
                                [&] { return saved(ayaryaz(kAyar, kPort, value, file)); });
    QVERIFY(r.ran);
    QCOMPARE(r.output, QByteArray("refused"));
    if (existing) {
        // Byte equality rules out a save that empties the file first and only then finds that the
        // new text does not fit.
        QCOMPARE(readBytes(file), kContent);
        QCOMPARE(ayaroku(kAyar, kPort, file), QStringLiteral("3"));
    } else {
        QVERIFY(!QFileInfo::exists(file));
    }
    QCOMPARE(strays(disk.path()), QStringList());

    // With room again the same save goes through.
    disk.release();
    QVERIFY(ayaryaz(kAyar, kPort, value, file));
    // All 8000 characters are saved, but a read hands back no more than the first 254, so the
    // comparison uses the cut value.
    QCOMPARE(ayaroku(kAyar, kPort, file), value.left(254));
}

void TestSettingsFile::oddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("state");
    QTest::newRow("FIFO") << "fifo" << int(FileState::NotRegular);
    QTest::newRow("link to /dev/zero") << "zero" << int(FileState::NotRegular);
    QTest::newRow("link to a terminal") << "tty" << int(FileState::NotRegular);
    QTest::newRow("socket") << "socket" << int(FileState::NotRegular);
    QTest::newRow("folder") << "folder" << int(FileState::Directory);
    QTest::newRow("dangling link") << "dangling" << int(FileState::Missing);
}

// Puts one odd thing at the settings path, then checks that state, read, listing and save all come
// back, that the save is refused, and that the thing itself is still there.
void TestSettingsFile::oddFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, state);
    QTemporaryDir dir;
    const QString file = ayarmodul::ayaryolu(dir.path());
    const QByteArray name = QFile::encodeName(file);
    // Made for every row, though only the "tty" row links to it; the check at the end then holds
    // for all rows.
    PseudoTerminal pty;
    int sock = -1;
    if (kind == u"fifo") {
        QVERIFY(::mkfifo(name.constData(), 0666) == 0);
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    } else if (kind == u"tty") {
        QVERIFY(QFile::link(pty.slavePath(), file));
    } else if (kind == u"socket") {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Strictly less, so that the zero byte left by addr{} still ends the path inside sun_path.
        QVERIFY(std::size_t(name.size()) < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, name.constData(), std::size_t(name.size()));
        // Binding is what creates the socket file. The descriptor stays open until the checks are
        // over.
        QVERIFY(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(file));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere/noxilvar.dll"), file));
    }
    const auto before = statOf(file);

    // None of these may block or read without end: a hang fails the test by
    // its time-out.
    QCOMPARE(int(ayarmodul::profile::state(file)), state);
    QCOMPARE(ayaroku(kAyar, kPort, file), QString());
    QVERIFY(ayarmodul::profile::entries("portlar", file).isEmpty());
    QCOMPARE(ayaryaz(kAyar, kPort, QStringLiteral("5"), file), false);

    const auto after = statOf(file);
    // A save that renamed a new file over the path would show up here as a regular file with
    // another inode. For the dangling link both sides are zero unless a save created the target.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    // Anything written to the terminal through the link would arrive at this end.
    QCOMPARE(pty.rest(), QByteArray());
    if (sock >= 0)
        ::close(sock);
}

void TestSettingsFile::linkToRegularFile()
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/shared.ini");
    const QString file = ayarmodul::ayaryolu(dir.path());
    QVERIFY(writeBytes(target, kContent));
    // The target is relative, so it resolves against the folder of the link and not the working
    // directory.
    QVERIFY(QFile::link(QStringLiteral("shared.ini"), file));
    QCOMPARE(ayaroku(kAyar, kPort, file), QStringLiteral("3"));
    QVERIFY(ayaryaz(kAyar, kPort, QStringLiteral("7"), file));
    // Replacing the path by rename would turn the link into a plain file and leave shared.ini with
    // the old port 3.
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(ayaroku(kAyar, kPort, target), QStringLiteral("7"));
    QCOMPARE(strays(dir.path()), QStringList{QStringLiteral("shared.ini")});
}

void TestSettingsFile::sizeCap()
{
    QTemporaryDir dir;
    const QString file = ayarmodul::ayaryolu(dir.path());
    QVERIFY(writeBytes(file, kContent));
    // A 5 GB file, sparse, so it costs no disk: read up to the bound only.
    constexpr qint64 kSize = 5LL * 1024 * 1024 * 1024;
    // Growing a file with truncate appends zero bytes, so the settings stay at the front, where a
    // bounded read still finds port 3.
    QVERIFY(::truncate(QFile::encodeName(file).constData(), kSize) == 0);
    QCOMPARE(int(ayarmodul::profile::state(file)), int(FileState::TooLarge));
    QCOMPARE(ayaroku(kAyar, kPort, file), QStringLiteral("3"));
    // A save would lose what lies past the bound: refused, the file untouched.
    QVERIFY(!ayaryaz(kAyar, kPort, QStringLiteral("5"), file));
    QCOMPARE(QFileInfo(file).size(), kSize);
    QCOMPARE(ayaroku(kAyar, kPort, file), QStringLiteral("3"));

    // Exactly at the bound is an ordinary file.
    QVERIFY(::truncate(QFile::encodeName(file).constData(), ayarmodul::kMaxSettingsBytes) == 0);
    // The bound is inclusive: a size equal to kMaxSettingsBytes is Ok.
    QCOMPARE(int(ayarmodul::profile::state(file)), int(FileState::Ok));
}

void TestSettingsFile::ownerGroupAndModeKept()
{
    if (::geteuid() != 0)
        QFAIL("giving a file to another owner needs root: run the tests as root");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(::chown(folder.constData(), 0, dialout()) == 0);
    // Group write on the folder lets the member create files there too, so replacing the file is
    // open to it and the owner check below means something.
    QVERIFY(::chmod(folder.constData(), 0775) == 0);
    const QString file = ayarmodul::ayaryolu(dir.path());
    const QByteArray name = QFile::encodeName(file);
    QVERIFY(writeBytes(file, kContent));
    QVERIFY(::chown(name.constData(), kNobody, dialout()) == 0);
    QVERIFY(::chmod(name.constData(), 0660) == 0);

    // Root, then a member of the group who is not the owner.
    QVERIFY(ayaryaz(kAyar, kPort, QStringLiteral("5"), file));
    // An ordinary user cannot give a file away, so a replacement made by 4242 would belong to
    // 4242. Keeping the owner takes a write into the existing file.
    const ChildResult member = runAs(4242, 4242, {dialout()}, [&] {
        return saved(ayaryaz(kAyar, kPort, QStringLiteral("6"), file));
    });
    QVERIFY(member.ran);
    QCOMPARE(member.output, QByteArray("saved"));

    QCOMPARE(ayaroku(kAyar, kPort, file), QStringLiteral("6"));
    const auto st = statOf(file);
    // Checked once for both saves: had root's save changed the owner, the member could not have
    // put it back.
    QCOMPARE(st.st_uid, kNobody);
    QCOMPARE(st.st_gid, dialout());
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0660));
    QCOMPARE(strays(dir.path()), QStringList());
}

void TestSettingsFile::writableFileInReadOnlyFolder()
{
    QTemporaryDir dir;
    const QString file = ayarmodul::ayaryolu(dir.path());
    QVERIFY(writeBytes(file, kContent));
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray name = QFile::encodeName(file);
    // As root, the saver is "nobody", who owns the file and not the folder.
    if (::geteuid() == 0)
        QVERIFY(::chown(name.constData(), kNobody, kNogroup) == 0);
    // Mode 0555 forbids new names in the folder but lets other users reach the file, so only a
    // write in place can succeed.
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    const ChildResult r =
        runAsNobody([&] { return saved(ayaryaz(kAyar, kPort, QStringLiteral("8"), file)); });
    // Restored before the checks, because a failed check leaves the function at once and the
    // temporary folder could then not be emptied.
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    QVERIFY(r.ran);
    QCOMPARE(r.output, QByteArray("saved"));
    QCOMPARE(readBytes(file), QByteArray(kContent).replace("teraziport=3", "teraziport=8"));
    QCOMPARE(strays(dir.path()), QStringList());
}

void TestSettingsFile::unwritableFolderAndFileKeepOldContent()
{
    QTemporaryDir dir;
    const QString file = ayarmodul::ayaryolu(dir.path());
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(writeBytes(file, kContent));
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    // With the file read-only as well, neither replacing it nor writing in place is possible, and
    // the save has to report that.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    ChildResult r =
        runAsNobody([&] { return saved(ayaryaz(kAyar, kPort, QStringLiteral("9"), file)); });
    QVERIFY(r.ran);
    QCOMPARE(r.output, QByteArray("refused"));
    QCOMPARE(readBytes(file), kContent);

    // And where there was no file, none appears.
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    // Removing a file needs write permission on its folder, hence the short return to 0700 around
    // this step.
    QVERIFY(QFile::remove(file));
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    r = runAsNobody([&] { return saved(ayaryaz(kAyar, kPort, QStringLiteral("9"), file)); });
    QVERIFY(::chmod(folder.constData(), 0700) == 0);
    QVERIFY(r.ran);
    QCOMPARE(r.output, QByteArray("refused"));
    QVERIFY(!QFileInfo::exists(file));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
