/*
 * Turns one command line into one action for the customer display and returns its exit status.
 * runCli finds the command in kCommands and hands it the remaining arguments and a Context; the
 * command parses its options, calls the display library and writes results to out and notes to
 * err. Arguments are checked before a line is opened, and wrong usage is thrown as UsageError and
 * caught in runCli alone. Commands for the stored line get a display::RunResult back, told as text
 * or, with --json, as one object built by lineJson, causeJson and printJson. Nothing is kept
 * between calls.
 */
#include "cli.h"

#include "display/commandsets.h"
#include "display/finder.h"
#include "display/layouts.h"
#include "display/linecheck.h"
#include "display/messages.h"
#include "display/portmap.h"
#include "display/portscan.h"
#include "display/rawsend.h"
#include "display/testrun.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

// The exit statuses, also given as exit_status in the JSON output. A command returns kDone or
// kFailed; kUsage comes from runCli alone.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Tells limits and defaults in words that are held as values elsewhere, such as the answer wait
// and the options each command takes, so a change there needs one here.
const char *const kHelpText =
    "Sends the customer-display tests of the window program from a terminal.\n"
    "\n"
    "  list    the eleven tests: name and button caption\n"
    "  sets    the command-set tests (Epson, CD5220, UTC, AEDEX, 8-digit LED),\n"
    "          one a line: SET:TEST and caption\n"
    "  show    the bytes each write of TEST would send, one write a line, in hex\n"
    "  send    one real run of TEST on the stored port and speed\n"
    "  scan    the ports among 1 to 10 that open at SPEED (default: the stored\n"
    "          speed, or 9600 when none is stored)\n"
    "  find    finds the display: for each port among 1 to 10 that opens and each\n"
    "          of 2400, 9600 and 19200 baud, clears it and shows the port and the\n"
    "          speed on it in FORM (cift, epson, cd5220, utc, aedex or led8), then\n"
    "          waits: y and Enter when the display shows them, Enter for the next\n"
    "          try, q to stop; with --pause it goes on by itself after SECONDS\n"
    "  find-table  finds the display's character table: on the stored port and\n"
    "          speed, for each table SET can select (epson) or, on the others,\n"
    "          each table in turn, shows the Turkish letters and the table's name,\n"
    "          then waits as find does\n"
    "  ports   port numbers and the devices behind them; (portlar) marks the\n"
    "          entries of the settings file's \"portlar\" section\n"
    "  check   checks the line of PORT (default: the stored port) at the stored\n"
    "          speed (9600 when none is stored and PORT is given): the device and\n"
    "          its adapter, the modem lines, and a loopback test that sends 4\n"
    "          bytes and waits a second for them to come back\n"
    "  raw     sends BYTES on the stored port and speed in one write: hex pairs\n"
    "          and quoted texts, mixed ('1B 40 \"MERHABA\" 0D'; texts in\n"
    "          Windows-1254), then shows in hex and as text what came back\n"
    "          within --answer MS milliseconds (default 300; at most 4096 bytes)\n"
    "\n"
    "TEST is cift (the double-line test), 1 to 10, or SET:TEST; a command-set\n"
    "test sends --musteriakrani and --toplam as its upper and lower lines. Texts\n"
    "not given are the window's initial texts. Port and speed come from the\n"
    "settings file that the window program writes (below).\n"
    "\n"
    "--table sends a command-set test's texts in the display's character table:\n"
    "pc437, pc850, pc857, pc858, windows-1252 or windows-1254; under the Epson\n"
    "set the test selects that table first (ESC t). A letter the table lacks\n"
    "goes out as its nearest Latin letter (S for Ş), and is said so. Without\n"
    "it, texts go out in Windows-1254, as the window program sends them.\n"
    "\n"
    "--json (ports, scan, check, send, raw) prints one JSON object on standard\n"
    "output instead of the text, with the same facts and \"ok\", \"exit_status\"\n"
    "and, on a failure, a \"cause\" whose \"code\" scripts can test for (see\n"
    "docs/ekrantest.md). Notes and warnings stay on standard error; wrong usage\n"
    "prints no object.\n"
    "\n"
    "Output is UTF-8; in a Windows console it goes through the console's own\n"
    "wide-character interface, so Turkish letters show right in any code page.\n"
    "\n"
    "Exit status: 0 done; 1 the run failed, a scan found no port that opens, a\n"
    "find ended without a yes, the line to check could not be opened, or the\n"
    "output could not be written; 2 wrong usage. A check that ran ends with 0\n"
    "whatever it found.\n";

// The message has no prefix and no line end; runCli adds both and prints the usage lines after it.
struct UsageError {
    QString message;
};

// The arguments after the command, sorted but mostly not checked: speed, pause and answer stay as
// typed until the command that uses them checks them. The table is the exception and is looked up
// while parsing.
struct Options {
    QStringList positional;
    display::SampleTexts texts;
    // An option not given is different from an empty one. "--hiz=" stores an empty text, which
    // scan refuses, while no --hiz at all makes it take the stored speed.
    std::optional<QString> speed;
    std::optional<QString> pause;
    std::optional<codepage::Table> table;
    std::optional<QString> answer;
    bool json = false;
};

