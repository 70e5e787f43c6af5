// The command line's own rules: names, texts, usage. Needs no serial line,
// so it runs on every platform.
#include "clirunner.h"
#include "settingsfolder.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The tests go through cli(), which takes the arguments and, where a test gives one,
// the folder for the settings file, and hands back exit code, standard output and standard error.
// Three exit codes are kept apart here: 0 for a run that worked, 1 for a run stopped by its
// settings, 2 for wrong usage.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void show_data();
    void show();
    void usageErrors_data();
    void usageErrors();
    void list();
    void warnsOfCharactersOutsideCodePage();
    void jsonWithoutALine_data();
    void jsonWithoutALine();
    void jsonSendNamesWhatGoesOut_data();
    void jsonSendNamesWhatGoesOut();
};

void TestCli::show_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    // show prints one line for each write, so test 10 has three lines here: these three bytes, the
    // digits, then 0D 20.
    const QString qa = H1B + u' ' + H51 + u' ' + H41;
    QTest::newRow("cift") << QStringList{"show", "cift"}
                          << "55 4C 4B 45 52 20 4B 45 4B 20 33 2C 36 35 20 54 4C 2E 20 20\n"
                             "54 4F 50 4C 41 4D 20 3A 20 31 32 2C 39 35 20 54 4C 2E 20 20\n";
    QTest::newRow("4") << QStringList{"show", "4"} << "1B 51 41 31 32 33 2E 39 35 0D\n";
    QTest::newRow("10") << QStringList{"show", "10"}
                        << qa + "\n31 32 33 2E 39 35\n" + H0D + " 20\n";
    // An empty text is not the same as a text left out: the default digits vanish, but their write
    // still has its own, now empty, line.
    QTest::newRow("10 empty toplam2")
        << QStringList{"show", "10", "--toplam2", ""} << qa + "\n\n" + H0D + " 20\n";
    // The value may follow an equals sign as well as a space. The 7 (37) lands in the second of
    // nine places and the other eight stay dashes (2D).
    QTest::newRow("option with equals")
        << QStringList{"show", "2", "--toplam2=7"} << "2D 37 2D 2D 2D 2D 2D 2D 2D\n";
    // Each text fills a 20-byte line: A is 41 and 19 spaces. İ is the single byte DD, its place in
    // Windows-1254.
    QTest::newRow("texts") << QStringList{"show", "cift", "--musteriakrani", "A", "--toplam", "İ"}
                           << "41 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20\n"
                              "DD 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20\n";
    // A command-set test is one write; its lines are --musteriakrani and --toplam.
    QTest::newRow("utc:iki-satir")
        << QStringList{"show", "utc:iki-satir", "--musteriakrani", "A", "--toplam=B"}
        << "1F 10 00 41" + QString(" 20").repeated(19) + " 10 14 42" + QString(" 20").repeated(19) +
               "\n";
    // The lamp number goes out as a digit character, so lamp 2 is 32 and not 02.
    QTest::newRow("led8:lamba-2") << QStringList{"show", "led8:lamba-2"} << "1B 73 32\n";
    // In the display's table: Epson selects it first, after its reset.
    QTest::newRow("--table pc857")
        << QStringList{"show",
                       "epson:iki-satir",
                       "--musteriakrani",
                       "Ş",
                       "--toplam",
                       "ı",
                       "--table",
                       "pc857"}
        << "1B 40 1B 74 0D 1F 24 01 01 9E" + QString(" 20").repeated(19) + " 1F 24 01 02 8D" +
               QString(" 20").repeated(19) + "\n";
}

// Output is compared whole, with the line breaks and the last newline, so a changed space or a
// write split in two fails the row.
void TestCli::show()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    const CliResult r = cli(args);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, out);
    // Standard error must stay empty, which holds only while a row's texts have all their letters
    // in the row's table. A letter outside it would bring a warning, as
    // warnsOfCharactersOutsideCodePage() expects.
    QCOMPARE(r.err, QString());
}

