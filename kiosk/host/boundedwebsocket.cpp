#include "boundedwebsocket.h"

BoundedWebSocket::BoundedWebSocket(QObject *parent) : QObject(parent)
{
    m_socket.setMaxAllowedIncomingFrameSize(maxIncomingMessageSize);
    m_socket.setMaxAllowedIncomingMessageSize(maxIncomingMessageSize);
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            &BoundedWebSocket::textMessageReceived);
    // Qt 6.5 renamed the error signal.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const auto errorSignal = &QWebSocket::errorOccurred;
#else
    const auto errorSignal = qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);
#endif
    connect(&m_socket, errorSignal, this, [this] { reportError(m_socket.errorString()); });
    connect(&m_socket, &QWebSocket::stateChanged, this, &BoundedWebSocket::followSocketState);
    connect(&m_socket, &QWebSocket::aboutToClose, this, &BoundedWebSocket::reportTooMuchData);
}

void BoundedWebSocket::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    if (m_status == Open)
        m_socket.close();
    m_url = url;
    emit urlChanged();
    open();
}

void BoundedWebSocket::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
    if (!m_componentComplete)
        return;
    if (active)
        open();
    else
        close();
}

qint64 BoundedWebSocket::sendTextMessage(const QString &message)
{
    if (m_status != Open) {
        reportError(tr("Messages can only be sent when the socket is open."));
        return 0;
    }
    return m_socket.sendTextMessage(message);
}

void BoundedWebSocket::componentComplete()
{
    m_componentComplete = true;
    open();
}

void BoundedWebSocket::open()
{
    if (m_componentComplete && m_active && m_url.isValid())
        m_socket.open(m_url);
}

// Only a connection that is up gets a close frame: one that still connects, never connected or
// was lost is aborted, as writing the frame there is refused by Qt with a warning.
void BoundedWebSocket::close()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.close();
    else
        m_socket.abort();
}

void BoundedWebSocket::followSocketState(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::ConnectedState:
        setStatus(Open);
        break;
    case QAbstractSocket::ClosingState:
        setStatus(Closing);
        break;
    case QAbstractSocket::UnconnectedState:
        setStatus(Closed);
        break;
    default:
        setStatus(Connecting);
        break;
    }
}

// QWebSocket sends the close frame and then emits aboutToClose, with this connection's close code
// at hand only then: the code stays as it was when a later connection is lost without a closing
// handshake. aboutToClose comes again when the TCP socket closes, by then in the status Error.
void BoundedWebSocket::reportTooMuchData()
{
    if (m_status == Open && m_socket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        reportError(m_socket.closeReason());
}

void BoundedWebSocket::reportError(const QString &errorString)
{
    setErrorString(errorString);
    setStatus(Error);
}

void BoundedWebSocket::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (status != Error)
        setErrorString(QString());
    emit statusChanged(status);
}

void BoundedWebSocket::setErrorString(const QString &errorString)
{
    if (errorString == m_errorString)
        return;
    m_errorString = errorString;
    emit errorStringChanged(errorString);
}
