#!/usr/bin/env python3
"""Runs the Windows test programs and an end-to-end test of ekrantest.exe
under Wine, in a throwaway Wine prefix, with a virtual X server for the
window tests; then, in a second, fresh prefix with no faces added, the
window faces' test and the installer: install, start from the Start-menu
shortcut, upgrade, uninstall.

QtTest under Wine prints nothing to the console, so each test program writes
its results to a JUnit XML file, read back here. The end-to-end test points
Wine's COM3 at one end of a pseudo-terminal and reads what arrives at the
other end.

usage: run-under-wine.py BUILD_DIR
       run-under-wine.py --screenshots OUT_DIR BUILD_DIR
         (pictures of both windows of musteriekrani.exe instead of the tests)
"""
import contextlib
import fcntl
import filecmp
import glob
import os
import re
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
import xml.etree.ElementTree as ET

from peresources import Resources

shots = None
if sys.argv[1] == "--screenshots":
    shots = os.path.abspath(sys.argv[2])
    sys.argv[1:3] = []
build = os.path.abspath(sys.argv[1])
wine = shutil.which("wine64") or "/usr/lib/wine/wine64"
work = tempfile.mkdtemp(prefix="musteriekrani-wine-")
prefix = os.path.join(work, "prefix")
prefixes = []  # every prefix used, each ended at the end
# Liberation Sans 1.x stands in for Microsoft Sans Serif. With FreeType's
# default interpreter its I, İ and ı come out blank at 11 pixels (the windows'
# 8.25 points); with the older interpreter (version 35) they are drawn.
env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
           FREETYPE_PROPERTIES="truetype:interpreter-version=35")
failures = []

# The test programs that build for Windows (tests/CMakeLists.txt): each must
# be there and run at least one test.
EXPECTED_TESTS = ["tst_cli", "tst_codepage", "tst_commandsets", "tst_consolewin", "tst_layouts",
                  "tst_listfiles", "tst_profile", "tst_queuewait", "tst_savewin", "tst_serialwin",
                  "tst_windowtables"]

# The ports tst_serialwin uses: a free line, a held one (its far end stops the
# flow) and one that leads nowhere; above the ten a scan probes.
TEST_PORTS = {"free": 12, "held": 13, "missing": 14, "pulled": 15}
ptys = []
locked = []  # immutable paths, freed at the end
stopping = threading.Event()


def run(args, timeout=600, **kw):
    return subprocess.run(args, env=env, timeout=timeout, capture_output=True, **kw)


def wine_said(proc):
    """The last lines Wine wrote to the standard error, for a failure's line."""
    lines = (proc.stderr or b"").decode(errors="replace").strip().splitlines()
    return " | ".join(lines[-6:]) or "nothing"


def waiting_processes():
    """Every Wine process with the kernel function it waits in."""
    out = subprocess.run(["ps", "-eo", "pid,stat,wchan:28,args"], capture_output=True,
                         text=True).stdout
    return [line for line in out.splitlines()[1:] if ".exe" in line or "wine" in line]


def run_program(args, timeout=120):
    """Runs one of our Windows programs to its end. A run that does not end
    is told with where every Wine process waits; it is tried once more, and
    said, since Wine has been seen to hang a start before any of our code
    ran (see window_program). None when the second try hangs too."""
    what = " ".join([os.path.basename(args[1])] + args[2:])
    for attempt in (1, 2):
        proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = proc.communicate(timeout=timeout)
            return subprocess.CompletedProcess(args, proc.returncode, out, err)
        except subprocess.TimeoutExpired:
            print(f"     {what} did not end in {timeout} s (try {attempt}); Wine's processes:")
            for line in waiting_processes():
                print(f"       {line}")
            proc.kill()
            out, err = proc.communicate()
            print(f"     its output: {out[-400:]!r} {err[-400:]!r}")
            run(["wineserver", "-k"])
            run(["wineserver", "-w"])
    failures.append(f"{what}: did not end in {timeout} s, twice")
    print(f"FAIL {what}: did not end in {timeout} s, twice")
    return None


def use_prefix(path):
    global prefix
    prefix = path
    env["WINEPREFIX"] = path
    prefixes.append(path)


def set_up_prefix(stand_ins=True):
    proc = run([wine, "wineboot", "-i"])
    if proc.returncode != 0:
        print(f"     wineboot ended with {proc.returncode}: {wine_said(proc)}")
    # A crash must end the program, not wait for someone to close a dialog.
    run([wine, "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
         "/t", "REG_DWORD", "/d", "0", "/f"])
    if stand_ins:
        add_windows_faces()
    run(["wineserver", "-w"])


