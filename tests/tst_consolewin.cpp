/*
 * Runs a console program with its standard streams on a fresh console, then reads the character
 * cells back through the same output handle. The check is therefore on the letters the console
 * shows, not on the bytes the program wrote. The child must have exited before the screen is read.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <windows.h>

// ekrantest.exe in a Windows console: the test makes a console of its own,
// runs ekrantest.exe on it and reads the console's screen back.
class TestConsoleWin : public QObject {
    Q_OBJECT
private slots:
    void turkishOnTheScreen();
};

namespace {

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle()
    {
        // Both values can mean no handle: CreateFileW fails with INVALID_HANDLE_VALUE, while a
        // zeroed PROCESS_INFORMATION holds null.
        if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr)
            CloseHandle(h_);
    }
    // A copy would close the same handle twice.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

HANDLE openConsole(const wchar_t *name)
{
    // TRUE makes the handle inheritable; the child could not use it as a standard stream
    // otherwise.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
}

// Every line of the console's screen down to the cursor, blanks at the end cut.
QString screen(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info))
        return QStringLiteral("<no screen buffer: error %1>").arg(GetLastError());
    QString text;
    std::wstring row(std::size_t(info.dwSize.X), L' ');
    // The cursor's row counts too: with the cursor on row 3, rows 0 to 3 give four lines.
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(console, row.data(), DWORD(row.size()), COORD{0, y},
                                         &read))
            return QStringLiteral("<screen unreadable: error %1>").arg(GetLastError());
        const QString line = QString::fromWCharArray(row.data(), qsizetype(read));
        qsizetype end = line.size();
        while (end > 0 && line[end - 1] == u' ')
            --end;
        text += line.left(end) + u'\n';
    }
    return text;
}

} // namespace

void TestConsoleWin::turkishOnTheScreen()
{
    // Two folders up from the test's own: /a/tests/unit gives /a/bin/ekrantest.exe.
    const QString exe = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/../../bin/ekrantest.exe"));
    QVERIFY2(QFile::exists(exe), qPrintable(exe));
    // A process can have only one console, so AllocConsole would fail while an inherited one is
    // attached.
    FreeConsole();
    QVERIFY2(AllocConsole(),
             qPrintable(QStringLiteral("no console: error %1").arg(GetLastError())));
    // A code page in which UTF-8 bytes show as other letters, as in a
    // Turkish cmd.exe (857).
    SetConsoleOutputCP(857);
    // CONOUT$ and CONIN$ name the console attached at this moment, so they are opened after
    // AllocConsole.
    const Handle out(openConsole(L"CONOUT$"));
    const Handle in(openConsole(L"CONIN$"));
    QVERIFY(out.get() != INVALID_HANDLE_VALUE && in.get() != INVALID_HANDLE_VALUE);

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in.get();
    start.hStdOutput = out.get();
    start.hStdError = out.get();
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into its command line, hence a modifiable string; the quotes keep a
    // path with spaces in one piece.
    std::wstring command =
        (QStringLiteral("\"") + QDir::toNativeSeparators(exe) + QStringLiteral("\" list"))
            .toStdWString();
    QVERIFY(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &start, &child));
    const Handle process(child.hProcess);
    const Handle thread(child.hThread);
    QCOMPARE(WaitForSingleObject(process.get(), 120000), DWORD(WAIT_OBJECT_0));
    DWORD code = 1;
    QVERIFY(GetExitCodeProcess(process.get(), &code));
    QCOMPARE(code, DWORD(0));

    const QString shown = screen(out.get());
    // Rows are joined with line breaks, so a text matches only if it stands on one row.
    QVERIFY2(shown.contains(QStringLiteral("8 Lİ EKRANI 1")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("ÇİFT SATIR MÜŞTERİ EKRANI")), qPrintable(shown));
}

QTEST_GUILESS_MAIN(TestConsoleWin)
#include "tst_consolewin.moc"
