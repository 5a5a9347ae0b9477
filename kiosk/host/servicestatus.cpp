#include "servicestatus.h"
#include "hostlog.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

QString statusLine(const QString &text)
{
    const QString cut = text.size() > ServiceStatus::maxLength
                            ? text.left(ServiceStatus::maxLength - 3) + QStringLiteral("...")
                            : text;
    QString line;
    line.reserve(cut.size());
    for (const char32_t character : cut.toUcs4()) {
        if (isControlOrFormat(character))
            line += QLatin1Char(' ');
        else
            line += QStringView(QChar::fromUcs4(character));
    }
    return line;
}

// Sends message as one datagram to the socket; errno tells why when it returns false.
bool sendDatagram(const QByteArray &notifySocket, const QByteArray &message)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool abstract = notifySocket.startsWith('@');
    if ((!abstract && !notifySocket.startsWith('/')) ||
        std::size_t(notifySocket.size()) >= sizeof(address.sun_path)) {
        errno = EAFNOSUPPORT;
        return false;
    }
    std::memcpy(address.sun_path, notifySocket.constData(), notifySocket.size());
    if (abstract)
        address.sun_path[0] = '\0';
    const auto addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + notifySocket.size());

    const int socketFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    const ssize_t sent =
        sendto(socketFd, message.constData(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
               reinterpret_cast<const sockaddr *>(&address), addressLength);
    const int sendError = errno;
    close(socketFd);
    errno = sendError;
    return sent == message.size();
}

} // namespace

ServiceStatus::ServiceStatus(QObject *parent) : ServiceStatus(qgetenv("NOTIFY_SOCKET"), parent) {}

ServiceStatus::ServiceStatus(const QByteArray &notifySocket, QObject *parent)
    : QObject(parent), m_notifySocket(notifySocket)
{
    m_interval.setSingleShot(true);
    m_interval.setInterval(minIntervalMs);
    connect(&m_interval, &QTimer::timeout, this, &ServiceStatus::sendLatest);
}

void ServiceStatus::report(const QString &text)
{
    if (m_notifySocket.isEmpty())
        return;
    m_latest = statusLine(text);
    if (!m_interval.isActive())
        sendLatest();
}

void ServiceStatus::sendLatest()
{
    if (m_latest == m_lastSent)
        return;
    m_interval.start();
    if (sendDatagram(m_notifySocket, "STATUS=" + m_latest.toUtf8())) {
        m_lastSent = m_latest;
    } else if (!m_failureSaid) {
        m_failureSaid = true;
        qCWarning(lcHost,
                  "Cannot tell the service manager the kiosk's status through "
                  "NOTIFY_SOCKET: %s",
                  std::strerror(errno));
    }
}
