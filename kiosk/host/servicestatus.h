#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The kiosk's one-line status for the service manager, which `systemctl status` shows: the
// notification "STATUS=<text>", sent as one datagram to the socket that NOTIFY_SOCKET names. It
// goes from the kiosk's main process itself, so no command runs for it and the GUI thread never
// waits. Outside a service (no NOTIFY_SOCKET) nothing is sent. Known to the documents as the
// singleton ServiceStatus in module "Application".
//
// A status is sent at most once every minIntervalMs: one that comes sooner waits, and at the end of
// the interval the latest of those that came is sent, so a burst of changes costs one datagram a
// second and its last state always gets through. A send that fails is tried again at the end of
// the interval.
class ServiceStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The most characters of a status; a longer text is cut.
    static constexpr qsizetype maxLength = 256;
    static constexpr int minIntervalMs = 1000;

    explicit ServiceStatus(QObject *parent = nullptr);
    // notifySocket: a path, or "@" and the name of an abstract socket, as in NOTIFY_SOCKET.
    explicit ServiceStatus(const QByteArray &notifySocket, QObject *parent = nullptr);

    // Makes text the status, sent now or at the end of the interval, unless it is the one last
    // sent. Control and format characters (isControlOrFormat), which could end the
    // notification's line and begin another, or reorder what `systemctl status` shows, become
    // blanks. A status that cannot be sent is said once, as a warning.
    Q_INVOKABLE void report(const QString &text);

private:
    void sendLatest();

    QByteArray m_notifySocket;
    QString m_latest;
    QString m_lastSent;
    // Runs for minIntervalMs after each attempt to send.
    QTimer m_interval{this};
    bool m_failureSaid = false;
};
