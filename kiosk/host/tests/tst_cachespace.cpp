/*
 * Feeds CacheSpace a scripted run of free-space readings in place of a real disk's and compares
 * the log lines, the final state and the number of fullChanged signals with what the row expects.
 * The constructor can take part in the run: a line it writes is captured, but its change comes
 * before the signal spy exists. After that each check asks for a further reading until the row's
 * list is used up.
 */
#include "cachespace.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

// The cache directory's free space as the kiosk says it: a run of readings, the first at start,
// and the lines and state they give.
class TestCacheSpace : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
};

namespace
{

constexpr qint64 mib = 1024 * 1024;
const QString full =
    QStringLiteral("The cache directory /var/cache/vexo-kiosk/web is full, %1 MiB "
                   "free: the pages' cache and storage are not being kept, and the web "
                   "engine keeps what pages store in memory only until the "
                   "kiosk restarts");
const QString room = QStringLiteral("The cache directory /var/cache/vexo-kiosk/web has room "
                                    "again, %1 MiB free: the pages' cache is kept again, what "
                                    "they store from the kiosk's next start");

} // namespace

void TestCacheSpace::readings_data()
{
    QTest::addColumn<QList<qint64>>("bytesFree");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("isFull");

    QTest::newRow("room all along")
        << QList<qint64>{1024 * mib, 20 * mib, 17 * mib} << QStringList() << false;
    QTest::newRow("fills up, said once")
        << QList<qint64>{1024 * mib, 10 * mib, 0, 0, 5 * mib} << QStringList{full.arg(10)} << true;
    // 20 and 31 MiB do not end the full state, although 17 MiB does not start it in the first row.
    // The two limits lie apart, so free space that hovers near one of them does not give line
    // after line.
    QTest::newRow("full at start, room again")
        << QList<qint64>{0, 20 * mib, 31 * mib, 200 * mib, 300 * mib}
        << QStringList{full.arg(0), room.arg(200)} << false;
    QTest::newRow("full, free, full again")
        << QList<qint64>{1024 * mib, 0, 1024 * mib, 1 * mib}
        << QStringList{full.arg(0), room.arg(1024), full.arg(1)} << true;
    // A reading of -1 is not taken as less than the limit or as room: the state stays as the
    // reading before left it.
    QTest::newRow("unknown free space changes nothing")
        << QList<qint64>{0, -1, -1} << QStringList{full.arg(0)} << true;
}

void TestCacheSpace::readings()
{
    QFETCH(QList<qint64>, bytesFree);
    QFETCH(QStringList, lines);
    QFETCH(bool, isFull);

    // Made before the CacheSpace, whose constructor may already write a line.
    LogCapture log;
    qsizetype next = 0;
    // Each call hands out the next reading; beyond the end the last one is repeated, so the index
    // stays in range.
    CacheSpace space(QStringLiteral("/var/cache/vexo-kiosk/web"),
                     [&] { return bytesFree.at(qMin(next++, bytesFree.size() - 1)); });
    QSignalSpy changes(&space, &CacheSpace::fullChanged);
    while (next < bytesFree.size())
        space.check();
    QCOMPARE(log.lines(), lines);
    QCOMPARE(space.isFull(), isFull);
    // One change for each line but one said at start, before the spy.
    QCOMPARE(changes.size(), lines.size() - (bytesFree.first() < CacheSpace::fullBelow ? 1 : 0));
}

QTEST_GUILESS_MAIN(TestCacheSpace)
#include "tst_cachespace.moc"