const QString kJson = QStringLiteral("json");

// Refuses an unknown name with the list of the known ones, so no caller has to deal with a missing
// table.
codepage::Table tableNamed(const QString &name)
{
    if (const auto table = codepage::tableByName(name))
        return *table;
    QStringList names;
    for (const codepage::TableInfo &t : codepage::tables())
        names << QLatin1StringView(t.name);
    throw UsageError{
        QStringLiteral("unknown table \"%1\" (%2)").arg(name, names.join(QStringLiteral(", ")))};
}

// Takes "--name VALUE" and "--name=VALUE" for the names allowed.
Options parseOptions(const QStringList &args, const QStringList &allowed)
{
    Options o;
    // Counts by index because an option without "=" also takes the argument after it.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // A single dash makes no option: "-5" is positional. A bare "--" gives an empty name and
        // is refused as unknown.
        if (!arg.startsWith(u"--")) {
            o.positional.append(arg);
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        // The first "=" divides, so a value may hold more of them: "--toplam=A=B" gives the name
        // toplam and the value A=B.
        const qsizetype eq = name.indexOf(u'=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        // Checked against the command's own list before a value is looked for, so an option that
        // belongs to another command is refused and not silently ignored.
        if (!allowed.contains(name))
            throw UsageError{QStringLiteral("unknown option --%1").arg(name)};
        // A switch: a value after it is the next argument, not its own.
        if (name == kJson) {
            if (eq >= 0)
                throw UsageError{QStringLiteral("option --json takes no value")};
            o.json = true;
            continue;
        }
        if (eq < 0) {
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("option --%1 needs a value").arg(name)};
            // The next argument is taken as it stands, even when it looks like an option:
            // "--toplam --json" stores the text --json and switches nothing on.
            value = args[++i];
        }
        // An option given twice keeps its last value. A name added to a command's list needs a
        // branch here too, or its value is dropped.
        if (name == u"musteriakrani")
            o.texts.musteriakrani = value;
        else if (name == u"toplam")
            o.texts.toplam = value;
        else if (name == u"toplam2")
            o.texts.toplam2 = value;
        else if (name == u"hiz")
            o.speed = value;
        else if (name == u"pause")
            o.pause = value;
        else if (name == u"table")
            o.table = tableNamed(value);
        else if (name == u"answer")
            o.answer = value;
    }
    return o;
}

// ASCII digits alone, at least one. A sign, a space or a point fails, and no upper limit is
// applied.
bool isNumber(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Throws unless exactly count positional arguments are there. The first one too many is named:
// with a count of 1, "4 6 8" complains about 6. Code after the call may index below count freely.
void expectPositional(const Options &o, qsizetype count)
{
    if (o.positional.size() > count)
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(o.positional[count])};
    if (o.positional.size() < count)
        throw UsageError{QStringLiteral("missing TEST")};
}

// What TEST hands to the serial line, one text per write.
QStringList testWrites(const Options &o)
{
    // Callers rely on this check too: send reads positional[0] again after testWrites has
    // returned.
    expectPositional(o, 1);
    const QString &name = o.positional[0];
    // A negative number means the name is none of the eleven tests; the command sets are tried
    // next.
    if (const int test = display::testByName(name); test >= 0) {
        // Refused, because layoutWrites takes no table and the option would otherwise be lost
        // without a word.
        if (o.table)
            throw UsageError{QStringLiteral("--table is for SET:TEST; the eleven tests go out in "
                                            "Windows-1254 as the window sends them")};
        return display::layoutWrites(test, o.texts);
    }
    // A command-set test is one single write. With a table the whole reference is passed, and
    // without one just the test it points to.
    if (const auto ref = display::setTestByName(name))
        return {o.table ? display::setTestWrite(*ref, o.texts, *o.table)
                        : display::setTestWrite(*ref->test, o.texts)};
    throw UsageError{
        QStringLiteral("unknown test \"%1\" (cift, 1 to 10, or SET:TEST as ekrantest sets lists)")
            .arg(name)};
}

// The letters of the texts that go out as others, each once: in a
// display's table a letter it lacks goes out as its nearest Latin letter.
QList<codepage::StandIn> standInsOfTable(const Options &o)
{
    // Needs o.table to be set, which standInsOf makes sure of. A TEST that is no command-set test
    // gives an empty list; testWrites has refused --table for it before.
    QList<codepage::StandIn> found;
    const auto ref = display::setTestByName(o.positional.value(0));
    if (!ref)
        return found;
    for (const QString &text : display::setTestTexts(*ref->test, o.texts, o.table)) {
        for (const codepage::StandIn &s : codepage::standIns(text, *o.table)) {
            // Compared by the missing letter across all texts, so a letter in both lines is told
            // once, in the order of first use.
            if (std::none_of(found.begin(), found.end(),
                             [&s](const codepage::StandIn &f) { return f.missing == s.missing; }))
                found.append(s);
        }
    }
    return found;
}

