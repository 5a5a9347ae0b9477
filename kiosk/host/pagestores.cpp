#include "pagestores.h"

#include "hostlog.h"
#include "leveldblog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Opens path read-only and syncs it: data and size of a file, the entries of a folder.
bool syncToDisk(const QString &path, bool dataOnly)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = (dataOnly ? fdatasync(fd) : fsync(fd)) == 0;
    close(fd);
    return synced;
}

void mendLog(const QString &path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadWrite))
        return;
    const QByteArray content = log.readAll();
    const qint64 unreadable = LevelDbLog::unreadableTailStart(content);
    if (unreadable < 0)
        return;
    const qint64 blockEnd = (content.size() / LevelDbLog::blockSize + 1) * LevelDbLog::blockSize;
    const QByteArray zeros(blockEnd - content.size(), '\0');
    const bool mended =
        log.write(zeros) == zeros.size() && log.flush() && fdatasync(log.handle()) == 0;
    const qint64 lost = content.size() - unreadable;
    if (mended)
        qCWarning(lcHost).noquote()
            << "The pages' storage was damaged, as by a power cut:" << escapedForLog(path)
            << "ends in" << lost
            << "bytes that cannot be read; the pages keep what was stored before them, and what "
               "they store from now on is kept again";
    else
        qCWarning(lcHost).noquote()
            << "The pages' storage was damaged, as by a power cut:" << escapedForLog(path)
            << "ends in" << lost << "bytes that cannot be read, and it cannot be mended:"
            << escapedForLog(log.errorString()) +
                   QStringLiteral("; what the pages store now may not be "
                                  "read back");
}

// Syncs the stores' files that changed since the last round.
class StoreSyncer : public QObject
{
public:
    explicit StoreSyncer(const QString &cacheDirectory) : m_cacheDirectory(cacheDirectory)
    {
        m_timer.setInterval(PageStoreSync::intervalMs);
        connect(&m_timer, &QTimer::timeout, this, &StoreSyncer::syncChanged);
    }

    void start() { m_timer.start(); }

private:
    using FileState = std::pair<qint64, QDateTime>;

    void syncChanged()
    {
        // Files the engine removed meanwhile are forgotten.
        QHash<QString, FileState> now;
        for (const QString &folder : pageStoreFolders(m_cacheDirectory)) {
            bool newFiles = false;
            for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
                const QString path = file.filePath();
                const FileState state{file.size(), file.lastModified()};
                now.insert(path, state);
                const auto seen = m_seen.constFind(path);
                if (seen != m_seen.cend() && *seen == state)
                    continue;
                newFiles = newFiles || seen == m_seen.cend();
                syncToDisk(path, true);
            }
            if (newFiles)
                syncToDisk(folder, false);
        }
        m_seen = now;
    }

    QString m_cacheDirectory;
    QTimer m_timer{this};
    QHash<QString, FileState> m_seen;
};

} // namespace

QStringList pageStoreFolders(const QString &cacheDirectory)
{
    QStringList folders;
    const QDir cache(cacheDirectory);
    if (cacheDirectory.isEmpty())
        return folders;
    if (cache.exists(QStringLiteral("Local Storage/leveldb")))
        folders.append(cache.filePath(QStringLiteral("Local Storage/leveldb")));
    const QDir indexedDb(cache.filePath(QStringLiteral("IndexedDB")));
    for (const QString &name :
         indexedDb.entryList({QStringLiteral("*.leveldb")}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append(indexedDb.filePath(name));
    return folders;
}

void mendPageStores(const QString &cacheDirectory)
{
    for (const QString &folder : pageStoreFolders(cacheDirectory)) {
        const QDir store(folder);
        for (const QString &log : store.entryList({QStringLiteral("*.log")}, QDir::Files))
            mendLog(store.filePath(log));
    }
}

PageStoreSync::PageStoreSync(const QString &cacheDirectory, QObject *parent) : QObject(parent)
{
    if (cacheDirectory.isEmpty())
        return;
    auto *syncer = new StoreSyncer(cacheDirectory);
    syncer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, syncer, &QObject::deleteLater);
    connect(&m_thread, &QThread::started, syncer, &StoreSyncer::start);
    m_thread.setObjectName(QStringLiteral("page store sync"));
    m_thread.start(QThread::LowPriority);
}

PageStoreSync::~PageStoreSync()
{
    m_thread.quit();
    m_thread.wait();
}
