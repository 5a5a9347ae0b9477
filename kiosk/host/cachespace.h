#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// Whether the web views' cache directory has room: with the disk full, the web engine keeps
// neither the pages' cache nor what they store, and after some seconds of failed writes it drops
// the pages' stores and keeps them in memory only, until the kiosk restarts. The free space is read
// at start and every pollMs; the directory becoming full is said once as a warning, and room again
// at info. Known to the documents as the singleton CacheSpace in module "Application": the instance
// main() makes for the cache directory.
class CacheSpace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool full READ isFull NOTIFY fullChanged)

public:
    static constexpr int pollMs = 30000;
    // Full below fullBelow bytes free; room again from roomFrom bytes on, so that a disk at the
    // edge is not said full and free by turns.
    static constexpr qint64 fullBelow = 16 * 1024 * 1024;
    static constexpr qint64 roomFrom = 32 * 1024 * 1024;

    // An empty directory is never full.
    explicit CacheSpace(const QString &directory, QObject *parent = nullptr);
    // bytesFree: the bytes that the kiosk's user may still write there, or -1 when unknown.
    CacheSpace(const QString &directory, std::function<qint64()> bytesFree,
               QObject *parent = nullptr);
    ~CacheSpace() override;

    // The instance main() made, or one that watches nothing.
    static CacheSpace *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool isFull() const { return m_full; }
    // Reads the free space now.
    void check();

signals:
    void fullChanged();

private:
    QString m_directory;
    std::function<qint64()> m_bytesFree;
    QTimer m_poll;
    bool m_full = false;
};