// The window program sends a character Windows-1254 lacks as "?"; so does
// this, but it says so.
QList<codepage::StandIn> standInsOf(const Options &o)
{
    if (o.table)
        return standInsOfTable(o);
    QList<codepage::StandIn> found;
    QStringList seen;
    const display::SampleTexts &texts = o.texts;
    for (const QString *text : {&texts.musteriakrani, &texts.toplam, &texts.toplam2}) {
        // Goes by whole code points. A character beyond 16 bits, such as an emoji, is a surrogate
        // pair in a QString and would otherwise be told as two halves.
        for (const char32_t c : text->toUcs4()) {
            const QString ch = QString::fromUcs4(&c, 1);
            // A "?" the user typed encodes to "?" as well and is no replacement, so it is left out
            // before the encoded result is looked at.
            if (c == U'?' || codepage::encode(ch) != "?" || seen.contains(ch))
                continue;
            seen.append(ch);
            found.append({ch, '?'});
        }
    }
    return found;
}

// The table the texts go out in: the one given, else Windows-1254.
const codepage::TableInfo &tableOf(const Options &o)
{
    return codepage::tableInfo(o.table.value_or(codepage::Table::Windows1254));
}

// Returns what it warned about, because send repeats it in its JSON object. The warnings go to err
// and keep standard output free for the result.
QList<codepage::StandIn> warnOutsideCodePage(const Options &o, QTextStream &err)
{
    const QList<codepage::StandIn> found = standInsOf(o);
    const QString caption =
        o.table ? QString(QLatin1StringView(tableOf(o).caption)) : QStringLiteral("Windows-1254");
    for (const codepage::StandIn &s : found)
        err << "ekrantest: " << s.missing << " is not in " << caption << "; it goes out as "
            << s.instead << '\n';
    return found;
}

// A default QJsonValue is null, so an unknown fact keeps its key and a script can tell it from a
// text.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// A cause as the JSON output gives it: a code that never changes, and the
// wordings without the port, which has a field of its own.
QJsonObject causeJson(const QString &code, const QString &text, const QString &turkish)
{
    return {{"code", code}, {"text", text}, {"turkish", turkish}};
}

QJsonObject causeJson(display::Cause cause)
{
    return causeJson(QString::fromLatin1(display::causeCode(cause)), display::englishCause(cause),
                     display::turkishCause(cause));
}

// The code is the same as for a bare Cause; the wordings come from the error itself.
QJsonObject causeJson(const display::SerialError &e)
{
    return causeJson(QString::fromLatin1(display::causeCode(e.cause())), e.english(), e.turkish());
}

// A failed run's cause: its serial step's, or what kept it from the line.
QJsonObject causeJson(const display::RunResult &r)
{
    using display::RunResult;
    // A serial error is the nearer cause and goes first; r.port is looked at only without one.
    if (r.error)
        return causeJson(*r.error);
    // Without a serial error, r.port holds the reason in place of a port number. What is neither
    // of the two named reasons is told as no port stored.
    switch (r.port) {
    case RunResult::kNotAPort:
        return causeJson(QStringLiteral("stored_port_invalid"), r.cause,
                         messages::kKayitliPortGecersizText);
    case RunResult::kFileUnreadable:
        return causeJson(QStringLiteral("settings_unreadable"), r.cause,
                         messages::kAyarOkunamadiText);
    default:
        return causeJson(QStringLiteral("no_port_stored"), r.cause, messages::kKayitliPortYokText);
    }
}

// The line a run used, as far as it got: null for what it never reached.
QJsonObject lineJson(const display::RunResult &r, const QString &device, const QString &speed)
{
    // Zero and negative values of r.port stand for no port and become null.
    return {{"port", r.port > 0 ? QJsonValue(r.port) : QJsonValue()},
            {"device", textOrNull(device)},
            {"speed", textOrNull(speed)}};
}

int pauseFrom(const Options &o)
{
    // 0 stands for no pause: askOperator then waits for a line. That is why a given pause must be
    // at least 1.
    if (!o.pause)
        return 0;
    bool ok = false;
    const int pause = o.pause->toInt(&ok);
    if (!ok || pause < 1 || pause > 3600)
        throw UsageError{
            QStringLiteral("pause \"%1\" is not a number of seconds from 1 to 3600").arg(*o.pause)};
    return pause;
}

enum class Reply { Yes, Next, Stopped };

