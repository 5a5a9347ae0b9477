#include "cachespace.h"

#include "hostlog.h"

#include <QJSEngine>
#include <QStorageInfo>

namespace
{

CacheSpace *mainInstance = nullptr;

QString mebibytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
}

} // namespace

CacheSpace::CacheSpace(const QString &directory, QObject *parent)
    : CacheSpace(
          directory,
          [directory] {
              const QStorageInfo storage(directory);
              return storage.isValid() ? storage.bytesAvailable() : qint64(-1);
          },
          parent)
{
}

CacheSpace::CacheSpace(const QString &directory, std::function<qint64()> bytesFree, QObject *parent)
    : QObject(parent), m_directory(directory), m_bytesFree(std::move(bytesFree))
{
    if (directory.isEmpty())
        return;
    if (!mainInstance)
        mainInstance = this;
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &CacheSpace::check);
    m_poll.start();
    check();
}

CacheSpace::~CacheSpace()
{
    if (mainInstance == this)
        mainInstance = nullptr;
}

CacheSpace *CacheSpace::create(QQmlEngine *, QJSEngine *)
{
    if (!mainInstance)
        return new CacheSpace(QString());
    QJSEngine::setObjectOwnership(mainInstance, QJSEngine::CppOwnership);
    return mainInstance;
}

void CacheSpace::check()
{
    const qint64 bytesFree = m_bytesFree();
    if (bytesFree < 0)
        return;
    const bool full = m_full ? bytesFree < roomFrom : bytesFree < fullBelow;
    if (full == m_full)
        return;
    m_full = full;
    if (full)
        qCWarning(lcHost).noquote()
            << "The cache directory" << escapedForLog(m_directory) << "is full,"
            << mebibytes(bytesFree)
            << "free: the pages' cache and storage are not being kept, and the web engine keeps "
               "what pages store in memory only until the kiosk restarts";
    else
        qCInfo(lcHost).noquote()
            << "The cache directory" << escapedForLog(m_directory) << "has room again,"
            << mebibytes(bytesFree)
            << "free: the pages' cache is kept again, what they store from the kiosk's next "
               "start";
    emit fullChanged();
}
