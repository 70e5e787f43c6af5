/*
 * Brings up the QApplication while a message handler of our own stands in, so that a failed start
 * ends in one readable line. The handler only has the globals here to work with:
 * startWindowProgram fills them before the QApplication constructor runs and empties the held list
 * after it. Icon, desktop name and translation follow once the application exists.
 */
#include "windowprogram.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace app {
namespace {

const ProgramIdentity *starting = nullptr;
QtMessageHandler previousHandler = nullptr;
// The category is copied, as the context's pointer need not outlive the handler call.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldBack;

// While the window system is being reached, its complaints are held back: a
// failure ends in one line of our own, a success passes them on as they were.
void whileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt aborts after a fatal message, so that case must not return from here: it prints its line
    // and exits with 1.
    if (type != QtFatalMsg) {
        heldBack.append({type, QByteArray(context.category), text});
        return;
    }
    // The window system's own complaint, when it made one, says why.
    QByteArray why;
    // The first held warning or worse from a qt.qpa category is quoted; with none, the line goes
    // out without a reason.
    for (const HeldMessage &m : std::as_const(heldBack)) {
        if (m.type != QtDebugMsg && m.type != QtInfoMsg && m.category.startsWith("qt.qpa")) {
            why = " (" + m.text.simplified().toLocal8Bit() + ')';
            break;
        }
    }
    std::fprintf(stderr,
                 "%s: no display to open a window on%s; use ./scripts/run in the source folder, "
                 "ekrantest for the tests, or sanalekran --headless\n",
                 starting->name, why.constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/musteriekrani/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool loadQtTurkish(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    const QString name = QStringLiteral("qtbase_tr");
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        translator->load(name, QStringLiteral(":/musteriekrani/translations")))
        return QCoreApplication::installTranslator(translator);
    // The application is its parent and would otherwise keep the empty translator until the end.
    delete translator;
    return false;
}

std::unique_ptr<QApplication> startWindowProgram(int &argc, char **argv,
                                                 const ProgramIdentity &program)
{
    starting = &program;
    previousHandler = qInstallMessageHandler(whileStarting);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    // The former handler is back by now; with whileStarting still installed, each replayed message
    // would be appended to the list being walked.
    for (const HeldMessage &m : std::as_const(heldBack)) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    heldBack.clear();

    QGuiApplication::setDesktopFileName(QString::fromLatin1(program.desktopFile));
    QApplication::setWindowIcon(programIcon());
    loadQtTurkish(*app);
    return app;
}

} // namespace app