// The operator's answer to a try: y, Enter (or the pause running out), q.
Reply askOperator(const AskOperator &ask, int pause, QTextStream &err)
{
    const Answer reply = ask(pause);
    if (!reply.unusable.isEmpty()) {
        err << "ekrantest: " << reply.unusable << "; stopped\n";
        return Reply::Stopped;
    }
    // No line has two meanings. With a pause it ran out, and the empty text below counts as Next;
    // without one the input has ended, and going on would send try after try with nobody
    // answering.
    if (!reply.line && pause == 0) {
        err << "ekrantest: the input ended; stopped\n";
        return Reply::Stopped;
    }
    const QString a = reply.line.value_or(QString()).trimmed().toLower();
    if (a == u"q") {
        err << "ekrantest: stopped\n";
        return Reply::Stopped;
    }
    // Only a lone y confirms, in either case and with spaces around it: " Y " is a yes. Other
    // text, "yes" included, counts as Enter.
    return a == u"y" ? Reply::Yes : Reply::Next;
}

int find(const Options &o, const QString &settingsFolder, QTextStream &out, QTextStream &err,
         const AskOperator &ask)
{
    const QString form = o.positional[0];
    if (!display::findForms().contains(form))
        throw UsageError{QStringLiteral("unknown form \"%1\" (%2)")
                             .arg(form, display::findForms().join(QStringLiteral(", ")))};
    const int pause = pauseFrom(o);
    display::MSComm comm(display::portsFrom(settingsFolder));
    display::DisplayFinder finder(form);
    // Ports passed over are told as they happen and flushed, so the operator sees progress between
    // two questions.
    const auto skipped = [&out](int, display::SerialFault, const QString &cause) {
        out << "skipped " << cause << '\n';
        out.flush();
    };
    // finder keeps its place between the calls; next makes one try and gives its port and speed,
    // or nothing when the tries are used up.
    while (const std::optional<display::FindTry> t = finder.next(comm, skipped)) {
        out << "COM" << t->port << " at " << t->speed << " baud: sent. Does the display show COM"
            << t->port << " and " << t->speed << " BAUD? y: yes, Enter: next, q: stop\n";
        // The question must be out before ask waits, or the operator would face a silent terminal.
        out.flush();
        const Reply reply = askOperator(ask, pause, err);
        // Stopping leaves nothing confirmed, so it ends with the same status as a search that ran
        // to its end.
        if (reply == Reply::Stopped)
            return kFailed;
        if (reply == Reply::Yes) {
            // The result is told with the lines for the settings file; the file itself is not
            // written here.
            out << "Found: port " << t->port << " at " << t->speed
                << " baud. Store it with the settings window, or in "
                << ayarmodul::ayaryolu(settingsFolder) << ":\n[ayar]\nteraziport=" << t->port
                << "\nterazihiz=" << t->speed << '\n';
            return kDone;
        }
    }
    err << "ekrantest: every port and speed was tried; none was confirmed\n";
    return kFailed;
}

// Each table in turn on the stored line: the Turkish letters and the table's
// name, under Epson with the table selected first.
int findTable(const Options &o, const QString &settingsFolder, QTextStream &out, QTextStream &err,
              const AskOperator &ask)
{
    const display::CommandSet *set = display::commandSetByName(o.positional[0]);
    // Empty for an unknown set and for a known one without a letters test, so both get the same
    // refusal below.
    const auto letters = set ? display::lettersTest(*set) : std::nullopt;
    if (!letters)
        throw UsageError{
            QStringLiteral("unknown set \"%1\" (epson, cd5220, utc, aedex)").arg(o.positional[0])};
    const int pause = pauseFrom(o);
    display::MSComm comm(display::portsFrom(settingsFolder));
    for (const codepage::Table table : display::tablesToTry(*set)) {
        const QString caption = QLatin1StringView(codepage::tableInfo(table).caption);
        const QString write = display::setTestWrite(*letters, {}, table);
        const display::RunResult r = display::runWrites({write}, comm, settingsFolder);
        // The tables share one port and speed, so a failed run ends the search. find differs:
        // there a port that fails is skipped and the next may work.
        if (!r.done) {
            err << messages::kTestFailedText << '\n' << r.cause << '\n';
            return kFailed;
        }
        out << caption << ": sent. Does the display show " << display::kTurkishLetters
            << " above and TABLO: " << caption << " below? y: yes, Enter: next, q: stop\n";
        out.flush();
        const Reply reply = askOperator(ask, pause, err);
        if (reply == Reply::Stopped)
            return kFailed;
        if (reply == Reply::Yes) {
            // The name printed is the one --table takes, not the caption the display showed.
            const QString name = QLatin1StringView(codepage::tableInfo(table).name);
            out << "Found: " << caption << ". Send with --table " << name
                << "; the command-set window keeps it in " << ayarmodul::ayaryolu(settingsFolder)
                << ":\n[" << display::kSetsSection << "]\n"
                << display::kTableKey << '=' << name << '\n';
            return kDone;
        }
    }
    err << "ekrantest: every table was tried; none was confirmed\n";
    return kFailed;
}

// Shared by show and send, so that show accepts the same text options and gives the bytes send
// would write.
const QStringList kTextOptions = {QStringLiteral("musteriakrani"), QStringLiteral("toplam"),
                                  QStringLiteral("toplam2"), QStringLiteral("table")};

