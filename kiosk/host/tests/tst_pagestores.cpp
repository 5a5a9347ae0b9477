/*
 * Damages copies of a real LevelDB log in known places and checks where the unreadable tail is
 * found, then what mendPageStores leaves on disk and says about it. The log is read once, before
 * the data functions that cut, flip and extend it. The pure check works on bytes in memory, while
 * the mend runs on a temporary cache directory with the engine's folder names. A mend adds zeros
 * up to the block's end and keeps the records, and a second one must find nothing to do.
 */
#include "leveldblog.h"
#include "logcapture.h"
#include "pagestores.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The check of the web engine's LevelDB logs and the mend at start, on a log that the engine
// wrote for a page's localStorage (data/local-storage.log: six records, at 0, 109, 207, 305, 403
// and 501, ending at 599).
class TestPageStores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unreadableTail_data();
    void unreadableTail();
    void mend_data();
    void mend();
    void storeFolders();

private:
    // Filled by initTestCase and not changed afterwards; the rows work on copies.
    QByteArray m_log;
};

namespace
{

constexpr qint64 lastRecord = 501;

QByteArray flipped(QByteArray bytes, qint64 at)
{
    // One changed bit is enough to make a record's checksum fail.
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// The log with zeros up to the end of its block, as the mend leaves it.
QByteArray toBlockEnd(const QByteArray &log)
{
    // The 599 bytes get blockSize - 599 zeros. A log that already ends at a block's end would get
    // a whole further block.
    return log + QByteArray(LevelDbLog::blockSize - log.size() % LevelDbLog::blockSize, '\0');
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // The folders are made first, as open does not create them. The file is closed on return, so
    // the mend finds the content on disk.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(content) == content.size();
}

} // namespace

void TestPageStores::initTestCase()
{
    QFile fixture(QFINDTESTDATA("data/local-storage.log"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    m_log = fixture.readAll();
    // The rows' offsets hold only for a log of exactly this length.
    QCOMPARE(m_log.size(), 599);
}

void TestPageStores::unreadableTail_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<qint64>("unreadable");

    QTest::newRow("as the engine wrote it") << m_log << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    // These zeros stop short of the block's end, so they count as damage, unlike those of the
    // mended row below. The tail starts right behind the last record, at 599.
    QTest::newRow("a hole of zeros after it") << m_log + QByteArray(4096, '\0') << qint64(599);
    QTest::newRow("last record cut short") << m_log.first(590) << lastRecord;
    // Three bytes are less than LevelDB's record header of seven, so not even the record's length
    // can be read.
    QTest::newRow("last header cut short") << m_log.first(lastRecord + 3) << lastRecord;
    QTest::newRow("a byte of the last record changed") << flipped(m_log, 550) << lastRecord;
    // The tail starts at the first bad record, here 0, although the five behind it are intact.
    QTest::newRow("a byte of the first record changed") << flipped(m_log, 50) << qint64(0);
    QTest::newRow("mended: zeros to the block's end")
        << toBlockEnd(m_log + QByteArray(10, '\0')) << qint64(-1);
    QTest::newRow("written after the mend")
        << toBlockEnd(m_log + QByteArray(10, '\0')) + m_log << qint64(-1);
    // The mended part fills one block and the second copy follows it, so the hole starts at
    // blockSize + 599: offsets count from the start of the log, not of the block.
    QTest::newRow("damaged after the mend") << toBlockEnd(m_log) + m_log + QByteArray(100, '\0')
                                            << LevelDbLog::blockSize + m_log.size();
}

void TestPageStores::unreadableTail()
{
    QFETCH(QByteArray, log);
    QFETCH(qint64, unreadable);
    QCOMPARE(LevelDbLog::unreadableTailStart(log), unreadable);
}

void TestPageStores::mend_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("mended");

    const QByteArray holed = m_log + QByteArray(4096, '\0');
    QTest::newRow("localStorage, intact") << "Local Storage/leveldb" << m_log << m_log;
    QTest::newRow("localStorage, a hole") << "Local Storage/leveldb" << holed << toBlockEnd(holed);
    QTest::newRow("IndexedDB, a hole")
        << "IndexedDB/http_127.0.0.1_8000.indexeddb.leveldb" << holed << toBlockEnd(holed);
    // The same damage outside the stores' folders has to stay as it is, byte for byte.
    QTest::newRow("not a store") << "Cache/Cache_Data" << holed << holed;
}

void TestPageStores::mend()
{
    QFETCH(QString, store);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, mended);

    QTemporaryDir cache;
    const QString path = cache.filePath(store + QStringLiteral("/000003.log"));
    QVERIFY(writeFile(path, log));
    LogCapture capture;
    mendPageStores(cache.path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), mended);
    // Equal contents mean that there was nothing to mend or that the file is none of the mend's
    // business; either way no line may come.
    if (mended == log) {
        QCOMPARE(capture.lines(), QStringList());
    } else {
        QCOMPARE(capture.lines(),
                 QStringList(QStringLiteral("The pages' storage was damaged, as by a power cut: ") +
                             path +
                             QStringLiteral(" ends in 4096 bytes that cannot be read; the pages "
                                            "keep what was stored before them, and what they "
                                            "store from now on is kept again")));
        // The next start must accept the mended log, or the same damage would be said each time.
        capture.clear();
        mendPageStores(cache.path());
        QCOMPARE(capture.lines(), QStringList());
    }
}

void TestPageStores::storeFolders()
{
    QTemporaryDir cache;
    for (const char *folder : {"Local Storage/leveldb", "IndexedDB/a.indexeddb.leveldb",
                               "IndexedDB/a.indexeddb.blob", "Session Storage"})
        QVERIFY(QDir(cache.path()).mkpath(folder));
    // Blob folders and Session Storage are left out. Sorted, because the order of the folders
    // found is not part of what is checked.
    QStringList folders = pageStoreFolders(cache.path());
    folders.sort();
    QCOMPARE(folders, QStringList({cache.filePath("IndexedDB/a.indexeddb.leveldb"),
                                   cache.filePath("Local Storage/leveldb")}));
    QCOMPARE(pageStoreFolders(QString()), QStringList());
}

QTEST_GUILESS_MAIN(TestPageStores)
#include "tst_pagestores.moc"