// A message stands here without the "ekrantest: " before it; usageErrors() adds that.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "missing command";
    QTest::newRow("unknown command") << QStringList{"play"} << "unknown command \"play\"";
    QTest::newRow("show without test") << QStringList{"show"} << "missing TEST";
    QTest::newRow("unknown test") << QStringList{"show", "11"}
                                  << "unknown test \"11\" (cift, 1 to 10, or SET:TEST as ekrantest "
                                     "sets lists)";
    // lamba-1 is a test of led8, so a test name counts only together with its own set.
    QTest::newRow("unknown set test")
        << QStringList{"send", "epson:lamba-1"}
        << "unknown test \"epson:lamba-1\" (cift, 1 to 10, or SET:TEST as ekrantest sets lists)";
    QTest::newRow("sets with argument")
        << QStringList{"sets", "epson"} << "unexpected argument \"epson\"";
    QTest::newRow("extra argument") << QStringList{"show", "4", "5"} << "unexpected argument \"5\"";
    QTest::newRow("unknown option")
        << QStringList{"show", "4", "--port", "3"} << "unknown option --port";
    // An option the command does not know is called unknown even when it comes last, and not told
    // that it needs a value.
    QTest::newRow("unknown option last")
        << QStringList{"list", "--verbose"} << "unknown option --verbose";
    QTest::newRow("option without value")
        << QStringList{"send", "4", "--toplam2"} << "option --toplam2 needs a value";
    // --hiz is known to scan, as a later row shows, so options are checked against the command
    // they are given to.
    QTest::newRow("speed option on show")
        << QStringList{"show", "4", "--hiz", "9600"} << "unknown option --hiz";
    QTest::newRow("list with argument")
        << QStringList{"list", "all"} << "unexpected argument \"all\"";
    QTest::newRow("scan with argument") << QStringList{"scan", "1"} << "unexpected argument \"1\"";
    QTest::newRow("unknown table")
        << QStringList{"show", "epson:harfler", "--table", "pc999"}
        << "unknown table \"pc999\" (pc437, pc850, pc857, pc858, windows-1252, windows-1254)";
    // pc857 is a good table name; it is the pairing with test 4 that is refused, before anything
    // is sent.
    QTest::newRow("table for one of the eleven tests")
        << QStringList{"send", "4", "--table=pc857"}
        << "--table is for SET:TEST; the eleven tests go out in Windows-1254 as the window "
           "sends them";
    QTest::newRow("check at no port number")
        << QStringList{"check", "COM3"} << "port \"COM3\" is not a port number";
    // The 3 passes as a port number here, so the complaint is about the second argument.
    QTest::newRow("check of two ports")
        << QStringList{"check", "3", "4"} << "unexpected argument \"4\"";
    QTest::newRow("raw without bytes")
        << QStringList{"raw"}
        << "no bytes to send; write hex pairs and quoted texts, as 1B 40 \"MERHABA\" 0D";
    QTest::newRow("raw with a half pair")
        << QStringList{"raw", "1B", "4"} << "\"4\" is not hex pairs";
    // The message quotes both arguments with a space between them: the arguments are joined before
    // quoted texts are looked for, so an open quote runs on to the end of the line.
    QTest::newRow("raw with an open quote")
        << QStringList{"raw", "\"AB", "0D"} << "the quote in \"AB 0D is not closed";
    // The whole value has to be a number; the leading 1 of "1s" is not taken by itself.
    QTest::newRow("raw answer wait not a number")
        << QStringList{"raw", "0C", "--answer", "1s"}
        << "answer wait \"1s\" is not a number of milliseconds from 0 to 60000";
    QTest::newRow("ports with option")
        << QStringList{"ports", "--toplam2", "x"} << "unknown option --toplam2";
    // --json is a switch, for the commands that report on a line; wrong usage
    // with it prints no object.
    QTest::newRow("json with a value")
        << QStringList{"ports", "--json=yes"} << "option --json takes no value";
    QTest::newRow("json on show") << QStringList{"show", "4", "--json"} << "unknown option --json";
    QTest::newRow("json on find") << QStringList{"find", "epson", "--json"}
                                  << "unknown option --json";
    // Wrong usage is found before any report is begun, so even with --json the answer is plain
    // text on standard error.
    QTest::newRow("json and a wrong speed") << QStringList{"scan", "--json", "--hiz", "x"}
                                            << "speed \"x\" is not a number of bits per second";
    QTest::newRow("json and a wrong port")
        << QStringList{"check", "COM1", "--json"} << "port \"COM1\" is not a port number";
}

// Every row must end with code 2, nothing on standard output, the exact message on the first line
// of standard error and the usage on the second.
void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult r = cli(args);
    QCOMPARE(r.code, 2);
    // This covers the --json rows too: a caller that reads standard output finds it empty, not
    // half an object.
    QCOMPARE(r.out, QString());
    const QStringList lines = r.err.split(u'\n');
    QCOMPARE(lines[0], QStringLiteral("ekrantest: ") + message);
    QVERIFY(lines[1].startsWith(u"usage: ekrantest"));
}