// What every command is handed.
struct Context {
    // References to runCli's arguments, good for the length of that call. A command must not keep
    // them.
    const QString &settingsFolder;
    QTextStream &out;
    QTextStream &err;
    const AskOperator &ask;
};

// The command's one object on standard output, with the facts every object
// carries; "cause" is there as null when nothing failed.
int printJson(const Context &c, const char *command, QJsonObject object, int status)
{
    // insert replaces a value under the same key, so these facts win over what the command put in.
    object.insert(QStringLiteral("command"), QLatin1StringView(command));
    object.insert(QStringLiteral("ok"), status == kDone);
    object.insert(QStringLiteral("exit_status"), status);
    if (!object.contains(QStringLiteral("cause")))
        object.insert(QStringLiteral("cause"), QJsonValue());
    // Compact form puts the object on a single line. The status is handed back so that a command
    // can end with the call.
    c.out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
    return status;
}

// Declared ahead because usageText walks kCommands, and kCommands in turn needs help.
QString usageText();

int help(const QStringList &rest, const Context &c)
{
    // No option is parsed here, so "help --json" is refused as an unexpected argument.
    if (!rest.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(rest[0])};
    c.out << usageText() << '\n'
          << kHelpText << "\nSettings file: " << ayarmodul::ayaryolu(c.settingsFolder) << '\n';
    return kDone;
}

int list(const QStringList &rest, const Context &c)
{
    expectPositional(parseOptions(rest, {}), 0);
    for (const display::TestInfo &t : display::kTests)
        c.out << QString::fromLatin1(t.name).leftJustified(6) << QString::fromUtf8(t.caption)
              << '\n';
    return kDone;
}

int sets(const QStringList &rest, const Context &c)
{
    expectPositional(parseOptions(rest, {}), 0);
    for (const display::CommandSet &set : display::commandSets()) {
        for (const display::SetTest &t : set.tests) {
            // The name has the SET:TEST form that show and send accept.
            const QString name = display::qualifiedName({&set, &t});
            c.out << name.leftJustified(24) << QString::fromUtf8(t.caption) << '\n';
        }
    }
    return kDone;
}

int show(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, kTextOptions);
    // Runs before the warnings, so a wrong TEST is refused without notes about its texts.
    const QStringList writes = testWrites(o);
    warnOutsideCodePage(o, c.err);
    for (const QString &text : writes)
        c.out << display::hexOf(text) << '\n';
    return kDone;
}

int send(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, kTextOptions + QStringList{kJson});
    // The writes are made before the line is touched, so wrong usage never reaches the display.
    const QStringList writes = testWrites(o);
    const QList<codepage::StandIn> standIns = warnOutsideCodePage(o, c.err);
    display::MSComm comm(display::portsFrom(c.settingsFolder));
    // Set inside the callback, which runs only once a port and speed are known. Left empty, it
    // becomes null in the JSON object.
    QString speedUsed;
    const display::RunResult r =
        display::runOnStoredLine(c.settingsFolder, [&](int port, const QString &speed) {
            speedUsed = speed;
            display::sendSession(comm, port, speed, writes);
        });
    if (!r.done)
        c.err << messages::kTestFailedText << '\n' << r.cause << '\n';
    const int status = r.done ? kDone : kFailed;
    if (!o.json)
        return status;
    QJsonObject object = lineJson(r, comm.device(), speedUsed);
    object.insert(QStringLiteral("test"), o.positional[0]);
    object.insert(QStringLiteral("table"), QLatin1StringView(tableOf(o).name));
    QJsonArray hex;
    for (const QString &text : writes)
        hex.append(display::hexOf(text));
    object.insert(QStringLiteral("writes_hex"), hex);
    QJsonArray notes;
    for (const codepage::StandIn &s : standIns)
        notes.append(QJsonObject{{"character", s.missing}, {"sent_as", QString(QChar(s.instead))}});
    object.insert(QStringLiteral("stand_ins"), notes);
    if (!r.done)
        object.insert(QStringLiteral("cause"), causeJson(r));
    return printJson(c, "send", object, status);
}

