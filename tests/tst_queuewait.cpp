#include "display/queuewait.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using display::platform::DrainResult;

// The drain's watch of the bytes still queued for a port, with queues whose
// course the test decides; both systems' drains stand on it.
class TestQueueWait : public QObject {
    Q_OBJECT
private slots:
    void course_data();
    void course();
    void stopFromTheThreadsOwner();
};

namespace {

constexpr int kIdleMs = 1000;

// How many bytes wait after a given time, in milliseconds since the watch began.
using Course = std::function<qint64(qint64 ms)>;

} // namespace

void TestQueueWait::course_data()
{
    QTest::addColumn<Course>("course");
    QTest::addColumn<DrainResult>("result");
    QTest::addColumn<int>("atLeastMs");

    QTest::newRow("empty at once") << Course([](qint64) { return 0; }) << DrainResult::Done << 0;
    // A write the driver took, then a line that sends nothing: flow control
    // held, an adapter that stopped draining.
    QTest::newRow("stops moving") << Course([](qint64) { return 10; }) << DrainResult::TimedOut
                                  << kIdleMs;
    QTest::newRow("moves, then stops")
        << Course([](qint64 ms) { return std::max<qint64>(10 - ms / 100, 4); })
        << DrainResult::TimedOut << 600 + kIdleMs;
    // Slower in all than the idle time, but never still for that long.
    QTest::newRow("slow but moving")
        << Course([](qint64 ms) { return std::max<qint64>(20 - ms / 100, 0); }) << DrainResult::Done
        << 2000;
    QTest::newRow("port gone") << Course([](qint64 ms) { return ms < 200 ? 10 : -1; })
                               << DrainResult::HungUp << 200;
}

void TestQueueWait::course()
{
    QFETCH(Course, course);
    QFETCH(DrainResult, result);
    QFETCH(int, atLeastMs);
    QElapsedTimer clock;
    clock.start();
    const DrainResult got =
        display::platform::waitWhileQueued([&] { return course(clock.elapsed()); }, kIdleMs);
    const qint64 took = clock.elapsed();
    QCOMPARE(got, result);
    QVERIFY2(took >= atLeastMs, qPrintable(QStringLiteral("returned after %1 ms").arg(took)));
    // About a second after the last byte left, not much later: a stall is
    // reported while the operator still waits for it.
    QVERIFY2(took < atLeastMs + 1500, qPrintable(QStringLiteral("returned after %1 ms").arg(took)));
}

// A queue that never moves, watched with no time limit worth the name: the
// thread's owner asks it to stop (a window's DURDUR, a window closing), and
// the watch gives up at once instead of waiting out the line.
void TestQueueWait::stopFromTheThreadsOwner()
{
    QSemaphore watching;
    std::atomic_bool goneAway{false};
    DrainResult got = DrainResult::Done;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        got = display::platform::waitWhileQueued(
            [&]() -> qint64 {
                if (watching.available() == 0)
                    watching.release();
                return goneAway ? -1 : 10;
            },
            10 * 60 * 1000);
    }));
    thread->start();
    watching.acquire();
    thread->requestInterruption();
    const bool ended = thread->wait(60000);
    goneAway = true; // ends a watch that did not listen, so the test can end
    thread->wait();
    QVERIFY2(ended, "the watch went on after its thread was asked to stop");
    QCOMPARE(got, DrainResult::Stopped);
}

QTEST_APPLESS_MAIN(TestQueueWait)
#include "tst_queuewait.moc"