// Checks the two listings, that listed names can be given back to show, and the shape of the help.
void TestCli::list()
{
    const CliResult r = cli({QStringLiteral("list")});
    QCOMPARE(r.code, 0);
    // Without trimmed() the last newline would give split() an empty twelfth entry and the count
    // below would be wrong.
    const QStringList lines = r.out.trimmed().split(u'\n');
    QCOMPARE(lines.size(), 11);
    // Names are padded to six columns: cift takes two spaces after it, 10 takes four. A change to
    // the padding must be made here too.
    QCOMPARE(lines.first(), QStringLiteral("cift  ÇİFT SATIR MÜŞTERİ EKRANI"));
    QCOMPARE(lines.last(), QStringLiteral("10    8 Lİ EKRANI 10"));
    // Every command-set test, one a line, as show and send take it.
    const CliResult sets = cli({QStringLiteral("sets")});
    QCOMPARE(sets.code, 0);
    const QStringList setLines = sets.out.trimmed().split(u'\n');
    QVERIFY(setLines.contains(QStringLiteral("epson:iki-satir         İKİ SATIR")));
    for (const char *name :
         {"epson:temizle", "cd5220:temizle", "cd5220:iki-satir", "utc:temizle", "utc:iki-satir",
          "aedex:temizle", "aedex:iki-satir", "led8:temizle", "led8:lamba-0", "led8:lamba-4"}) {
        // The space after the name in the pattern makes it match a whole name, not the start of a
        // longer one. value(0) gives an empty string when no line matches, and the check below
        // then reports the name.
        const QString line =
            setLines.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1StringView(name))))
                .value(0);
        QVERIFY2(!line.isEmpty(), name);
        // The first word of the listed line goes back into show, so a name that is listed but not
        // accepted fails here.
        QCOMPARE(cli({QStringLiteral("show"), line.section(u' ', 0, 0)}).code, 0);
    }
    // The help ends with the settings file it reads.
    const CliResult help = cli({QStringLiteral("--help")}, QStringLiteral("/opt/tool"));
    QCOMPARE(help.code, 0);
    // The second argument of cli() sets the folder the path is built from. The separators are made
    // native, so that the same check holds on Windows.
    QVERIFY2(help.out.endsWith(QStringLiteral("\nSettings file: ") +
                               QDir::toNativeSeparators(QStringLiteral("/opt/tool/noxilvar.dll")) +
                               u'\n'),
             qPrintable(help.out));
    // Help and usage read in an 80-column terminal (the settings file's path
    // is the machine's own).
    const CliResult usage = cli({});
    // The help ends in a newline, as checked above, so the first line of the usage text is not
    // glued to its last line.
    for (const QString &line : (help.out + usage.err).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Settings file: ")))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }
}

// A letter the table lacks is a warning and not an error: the run ends with 0 and the bytes are
// still printed.
void TestCli::warnsOfCharactersOutsideCodePage()
{
    const CliResult r = cli({QStringLiteral("show"), QStringLiteral("cift"),
                             QStringLiteral("--musteriakrani"), QStringLiteral("ÇAY 2,50₺ ₺"),
                             QStringLiteral("--toplam"), QStringLiteral("TOPLAM? 😀")});
    QCOMPARE(r.code, 0);
    // One warning for each different character, in the order they appear: ₺ stands twice in the
    // text and is told once. The ? typed in TOPLAM? is a real one and brings no warning. The emoji
    // is two UTF-16 units but one character, so it has one line.
    QCOMPARE(r.err, QStringLiteral("ekrantest: ₺ is not in Windows-1254; it goes out as ?\n"
                                   "ekrantest: 😀 is not in Windows-1254; it goes out as ?\n"));
    // And the bytes are still exactly what the window program sends.
    QVERIFY2(r.out.startsWith(QStringLiteral("C7 41 59 20 32 2C 35 30 3F 20 3F")),
             qPrintable(r.out));
    QVERIFY(cli({QStringLiteral("show"), QStringLiteral("4")}).err.isEmpty());

    // In a display's table a missing letter goes out as its nearest Latin one.
    const CliResult inTable =
        cli({QStringLiteral("show"), QStringLiteral("cd5220:iki-satir"), QStringLiteral("--table"),
             QStringLiteral("pc437"), QStringLiteral("--musteriakrani"), QStringLiteral("ŞİŞ ₺Ç"),
             QStringLiteral("--toplam"), QStringLiteral("ı")});
    QCOMPARE(inTable.code, 0);
    // Ş is told once though it stands twice. The warnings run on from the first text into the
    // second, so ı comes last; Ç has a place in PC437 and is not named.
    QCOMPARE(inTable.err, QStringLiteral("ekrantest: Ş is not in PC437; it goes out as S\n"
                                         "ekrantest: İ is not in PC437; it goes out as I\n"
                                         "ekrantest: ₺ is not in PC437; it goes out as ?\n"
                                         "ekrantest: ı is not in PC437; it goes out as i\n"));
    // After 1B 51 41 come S I S, a space, ? for ₺, 80 for Ç, and the first space of the padding.
    QVERIFY2(inTable.out.startsWith(QStringLiteral("1B 51 41 53 49 53 20 3F 80 20")),
             qPrintable(inTable.out));
}