int scan(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, {QStringLiteral("hiz"), kJson});
    expectPositional(o, 0);
    if (o.speed && !isNumber(*o.speed))
        throw UsageError{
            QStringLiteral("speed \"%1\" is not a number of bits per second").arg(*o.speed)};
    const QString file = ayarmodul::ayaryolu(c.settingsFolder);
    // value_or evaluates its argument in any case, so the settings file is read even with --hiz
    // and the stored speed then dropped.
    QString speed =
        o.speed.value_or(ayarmodul::ayaroku(ayarmodul::kLineSection, ayarmodul::kSpeedKey, file));
    // Told as speed_from in the JSON object: option, settings or, when the next step finds nothing
    // stored, default.
    QString speedFrom = o.speed ? QStringLiteral("option") : QStringLiteral("settings");
    if (!o.speed && speed.isEmpty()) {
        speed = QString::fromLatin1(display::kScanDefaultSpeed);
        speedFrom = QStringLiteral("default");
        c.err << "ekrantest: no speed stored; scanning at " << speed << " baud\n";
    }
    display::MSComm comm(display::portsFrom(c.settingsFolder));
    // A port that is there but would not open is named with its cause, so
    // the user knows what to do about it.
    QJsonArray refused;
    display::ScanWatch watch;
    // scanPorts calls this during the scan. comm.device() is read at once, as the next probe may
    // give comm another device.
    watch.probed = [&](int n, const display::ProbeResult &r) {
        if (!r.refused)
            return;
        c.err << "ekrantest: cannot open " << r.cause << '\n';
        // A refusal without a serial error is told on err alone, since causeJson needs the error.
        if (r.error)
            refused.append(QJsonObject{
                {"number", n}, {"device", comm.device()}, {"cause", causeJson(*r.error)}});
    };
    const QList<int> found = display::scanPorts(comm, speed, watch);
    const QString nothing = QStringLiteral("no port among %1 to %2 opens at speed \"%3\"")
                                .arg(display::kScanFirst)
                                .arg(display::kScanLast)
                                .arg(speed);
    if (found.isEmpty())
        c.err << "ekrantest: " << nothing << '\n';
    // Finding nothing is a failure for the exit status, although the scan itself went through.
    const int status = found.isEmpty() ? kFailed : kDone;
    if (!o.json) {
        for (int n : found)
            c.out << n << ' ' << display::portDevice(n, file) << '\n';
        return status;
    }
    QJsonArray ports;
    for (int n : found)
        ports.append(QJsonObject{{"number", n}, {"device", display::portDevice(n, file)}});
    QJsonObject object{
        {"speed", speed}, {"speed_from", speedFrom}, {"found", ports}, {"refused", refused}};
    if (found.isEmpty())
        object.insert(QStringLiteral("cause"), causeJson(QStringLiteral("nothing_opens"), nothing,
                                                         messages::kHicbirPortText));
    return printJson(c, "scan", object, status);
}

int findCommand(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, {QStringLiteral("pause")});
    expectPositional(o, 1);
    return find(o, c.settingsFolder, c.out, c.err, c.ask);
}

int findTableCommand(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, {QStringLiteral("pause")});
    expectPositional(o, 1);
    return findTable(o, c.settingsFolder, c.out, c.err, c.ask);
}

int ports(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, {kJson});
    expectPositional(o, 0);
    const QList<display::PortEntry> map = display::portMap(ayarmodul::ayaryolu(c.settingsFolder));
    // An empty description and a port that is not refused become null in the object; the text form
    // leaves them out.
    if (o.json) {
        QJsonArray list;
        for (const display::PortEntry &p : map)
            list.append(QJsonObject{
                {"number", p.number},
                {"device", p.device},
                {"description", textOrNull(p.description)},
                {"from_settings", p.explicitEntry},
                {"never_opened", p.refused ? QJsonValue(causeJson(*p.refused)) : QJsonValue()}});
        return printJson(c, "ports", {{"ports", list}}, kDone);
    }
    for (const display::PortEntry &p : map) {
        c.out << p.number << ' ' << p.device;
        if (!p.description.isEmpty())
            c.out << " \u2014 " << p.description;
        if (p.explicitEntry)
            c.out << " (portlar)";
        if (p.refused)
            c.out << " (" << display::englishCause(*p.refused) << "; never opened)";
        c.out << '\n';
    }
    return kDone;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

void printAdapter(const display::platform::AdapterFacts &a, QTextStream &out)
{
    // Only the facts the system named are joined. With none of the four, the line says so, though
    // a by-id or system name can still follow.
    QStringList facts;
    if (!a.maker.isEmpty())
        facts << QStringLiteral("maker ") + a.maker;
    if (!a.model.isEmpty())
        facts << QStringLiteral("model ") + a.model;
    if (!a.serialNumber.isEmpty())
        facts << QStringLiteral("serial number ") + a.serialNumber;
    if (!a.usbId.isEmpty())
        facts << QStringLiteral("USB ") + a.usbId;
    out << "adapter: "
        << (facts.isEmpty() ? QStringLiteral("none named (a built-in port or a pseudo-terminal)")
                            : facts.join(QStringLiteral(", ")))
        << '\n';
    if (!a.byId.isEmpty())
        out << "by-id: " << a.byId << '\n';
    if (!a.systemName.isEmpty())
        out << "system name: " << a.systemName << '\n';
}

void printReport(int port, const display::LineReport &r, QTextStream &out)
{
    out << "COM" << port << ": " << r.device << '\n';
    printAdapter(r.adapter, out);
    out << "modem lines: ";
    if (r.modem)
        out << "DSR " << onOff(r.modem->dsr) << ", CTS " << onOff(r.modem->cts) << ", DCD "
            << onOff(r.modem->dcd) << ", RI " << onOff(r.modem->ri) << '\n';
    else
        out << "not available on this line\n";
    out << "loopback: ";
    // Without a default label, a compiler can warn when Loopback gains a value that has no wording
    // here.
    switch (r.loopback) {
    case display::Loopback::Echoed:
        out << "the line echoes what it sends: TX and RX are bridged\n";
        break;
    case display::Loopback::Nothing:
        out << "nothing came back: no loopback plug, or the device does not echo\n";
        break;
    case display::Loopback::Other:
        out << "other bytes came back: " << display::hexBytes(r.back) << " ("
            << display::escapedText(r.back) << ")\n";
        break;
    }
}