def add_windows_faces():
    # Windows 10 and 11 have Tahoma, Arial, Courier New and Microsoft Sans
    # Serif (what it draws "MS Sans Serif" with), not Arial Narrow (office
    # suites bring it); a fresh prefix has none of them. The faces Linux draws
    # them with stand in: Liberation Sans Narrow for Tahoma (Wine's Tahoma
    # clone leaves a gap after İ and wraps "TEK SATIR SAYI"), the metric twins
    # of Arial and Courier New.
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    for pattern in ("/usr/share/fonts/truetype/liberation/LiberationSans*.ttf",
                    "/usr/share/fonts/truetype/liberation/LiberationMono*.ttf"):
        for src in glob.glob(pattern):
            shutil.copy(src, fonts)
    for face, twin in (("Tahoma", "Liberation Sans Narrow"), ("Arial", "Liberation Sans"),
                       ("Microsoft Sans Serif", "Liberation Sans"),
                       ("Courier New", "Liberation Mono")):
        run([wine, "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", face, "/d", twin,
             "/f"])


def point_port(n, target):
    link = os.path.join(prefix, "dosdevices", f"com{n}")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(target, link)


def open_line():
    """A pseudo-terminal in raw mode: (our end, the port's end, its path)."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    ptys.extend((master, slave))
    return master, slave, os.ttyname(slave)


def set_up_test_ports():
    for role, n in TEST_PORTS.items():
        if role == "missing":
            point_port(n, os.path.join(work, f"no-com{n}"))
            continue
        master, slave, device = open_line()
        point_port(n, device)
        if role == "held":
            termios.tcflow(slave, termios.TCOOFF)
        if role == "pulled":
            threading.Thread(target=pull_on_request, args=(master,), daemon=True).start()
    env["MUSTERIEKRANI_WINE_PORTS"] = " ".join(f"{r}={n}" for r, n in TEST_PORTS.items())
    env["MUSTERIEKRANI_WINE_HANDSHAKE"] = "Z:" + work


def pull_on_request(master):
    """Closes the far end of a port, as a pulled adapter leaves it, when the
    test asks."""
    while not os.path.exists(os.path.join(work, "pull")):
        if stopping.wait(0.05):
            return
    ptys.remove(master)
    os.close(master)
    with open(os.path.join(work, "pulled"), "w"):
        pass


def set_up_locked_folder():
    """A folder no file may be made in, even by root, with a file that may be
    written and one that may not: for tst_savewin."""
    folder = os.path.join(work, "locked")
    os.makedirs(folder)
    for name in ("noxilvar.dll", "kilitli.dll"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"[ayar]\r\nteraziport=1\r\nterazihiz=9600\r\n")
    for path in (os.path.join(folder, "kilitli.dll"), folder):
        subprocess.run(["chattr", "+i", path], check=True)
        locked.append(path)
    env["MUSTERIEKRANI_WINE_LOCKED"] = "Z:" + folder


def start_display():
    """A virtual X server on a display number it takes itself: a number
    chosen here from the lock files could be taken by another user's
    server between the look and the start."""
    read_end, write_end = os.pipe()
    # -noreset: a server that resets when its last client leaves turns away
    # the next program that connects in that moment.
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # It writes the number once it listens; an end of the pipe without one
    # means it did not start.
    number = b""
    while select.select([read_end], [], [], 60)[0]:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
        if number.endswith(b"\n"):
            break
    os.close(read_end)
    if not number.strip().isdigit():
        proc.kill()
        proc.wait()
        sys.exit("no virtual X server")
    env["DISPLAY"] = f":{number.strip().decode()}"
    return proc


def test_programs():
    tests = os.path.join(build, "tests")
    found = sorted(name for name in os.listdir(tests)
                   if os.path.isfile(os.path.join(tests, name, name + ".exe")))
    for name in sorted(set(found) - set(EXPECTED_TESTS)):
        failures.append(f"{name}: built but not in the runner's list")
        print(f"FAIL {name}: built for Windows but not in the runner's list")
    for name in EXPECTED_TESTS:
        test_program(name)


def test_program(name, functions=(), label=None):
    """Runs one test program (only the named test functions, when given) and
    reads its results back."""
    label = label or name
    exe = os.path.join(build, "tests", name, name + ".exe")
    if not os.path.isfile(exe):
        failures.append(f"{label}: not built")
        print(f"FAIL {label}: {exe} is missing")
        return
    result = os.path.join(work, re.sub(r"\W+", "-", label) + ".xml")
    try:
        proc = run([wine, exe, *functions, "-o", result + ",junitxml"], timeout=600)
    except subprocess.TimeoutExpired:
        failures.append(f"{label}: timed out")
        print(f"FAIL {label}: timed out")
        return
    if not os.path.exists(result):
        said = wine_said(proc)
        failures.append(f"{label}: no results (exit {proc.returncode}; {said})")
        print(f"FAIL {label}: no results, exit {proc.returncode}; Wine said: {said}")
        return
    suite = ET.parse(result).getroot()
    cases = suite.findall(".//testcase")
    bad = [c for c in cases if c.find("failure") is not None or c.find("error") is not None]
    skipped = [c for c in cases if c.find("skipped") is not None]
    for c in bad:
        node = c.find("failure") if c.find("failure") is not None else c.find("error")
        msg = (node.get("message") or node.text or "").strip()
        failures.append(f"{label}::{c.get('name')}: {msg}")
        print(f"FAIL {label}::{c.get('name')}: {msg}")
    passed = len(cases) - len(bad) - len(skipped)
    if proc.returncode != 0 and not bad:
        failures.append(f"{label}: exit {proc.returncode}")
    # initTestCase and cleanupTestCase are cases too: a program needs more.
    if passed <= 2:
        failures.append(f"{label}: ran no test")
    # A check that cannot run here is a failure, not a pass.
    for c in skipped:
        node = c.find("skipped")
        failures.append(f"{label}::{c.get('name')}: skipped: {node.get('message') or ''}")
    ok = not bad and not skipped and proc.returncode == 0 and passed > 2
    print(f"{'ok  ' if ok else 'FAIL'} {label}: "
          f"{passed} passed, {len(bad)} failed, {len(skipped)} skipped")


def read_exactly(fd, count, timeout=30):
    data = b""
    deadline = time.monotonic() + timeout
    while len(data) < count:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data += os.read(fd, count - len(data))
    return data


def line_rest(master, slave):
    """What the line carried and was not read yet, and nothing later: a
    marker written on the far side follows every byte sent before it."""
    marker = b"\x1d#END OF WHAT WAS SENT#\x1d"
    os.write(slave, marker)
    data = b""
    while not data.endswith(marker):
        more = read_exactly(master, 1, timeout=30)
        if not more:
            return data + b"<no end marker>"
        data += more
    return data[:-len(marker)]


EXTPROC = 0o200000  # Linux's c_lflag bit: the far end hears of each change
TIOCPKT_IOCTL = 0x40


def time_to_message(args, master, slave, message):
    """Runs a program on the line and gives (its result, its error output,
    seconds from its first change of the line's settings to `message` on its
    error output; None when either never came). The far end hears of the
    change in packet mode."""
    attrs = termios.tcgetattr(slave)
    attrs[3] |= EXTPROC
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    fcntl.ioctl(master, termios.TIOCPKT, struct.pack("i", 1))
    set_up = told = None
    err = b""
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        end = time.monotonic() + 120
        while time.monotonic() < end:
            ready = select.select([master, proc.stderr], [], [], 1)[0]
            now = time.monotonic()
            if master in ready:
                packet = os.read(master, 4096)
                if set_up is None and packet and packet[0] & TIOCPKT_IOCTL:
                    set_up = now
            if proc.stderr in ready:
                chunk = os.read(proc.stderr.fileno(), 4096)
                if not chunk:
                    break
                err += chunk
                if told is None and message.encode() in err:
                    told = now
    finally:
        proc.kill()
        proc.wait()
        proc.stderr.close()
        fcntl.ioctl(master, termios.TIOCPKT, struct.pack("i", 0))
        attrs = termios.tcgetattr(slave)
        attrs[3] &= ~EXTPROC
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
    seconds = round(told - set_up, 2) if told is not None and set_up is not None else None
    return proc, err.decode(errors="replace").strip(), seconds


def com3_at(device):
    """COM3 is the pseudo-terminal; every other port a scan probes leads
    nowhere, since Wine's default COM1 (/dev/ttyS0) can hang an open for
    over a minute."""
    for n in range(1, 11):
        target = device if n == 3 else os.path.join(work, f"no-com{n}")
        link = os.path.join(prefix, "dosdevices", f"com{n}")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(target, link)
        run([wine, "reg", "add", r"HKLM\Software\Wine\Ports", "/v", f"COM{n}", "/d", target,
             "/f"])
    run(["wineserver", "-w"])  # the port list is read when the prefix starts


def end_to_end():
    master, slave = pty.openpty()
    ptys.extend((master, slave))
    tty.setraw(slave)
    com3_at(os.ttyname(slave))
    folder = os.path.join(work, "ekrantest")
    os.makedirs(folder)
    exe = os.path.join(folder, "ekrantest.exe")
    shutil.copy(os.path.join(build, "bin", "ekrantest.exe"), exe)
    with open(os.path.join(folder, "noxilvar.dll"), "wb") as f:
        f.write(b"[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n")

    def check(what, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} ekrantest.exe {what}{': ' + detail if detail and not ok else ''}")
        if not ok:
            failures.append(f"ekrantest.exe {what}: {detail}")

    expected = {
        "4": bytes.fromhex("1B51413132332E39350D"),
        "cift": b"ULKER KEK 3,65 TL.  TOPLAM : 12,95 TL.  ",
        # A command-set test: one write with its commands around the lines.
        "utc:iki-satir": b"\x1f\x10\x00ULKER KEK 3,65 TL.  \x10\x14TOPLAM : 12,95 TL.  ",
        "led8:lamba-3": bytes.fromhex("1B7333"),
    }
    def rest():
        return line_rest(master, slave)

    proc = run_program([wine, exe, "list"])
    if proc is None:
        return
    # To a pipe, as to a file: UTF-8 (a console gets UTF-16, see tst_consolewin).
    check("list through a pipe is UTF-8", proc.returncode == 0 and
          "ÇİFT SATIR MÜŞTERİ EKRANI".encode() in proc.stdout and
          "8 Lİ EKRANI 10".encode() in proc.stdout, repr(proc.stdout[:200]))
    for test, want in expected.items():
        proc = run_program([wine, exe, "send", test])
        got = rest()
        if proc is None:
            continue
        check(f"send {test}", proc.returncode == 0 and got == want,
              f"exit {proc.returncode}, {proc.stderr.decode(errors='replace').strip()}, "
              f"line got {got.hex(' ')}")
    # A held line (its far end stops the flow) is a stall, told about a
    # second after the program set the line up, not a wait without end.
    # Counted from the set-up, Wine's time to start the program, which a
    # busy machine stretches, is left out.
    termios.tcflow(slave, termios.TCOOFF)
    try:
        proc, err, told = time_to_message([wine, exe, "send", "6"], master, slave,
                                          "COM3: the line took no byte for 1 second")
    finally:
        termios.tcflow(slave, termios.TCOON)
    check("send 6 on a held line", proc.returncode == 1 and told is not None and
          0.9 <= told < 5, f"exit {proc.returncode}, told after {told} s, {err!r}")
    print(f"     the stall was told {told} s after the program set the line up")
    rest()  # whatever the held line let through once released
    window_stall(slave)
    rest()
    proc = run_program([wine, exe, "scan"])
    if proc is None:
        return
    out = proc.stdout.decode(errors="replace").replace("\r", "")
    check("scan lists port 3", proc.returncode == 0 and "3 COM3\n" in out,
          f"exit {proc.returncode}, output {out!r}, "
          f"{proc.stderr.decode(errors='replace').strip()!r}")
    sent = rest()
    check("scan sends nothing", sent == b"", sent.hex(" "))


def failure_box_after_click(folder, port):
    """Seconds from a click on "8 Lİ EKRANI 6" in musteriekrani.exe, with the
    port stored, to the failure box; None when no box came."""
    with open(os.path.join(folder, "noxilvar.dll"), "wb") as f:
        f.write(f"[ayar]\r\nteraziport={port}\r\nterazihiz=9600\r\n".encode())
    with window_program([wine, os.path.join(folder, "musteriekrani.exe")]) as main:
        if main is None:
            return None
        return box_after_click(main)


@contextlib.contextmanager
def window_program(command):
    """Starts musteriekrani.exe with the command and gives its main window
    (None when none came); ends every program of the prefix afterwards, since
    a command such as "start" leaves the program running on its own."""
    # Its window comes within seconds; in two of some twenty runs here it had
    # not come (once in two minutes), cause not found. A start without a
    # window is tried again, and said.
    main = None
    app = None
    try:
        for _ in range(3):
            app = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            main = window_of("--class", "musteriekrani.exe", seconds=40)
            if main is not None:
                break
            print("     musteriekrani.exe showed no window within 40 s; started again")
            end_programs(app)
        yield main
    finally:
        end_programs(app)


def end_programs(app):
    if app is not None:
        app.kill()
        app.wait()
    run(["wineserver", "-k"])
    run(["wineserver", "-w"])


def click_test(main, n):
    """Clicks "8 Lİ EKRANI n" (6240, 480 × (n - 1) twips in the frame,
    1215 by 435)."""
    xdotool("mousemove", "--window", main, "456", str(14 + 32 * (n - 1)), "click", "1")


def box_after_click(main):
    # The window takes clicks once it is mapped and focused; there is no
    # window manager to activate it, so the focus is set directly.
    xdotool("windowfocus", "--sync", main)
    # A click that comes before Wine hands the window its input is lost:
    # after 15 s without a box it is given again, and the time counts from
    # that click.
    for _ in range(4):
        # The clock starts before the click leaves: the box is never
        # counted sooner than it came.
        start = time.monotonic()
        click_test(main, 6)
        while time.monotonic() - start < 15:
            if xdotool("search", "--onlyvisible", "--name", "^TEST PROGRAMI$"):
                return time.monotonic() - start
            time.sleep(0.05)
    return None


def window_stall(slave):
    """The window program tells a held line within about two seconds, as the
    command line does. Wine's time to show a box, more on a busy machine, is
    measured on a port that does not exist, where the box comes at once."""
    folder = os.path.join(work, "window")
    os.makedirs(folder)
    shutil.copy(os.path.join(build, "bin", "musteriekrani.exe"), folder)
    missing = failure_box_after_click(folder, 4)
    termios.tcflow(slave, termios.TCOOFF)
    try:
        held = failure_box_after_click(folder, 3)
    finally:
        termios.tcflow(slave, termios.TCOON)
    # The line is told stalled after a second without progress, counted from
    # after the click, so a stall's box never comes sooner on any machine: an
    # earlier box is another failure (the port would not open).
    ok = missing is not None and held is not None and 0.9 <= held < missing + 2.5
    detail = (f"failure box after {held:.1f} s on the held line, {missing:.1f} s on a missing port"
              if held is not None and missing is not None else
              f"no failure box ({held} s held, {missing} s missing)")
    print(f"{'ok  ' if ok else 'FAIL'} musteriekrani.exe 8 Lİ EKRANI 6 on a held line: {detail}")
    if not ok:
        failures.append(f"musteriekrani.exe on a held line: {detail}")


def windows_folder(variable):
    """A folder of the prefix's user as Windows names it (%LOCALAPPDATA%) and
    where it lies here."""
    proc = run([wine, "cmd", "/c", "echo", f"%{variable}%"], timeout=120)
    path = proc.stdout.decode().strip()
    if not path.startswith("C:\\"):
        raise RuntimeError(f"%{variable}% is {path!r} (exit {proc.returncode}; {wine_said(proc)})")
    return path, os.path.join(prefix, "drive_c", *path[3:].split("\\"))


def read_shortcut(path):
    """The target, working folder and icon of a shell link (.lnk): the target
    from its LinkInfo, the others from its Unicode strings."""
    with open(path, "rb") as f:
        d = f.read()
    if d[:4] != b"L\0\0\0":
        raise ValueError(f"{path}: not a shell link")
    flags = struct.unpack_from("<I", d, 0x14)[0]
    at = 0x4C
    if flags & 0x01:  # an ID list: skipped
        at += 2 + struct.unpack_from("<H", d, at)[0]
    link = {}
    if flags & 0x02:  # LinkInfo: a local path, in Unicode when it says so
        size, header = struct.unpack_from("<II", d, at)
        unicode = header >= 0x24 and struct.unpack_from("<I", d, at + 28)[0]
        if unicode:
            start = at + unicode
            end = start
            while d[end:end + 2] != b"\0\0":
                end += 2
            link["target"] = d[start:end].decode("utf-16-le")
        else:
            start = at + struct.unpack_from("<I", d, at + 16)[0]
            link["target"] = d[start:d.index(b"\0", start)].decode("cp1252")
        at += size
    unicode = flags & 0x80
    for bit, key in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"), (0x20, "arguments"),
                     (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", d, at)[0]
            width = 2 if unicode else 1
            text = d[at + 2:at + 2 + width * count]
            link[key] = text.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
            at += 2 + width * count
    return link


def uninstall_entry():
    """The installer's values under HKCU's Uninstall key, None when there is
    no such key: read from what "reg export" writes (UTF-16)."""
    out = os.path.join(work, "uninstall.reg")
    if os.path.exists(out):
        os.remove(out)
    proc = run([wine, "reg", "export", UNINSTALL_KEY, "Z:" + out.replace("/", "\\"), "/y"],
               timeout=120)
    if proc.returncode != 0 or not os.path.exists(out):
        return None
    with open(out, "rb") as f:
        text = f.read().decode("utf-16")
    values = {}
    for line in text.splitlines():
        m = re.match(r'^"([^"]+)"=(?:"(.*)"|dword:([0-9a-f]{8}))$', line)
        if m:
            values[m.group(1)] = (int(m.group(3), 16) if m.group(3) is not None else
                                  m.group(2).replace('\\"', '"').replace("\\\\", "\\"))
    return values


UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\musteriekrani"
SHORTCUT = "Müşteri Ekranı Test Programı.lnk"
INSTALLED = {"musteriekrani.exe", "ekrantest.exe", "OKUBENI.txt", "kaldir.exe"}


def installer():
    """The installer in a fresh prefix: a silent install, its shortcut and
    uninstall entry, the program started from the shortcut sending test 4, an
    upgrade over it, a silent uninstall."""
    setup = os.path.join(build, "musteriekrani-kurulum-x64.exe")
    company, _ = publisher()

    def check(what, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} installer: {what}"
              f"{': ' + detail if detail and not ok else ''}")
        if not ok:
            failures.append(f"installer: {what}: {detail}")
        return ok

    local, local_here = windows_folder("LOCALAPPDATA")
    roaming, roaming_here = windows_folder("APPDATA")
    folder = local + r"\Programs\MusteriEkrani"
    folder_here = os.path.join(local_here, "Programs", "MusteriEkrani")
    menu = roaming + r"\Microsoft\Windows\Start Menu\Programs"
    shortcut_here = os.path.join(roaming_here, "Microsoft", "Windows", "Start Menu", "Programs",
                                 SHORTCUT)
    settings_here = os.path.join(folder_here, "noxilvar.dll")

    def contents():
        return set(os.listdir(folder_here)) if os.path.isdir(folder_here) else set()

    start = time.monotonic()
    proc = run([wine, setup, "/S"], timeout=300)
    check("/S installs", proc.returncode == 0 and contents() == INSTALLED,
          f"exit {proc.returncode}, {sorted(contents())} in {folder_here}")
    print(f"     silent install took {time.monotonic() - start:.1f} s")
    same = [n for n in ("musteriekrani.exe", "ekrantest.exe", "OKUBENI.txt")
            if os.path.isfile(os.path.join(folder_here, n)) and
            filecmp.cmp(os.path.join(build, "zip", n), os.path.join(folder_here, n), shallow=False)]
    check("installs the shipped files", len(same) == 3, f"only {same} as shipped")

    exe = folder + r"\musteriekrani.exe"
    try:
        link = read_shortcut(shortcut_here)
    except (OSError, ValueError) as e:
        link = {"error": str(e)}
    if not check(f"Start-menu entry \"{SHORTCUT}\" starts the installed program in its folder",
                 link.get("target") == exe and link.get("folder") == folder and
                 link.get("icon") == exe,
                 f"{link} in {os.listdir(os.path.dirname(shortcut_here))}"):
        return

    entry = uninstall_entry() or {}
    size_kb = sum(os.path.getsize(os.path.join(folder_here, n)) for n in contents()) // 1024
    uninstaller = f'"{folder}\\kaldir.exe"'
    want = {"DisplayName": "Müşteri Ekranı Test Programı", "DisplayVersion": project_version(),
            "Publisher": company, "DisplayIcon": exe + ",0", "InstallLocation": folder,
            "UninstallString": uninstaller, "QuietUninstallString": uninstaller + " /S"}
    wrong = {k: entry.get(k) for k, v in want.items() if entry.get(k) != v}
    size = entry.get("EstimatedSize")
    if not isinstance(size, int) or abs(size - size_kb) > 4:
        wrong["EstimatedSize"] = f"{size} KB, the files take {size_kb} KB"
    check("uninstall entry in the installed-apps list", not wrong, f"{wrong} of {entry}")

    # The program as the operator starts it: from the Start menu.
    with open(settings_here, "wb") as f:
        f.write(b"[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n")
    with open(settings_here, "rb") as f:
        settings = f.read()
    master, slave, device = open_line()
    com3_at(device)
    want4 = bytes.fromhex("1B51413132332E39350D")
    got = b""
    with window_program([wine, "start", menu + "\\" + SHORTCUT]) as main:
        if main is not None:
            xdotool("windowfocus", "--sync", main)
            # A click that comes before Wine hands the window its input is
            # lost: one that sent nothing in 15 s is given again.
            for _ in range(4):
                click_test(main, 4)
                got = read_exactly(master, len(want4), timeout=15)
                if got:
                    got += read_exactly(master, len(want4) - len(got), timeout=15)
                    break
    got += line_rest(master, slave)
    check("the program started from the shortcut sends test 4 through COM3", got == want4,
          f"line got {got.hex(' ')}" if main else "no window")

    # An upgrade: the same installer over it writes its files anew (a
    # damaged one comes back whole) and leaves the settings as they were.
    with open(os.path.join(folder_here, "OKUBENI.txt"), "wb"):
        pass
    proc = run([wine, setup, "/S"], timeout=300)
    with open(settings_here, "rb") as f:
        kept = f.read()
    check("an upgrade keeps noxilvar.dll and renews the program's files",
          proc.returncode == 0 and kept == settings and contents() == INSTALLED | {"noxilvar.dll"}
          and filecmp.cmp(os.path.join(build, "zip", "OKUBENI.txt"),
                          os.path.join(folder_here, "OKUBENI.txt"), shallow=False),
          f"exit {proc.returncode}, settings {kept[:60]!r}, {sorted(contents())}")

    # The uninstaller copies itself away and returns at once; the copy is
    # done when the prefix has no program left.
    quiet = (uninstall_entry() or {}).get("QuietUninstallString", "")
    m = re.match(r'^"([^"]+)" (.*)$', quiet)
    if not check("quiet uninstall command", m is not None, repr(quiet)):
        return
    proc = run([wine, m.group(1), *m.group(2).split()], timeout=300)
    run(["wineserver", "-w"], timeout=300)
    left = contents()
    with open(settings_here, "rb") if os.path.exists(settings_here) else open(os.devnull, "rb") as f:
        kept = f.read()
    check("silent uninstall leaves only the settings file",
          proc.returncode == 0 and left == {"noxilvar.dll"} and kept == settings and
          not os.path.lexists(shortcut_here) and uninstall_entry() is None,
          f"exit {proc.returncode}, left {sorted(left)}, shortcut "
          f"{'left' if os.path.lexists(shortcut_here) else 'gone'}, entry {uninstall_entry()}")


def default_faces():
    """Every caption fits its control in a prefix that has none of the faces
    the windows name: the program takes faces the prefix has."""
    test_program("tst_windowtables", ["everyCaptionFitsItsControl", "everyFaceIsOneTheSystemHas"],
                 label="tst_windowtables, no faces added")


def project_version():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(musteriekrani VERSION ([0-9.]+)", f.read()).group(1)


def publisher():
    """(the publisher, the copyright year) the Windows build names."""
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "cmake",
                           "WindowsResources.cmake"), encoding="utf-8") as f:
        text = f.read()
    return (re.search(r'set\(MUSTERIEKRANI_PUBLISHER "([^"]+)"\)', text).group(1),
            re.search(r"set\(MUSTERIEKRANI_COPYRIGHT_YEAR ([0-9]+)\)", text).group(1))


TURKISH = 0x041F  # LANG_TURKISH, SUBLANG_TURKISH_TURKEY


def exe_resources():
    """The shipped exes carry the icon, the version and the manifest Windows
    shows and obeys, every entry tagged Turkish as its strings are."""
    version = project_version()
    company, year = publisher()
    numbers = tuple(int(n) for n in version.split(".")) + (0,) * 4
    for exe in ("musteriekrani", "ekrantest"):
        path = os.path.join(build, "zip", exe + ".exe")
        problems = []
        try:
            res = Resources(path)
            groups = res.icon_sizes()
            sizes = {w for w, h in groups.get("IDI_ICON1", []) if w == h}
            missing = [n for n in (16, 20, 24, 32, 40, 48, 64, 256) if n not in sizes]
            if missing:
                problems.append(f"icon IDI_ICON1 lacks {missing} px")
            fixed, strings, tables, translations = res.version_info()
            if fixed != numbers[:4]:
                problems.append(f"file version {fixed}, project {version}")
            want = {"ProductName": "MÜŞTERİ EKRANI TEST PROGRAMI", "ProductVersion": version,
                    "FileVersion": version, "OriginalFilename": exe + ".exe",
                    "CompanyName": company, "LegalCopyright": f"© {year} {company}"}
            for key, value in want.items():
                if strings.get(key) != value:
                    problems.append(f"{key} is {strings.get(key)!r}, not {value!r}")
            if not strings.get("FileDescription"):
                problems.append("no FileDescription")
            # One string table, Turkish in UTF-16 (code page 1200, 04B0), and a
            # Translation that names the same pair.
            if tables != [f"{TURKISH:04X}04B0"]:
                problems.append(f"string tables {tables}")
            if translations != [(TURKISH, 1200)]:
                problems.append(f"translations {[f'{l:04X}/{c}' for l, c in translations]}")
            for kind, names in res.languages.items():
                for name, langs in names.items():
                    if langs != [TURKISH]:
                        problems.append(f"resource {kind}/{name} in languages "
                                        f"{[f'{l:04X}' for l in langs]}")
            manifest = res.manifest()
            if manifest is None:
                problems.append("no manifest")
            else:
                root = ET.fromstring(manifest)
                level = [e.get("level") for e in root.iter()
                         if e.tag.endswith("}requestedExecutionLevel")]
                dpi = [e.text for e in root.iter() if e.tag.endswith("}dpiAwareness")]
                oses = [e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")]
                if level != ["asInvoker"]:
                    problems.append(f"execution level {level}")
                if dpi != ["PerMonitorV2"]:
                    problems.append(f"DPI awareness {dpi}")
                # Windows 10 and 11 share this one.
                if oses != ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]:
                    problems.append(f"supported OS {oses}")
        except (OSError, ValueError, KeyError, ET.ParseError) as e:
            problems.append(str(e))
        print(f"{'ok  ' if not problems else 'FAIL'} {exe}.exe resources"
              f"{': ' + '; '.join(problems) if problems else ''}")
        failures.extend(f"{exe}.exe resources: {p}" for p in problems)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, timeout=60,
                          text=True).stdout.split()


def window_of(*criteria, seconds=120):
    """The first visible window that matches, once there is one; None when
    none came in time. xdotool's own --sync once ended here with nothing
    found, which failed the run on a missing index instead of waiting on."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", *criteria)
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def photograph(window, name):
    subprocess.run(["import", "-window", window, os.path.join(shots, name)], env=env, check=True,
                   timeout=60)
    print(os.path.join(shots, name))


