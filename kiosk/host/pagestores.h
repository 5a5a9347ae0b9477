#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

// What pages keep in the web profile under the cache directory: localStorage and IndexedDB,
// each a LevelDB store of the web engine.

// The store folders that exist now under cacheDirectory.
QStringList pageStoreFolders(const QString &cacheDirectory);

// Run before the web engine opens the stores. A log whose last block a power cut left unreadable
// (see LevelDbLog) is filled with zeros to that block's end, so that what the engine appends
// from now on begins a new block and is read back; what could be read before stays. Each such
// log is said once as a warning.
void mendPageStores(const QString &cacheDirectory);

// Puts what the engine wrote to the stores on disk every few seconds, from a thread of its own:
// the engine never syncs these writes, and the file system would keep them in memory for up to
// half a minute, for a power cut to lose. Only files that changed are synced.
class PageStoreSync : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 2000;

    explicit PageStoreSync(const QString &cacheDirectory, QObject *parent = nullptr);
    ~PageStoreSync() override;

private:
    QThread m_thread;
};