QJsonValue modemJson(const std::optional<display::platform::ModemLines> &m)
{
    // Null keeps a line without modem signals apart from one whose four signals are all off.
    if (!m)
        return {};
    return QJsonObject{{"dsr", m->dsr}, {"cts", m->cts}, {"dcd", m->dcd}, {"ri", m->ri}};
}

// What a check found, into the object that names its line.
void addReport(QJsonObject &object, const display::LineReport &r)
{
    const display::platform::AdapterFacts &a = r.adapter;
    object.insert(QStringLiteral("adapter"),
                  QJsonObject{{"maker", textOrNull(a.maker)},
                              {"model", textOrNull(a.model)},
                              {"serial_number", textOrNull(a.serialNumber)},
                              {"usb_id", textOrNull(a.usbId)},
                              {"by_id", textOrNull(a.byId)},
                              {"system_name", textOrNull(a.systemName)}});
    object.insert(QStringLiteral("modem_lines"), modemJson(r.modem));
    const char *result = r.loopback == display::Loopback::Echoed    ? "echoed"
                         : r.loopback == display::Loopback::Nothing ? "nothing"
                                                                    : "other";
    // The pattern sent stands beside what came back, so a script can compare the two.
    object.insert(QStringLiteral("loopback"),
                  QJsonObject{{"result", QLatin1StringView(result)},
                              {"sent_hex", display::hexBytes(display::kLoopbackPattern)},
                              {"received_hex", display::hexBytes(r.back)},
                              {"received_text", display::escapedText(r.back)}});
}

int check(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, {kJson});
    // PORT may be left out, so the exact count of expectPositional does not fit.
    if (o.positional.size() > 1)
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(o.positional[1])};
    // Left empty, it makes runOnStoredLine take the stored port.
    std::optional<int> port;
    if (!o.positional.isEmpty()) {
        port = display::parsePortText(o.positional[0]);
        if (!port)
            throw UsageError{
                QStringLiteral("port \"%1\" is not a port number").arg(o.positional[0])};
    }
    display::MSComm comm(display::portsFrom(c.settingsFolder));
    // Holds a finding only after checkLine returned, so it is read only when r.done is set.
    display::LineReport report;
    QString speedUsed;
    const display::RunResult r = display::runOnStoredLine(
        c.settingsFolder,
        [&](int n, const QString &speed) {
            speedUsed = speed;
            report = display::checkLine(comm, n, speed);
        },
        port);
    if (!r.done)
        c.err << messages::kTestFailedText << '\n' << r.cause << '\n';
    if (o.json) {
        QJsonObject object = lineJson(r, comm.device(), speedUsed);
        if (r.done)
            addReport(object, report);
        else
            object.insert(QStringLiteral("cause"), causeJson(r));
        return printJson(c, "check", object, r.done ? kDone : kFailed);
    }
    if (!r.done)
        return kFailed;
    printReport(r.port, report, c.out);
    return kDone;
}

QString rawRefusal(const display::RawError &e)
{
    switch (e.kind) {
    case display::RawError::Empty:
        return QStringLiteral("no bytes to send; write hex pairs and quoted texts, "
                              "as 1B 40 \"MERHABA\" 0D");
    case display::RawError::NotHex: return QStringLiteral("\"%1\" is not hex pairs").arg(e.piece);
    case display::RawError::OpenQuote:
        return QStringLiteral("the quote in %1 is not closed").arg(e.piece);
    case display::RawError::NotInCodePage:
        return QStringLiteral("%1 is not in Windows-1254").arg(e.piece);
    }
    // Reached only by a value outside the enumeration; the cases above all return.
    return {};
}

int answerWait(const Options &o)
{
    if (!o.answer)
        return display::kAnswerWaitMs;
    bool ok = false;
    const int ms = o.answer->toInt(&ok);
    // 0 is allowed here, unlike for the pause: it asks for no waiting. 60000 is one minute.
    if (!ok || ms < 0 || ms > 60000)
        throw UsageError{
            QStringLiteral("answer wait \"%1\" is not a number of milliseconds from 0 to 60000")
                .arg(*o.answer)};
    return ms;
}

void printAnswer(const QByteArray &answer, int waitMs, QTextStream &out)
{
    if (answer.isEmpty()) {
        out << "answer: none within " << waitMs << " ms\n";
        return;
    }
    out << "answer: " << display::hexBytes(answer) << '\n'
        << "answer text: " << display::escapedText(answer) << '\n';
    // An answer of exactly kAnswerMax bytes is also told as cut, since its length alone does not
    // show whether more was coming. raw uses the same test for answer_truncated.
    if (answer.size() >= display::kAnswerMax)
        out << "answer cut at " << display::kAnswerMax << " bytes\n";
}

