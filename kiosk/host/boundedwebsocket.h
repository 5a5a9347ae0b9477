#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <QtQml/qqmlregistration.h>

// The director link's WebSocket, known to the documents as BoundedWebSocket: the interface of
// the QML WebSocket element (url, active, status, errorString, sendTextMessage,
// textMessageReceived) on a QWebSocket that refuses incoming frames and messages above
// maxIncomingMessageSize, reading no more of them than their header. Such a message ends the
// connection with the close code 1009 (message too big); that code, from either side, is reported
// as the status Error with the close reason as errorString, before Closing and Closed.
class BoundedWebSocket : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)

public:
    enum Status { Connecting, Open, Closing, Closed, Error };
    Q_ENUM(Status)

    // The largest director frame, and message, the kiosk reads, in bytes.
    static constexpr qint64 maxIncomingMessageSize = 1024 * 1024;

    explicit BoundedWebSocket(QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    Status status() const { return m_status; }
    QString errorString() const { return m_errorString; }

    // Like the QML element: outside the status Open nothing is sent, the status becomes Error
    // and 0 is returned.
    Q_INVOKABLE qint64 sendTextMessage(const QString &message);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void urlChanged();
    void activeChanged(bool active);
    void statusChanged(BoundedWebSocket::Status status);
    void errorStringChanged(const QString &errorString);
    void textMessageReceived(const QString &message);

private:
    void open();
    void close();
    void followSocketState(QAbstractSocket::SocketState state);
    void reportTooMuchData();
    void reportError(const QString &errorString);
    void setStatus(Status status);
    void setErrorString(const QString &errorString);

    QWebSocket m_socket;
    QUrl m_url;
    bool m_active = false;
    bool m_componentComplete = false;
    Status m_status = Closed;
    QString m_errorString;
};