// Stopped before any line is opened, a run still gives one object with its
// cause; the cause's text is the one standard error gives.
void TestCli::jsonWithoutALine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("storedPort"); // empty: no settings file at all
    QTest::addColumn<QString>("code");
    // Three commands that need a line, each with two kinds of missing port, make six rows. The
    // switch stands before or after the other arguments, so its place must not matter.
    for (const QStringList &args :
         {QStringList{"send", "4", "--json"}, QStringList{"check", "--json"},
          QStringList{"raw", "--json", "0C"}}) {
        const QString name = args.join(u' ');
        QTest::addRow("%s, no settings file", qPrintable(name)) << args << ""
                                                                << "no_port_stored";
        // COM1 typed after check is wrong usage and ends with 2; the same text read from the
        // settings file is a failed run and ends with 1.
        QTest::addRow("%s, stored port COM1", qPrintable(name)) << args << "COM1"
                                                                << "stored_port_invalid";
    }
}

void TestCli::jsonWithoutALine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, storedPort);
    QFETCH(QString, code);
    SettingsFolder folder;
    // With an empty storedPort nothing is written, so the folder stays without a settings file.
    if (!storedPort.isEmpty())
        QVERIFY(folder.store(storedPort, QStringLiteral("9600")));
    const CliResult r = cli(args, folder.path());
    QCOMPARE(r.code, 1);
    QString why;
    // jsonResult() gives no object when the output is not as expected and puts the reason in why.
    // args[0] is the command the object has to be for.
    const std::optional<QJsonObject> object = jsonResult(r, args[0], why);
    QVERIFY2(object, qPrintable(why));
    const QJsonObject cause = object->value(u"cause").toObject();
    QCOMPARE(cause.value(u"code").toString(), code);
    // section() counts from 0, so this is the second line of standard error; the first line is not
    // compared.
    QCOMPARE(cause.value(u"text").toString(), r.err.section(u'\n', 1, 1));
    // Only the presence of the Turkish text is checked, so its wording can change freely.
    QVERIFY(!cause.value(u"turkish").toString().isEmpty());
    // isNull() is true for a JSON null but not for a missing key, so port and device must be in
    // the object even when no line was opened.
    QVERIFY(object->value(u"port").isNull());
    QVERIFY(object->value(u"device").isNull());
}

// What a send would put on the line is told whether or not it got there:
// the writes as show gives them, the table, and the letters sent as others.
void TestCli::jsonSendNamesWhatGoesOut_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("standIns"); // each letter, then what goes out
    // ₺ is in both texts but is expected as one pair, as in the warnings of show. Ç is in the
    // table and is not listed.
    QTest::newRow("one of the eleven, a letter outside Windows-1254")
        << QStringList{"cift", "--musteriakrani", "₺ ÇAY", "--toplam", "₺"} << "windows-1254"
        << QStringList{"₺", "?"};
    QTest::newRow("plain texts") << QStringList{"10"} << "windows-1254" << QStringList{};
    QTest::newRow("a command-set test in PC437")
        << QStringList{"cd5220:iki-satir", "--table", "pc437", "--musteriakrani", "ŞİŞ",
                       "--toplam",         "ı"}
        << "pc437" << QStringList{"Ş", "S", "İ", "I", "ı", "i"};
}

// Compares the object of send with the output of show for the same arguments, so the two commands
// cannot drift apart unnoticed.
void TestCli::jsonSendNamesWhatGoesOut()
{
    QFETCH(QStringList, args);
    QFETCH(QString, table);
    QFETCH(QStringList, standIns);
    // A folder with no port stored stops send before it opens a line, so the test needs no device.
    SettingsFolder noPort;
    // The switch goes in front, so args begins with the test's name and can be handed unchanged to
    // show below.
    const CliResult r = cli(QStringList{"send", "--json"} + args, noPort.path());
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, QStringLiteral("send"), why);
    QVERIFY2(object, qPrintable(why));
    QCOMPARE(object->value(u"test").toString(), args[0]);
    QCOMPARE(object->value(u"table").toString(), table);
    const CliResult shown = cli(QStringList{"show"} + args);
    QCOMPARE(shown.code, 0);
    QStringList writes;
    for (const QJsonValue &w : object->value(u"writes_hex").toArray())
        writes.append(w.toString());
    // Joined one write a line, with a last newline, the array has to equal show's output exactly.
    // Test 10 thus needs three entries, in order.
    QCOMPARE(writes.join(u'\n') + u'\n', shown.out);
    QStringList told;
    for (const QJsonValue &s : object->value(u"stand_ins").toArray())
        told << s[u"character"].toString() << s[u"sent_as"].toString();
    QCOMPARE(told, standIns);
}

// Runs with a core application object only, so no display is needed.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