int raw(const QStringList &rest, const Context &c)
{
    const Options o = parseOptions(rest, {QStringLiteral("answer"), kJson});
    const int waitMs = answerWait(o);
    display::RawError error;
    // The arguments are joined with spaces, so it does not matter how the shell split them: raw 1B
    // 40 and raw "1B 40" both parse the text 1B 40.
    const std::optional<QByteArray> bytes = display::parseRawBytes(o.positional.join(u' '), &error);
    if (!bytes)
        throw UsageError{rawRefusal(error)};
    display::MSComm comm(display::portsFrom(c.settingsFolder));
    QByteArray answer;
    QString speedUsed;
    const display::RunResult r =
        display::runOnStoredLine(c.settingsFolder, [&](int port, const QString &speed) {
            speedUsed = speed;
            answer = display::sendRaw(comm, port, speed, *bytes, waitMs);
        });
    if (!r.done)
        c.err << messages::kTestFailedText << '\n' << r.cause << '\n';
    if (o.json) {
        // What was sent and came back only when the run went through.
        const auto ifDone = [&r](const QJsonValue &v) { return r.done ? v : QJsonValue(); };
        QJsonObject object = lineJson(r, comm.device(), speedUsed);
        // The wait is a fact of the request and is given even when the run failed.
        object.insert(QStringLiteral("answer_wait_ms"), waitMs);
        object.insert(QStringLiteral("sent_hex"), ifDone(display::hexBytes(*bytes)));
        object.insert(QStringLiteral("answer_hex"), ifDone(display::hexBytes(answer)));
        object.insert(QStringLiteral("answer_text"), ifDone(display::escapedText(answer)));
        object.insert(QStringLiteral("answer_truncated"),
                      ifDone(answer.size() >= display::kAnswerMax));
        if (!r.done)
            object.insert(QStringLiteral("cause"), causeJson(r));
        return printJson(c, "raw", object, r.done ? kDone : kFailed);
    }
    if (!r.done)
        return kFailed;
    c.out << "sent: " << display::hexBytes(*bytes) << '\n';
    printAnswer(answer, waitMs, c.out);
    return kDone;
}

// A row of the command table. run gets the arguments after the command's name and returns the exit
// status.
struct Command {
    const char16_t *name;
    // How it is called, after "ekrantest "; a further line is printed as it
    // stands. Empty for another name of a command listed already.
    const char *usage;
    int (*run)(const QStringList &rest, const Context &c);
};

// clang-format off
constexpr Command kCommands[] = {
    {u"list", "list", list},
    {u"sets", "sets", sets},
    {u"show", "show TEST [--musteriakrani TEXT] [--toplam TEXT]\n"
              "                           [--toplam2 TEXT] [--table NAME]", show},
    {u"send", "send TEST [--musteriakrani TEXT] [--toplam TEXT]\n"
              "                           [--toplam2 TEXT] [--table NAME] [--json]", send},
    {u"scan", "scan [--hiz SPEED] [--json]", scan},
    {u"find", "find FORM [--pause SECONDS]", findCommand},
    {u"find-table", "find-table SET [--pause SECONDS]", findTableCommand},
    {u"ports", "ports [--json]", ports},
    {u"check", "check [PORT] [--json]", check},
    {u"raw", "raw BYTES... [--answer MS] [--json]", raw},
    {u"--help", "--help", help},
    {u"-h", "", help},
    {u"help", "", help},
};
// clang-format on

QString usageText()
{
    QString text;
    for (const Command &command : kCommands) {
        // The first row gets "usage: ", the later ones seven spaces, so the commands line up. Rows
        // with an empty usage, such as -h, are found by runCli but not listed.
        if (*command.usage != '\0')
            text += (text.isEmpty() ? QStringLiteral("usage: ekrantest ")
                                    : QStringLiteral("       ekrantest ")) +
                    QString::fromLatin1(command.usage) + u'\n';
    }
    return text;
}

} // namespace

int runCli(const QStringList &args, const QString &settingsFolder, QTextStream &out,
           QTextStream &err, const AskOperator &ask)
{
    // Only UsageError is handled; another exception would pass to the caller.
    try {
        if (args.isEmpty())
            throw UsageError{QStringLiteral("missing command")};
        const Context context{settingsFolder, out, err, ask};
        for (const Command &command : kCommands) {
            // Names are compared whole and in their case, so "Send" is unknown. The command sees
            // the arguments without its own name.
            if (args[0] == QStringView(command.name))
                return command.run(args.mid(1), context);
        }
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(args[0])};
    } catch (const UsageError &e) {
        // Goes to err, so a script reading standard output gets nothing for wrong usage.
        err << "ekrantest: " << e.message << '\n' << usageText();
        return kUsage;
    }
}