def screenshots():
    folder = os.path.join(work, "app")
    os.makedirs(folder)
    exe = os.path.join(folder, "musteriekrani.exe")
    shutil.copy(os.path.join(build, "bin", "musteriekrani.exe"), exe)
    app = subprocess.Popen([wine, exe], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        main = window_of("--class", "musteriekrani.exe")
        if main is None:
            sys.exit("musteriekrani.exe showed no window")
        os.makedirs(shots, exist_ok=True)
        time.sleep(1)  # let Wine draw the window before it is photographed
        photograph(main, "windows-anamenu.png")
        # The settings button, "MÜŞTERİ EKRAN AYARLARI", at its place in the window.
        xdotool("mousemove", "--window", main, "300", "360", "click", "1")
        for _ in range(100):
            windows = xdotool("search", "--onlyvisible", "--class", "musteriekrani.exe")
            others = [w for w in windows if w != main]
            if others:
                break
            time.sleep(0.1)
        else:
            sys.exit("the settings window did not open")
        time.sleep(1)
        photograph(others[0], "windows-musteriekranayar.png")
    finally:
        app.kill()
        app.wait()


def remove_server_folder(p):
    """Wine keeps a prefix's server socket in a folder of /tmp named after the
    prefix's device and inode; it stays after the server ends."""
    try:
        st = os.stat(p)
    except OSError:
        return
    name = f"server-{st.st_dev:x}-{st.st_ino:x}"
    for folder in glob.glob(f"/tmp/wine-*/{name}") + glob.glob(f"/tmp/.wine-{os.getuid()}/{name}"):
        shutil.rmtree(folder, ignore_errors=True)
        with contextlib.suppress(OSError):
            os.rmdir(os.path.dirname(folder))  # only when nothing else is there


def main():
    use_prefix(prefix)
    set_up_prefix()
    display = start_display()
    try:
        if shots:
            screenshots()
            return 0
        exe_resources()
        set_up_test_ports()
        set_up_locked_folder()
        test_programs()
        end_to_end()
        run(["wineserver", "-k"])
        # A fresh prefix, no faces given: as a PC without office faces, and
        # as a shop's PC the installer first comes to.
        use_prefix(os.path.join(work, "fresh"))
        set_up_prefix(stand_ins=False)
        default_faces()
        installer()
    finally:
        stopping.set()
        for p in prefixes:
            env["WINEPREFIX"] = p
            run(["wineserver", "-k"])
            run(["wineserver", "-w"])
            remove_server_folder(p)
        for fd in ptys:
            os.close(fd)
        for path in locked:
            subprocess.run(["chattr", "-i", path])
        display.terminate()
        display.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s) under Wine")
        return 1
    print("every Windows test passed under Wine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
