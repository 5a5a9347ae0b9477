#include "boundedwebsocket.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocketServer>

// What the director link relies on besides the size limits, which its own tests cover: sending
// outside the status Open is refused the way the QML WebSocket element refuses it; made inactive,
// a connection that is up is closed with a close frame, and one that is not ends without a word.
class TestBoundedWebSocket : public QObject
{
    Q_OBJECT

private slots:
    void sendingBeforeAnyConnection();
    void sendingAfterTheConnectionClosed();
    void inactiveClosesAnOpenConnection();
    void inactiveAfterAFailedConnectionSaysNothing();

private:
    static void activate(BoundedWebSocket &socket, const QUrl &url);
    static void verifySendRefused(BoundedWebSocket &socket);
};

// Active on the address, as the document makes the link.
void TestBoundedWebSocket::activate(BoundedWebSocket &socket, const QUrl &url)
{
    socket.setUrl(url);
    socket.setActive(true);
    socket.componentComplete();
}

void TestBoundedWebSocket::verifySendRefused(BoundedWebSocket &socket)
{
    QSignalSpy statuses(&socket, &BoundedWebSocket::statusChanged);
    QCOMPARE(socket.sendTextMessage(QStringLiteral("2")), 0);
    QCOMPARE(socket.status(), BoundedWebSocket::Error);
    QVERIFY(!socket.errorString().isEmpty());
    QCOMPARE(statuses.size(), 1);
}

void TestBoundedWebSocket::sendingBeforeAnyConnection()
{
    BoundedWebSocket socket;
    socket.componentComplete();
    QCOMPARE(socket.status(), BoundedWebSocket::Closed);
    verifySendRefused(socket);
}

void TestBoundedWebSocket::sendingAfterTheConnectionClosed()
{
    QWebSocketServer server(QStringLiteral("director"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    BoundedWebSocket socket;
    activate(socket, server.serverUrl());
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Open);
    QVERIFY(server.hasPendingConnections());
    QWebSocket *director = server.nextPendingConnection();
    director->close();
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Closed);
    QVERIFY(socket.errorString().isEmpty());
    verifySendRefused(socket);
    delete director;
}

void TestBoundedWebSocket::inactiveClosesAnOpenConnection()
{
    QWebSocketServer server(QStringLiteral("director"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    BoundedWebSocket socket;
    activate(socket, server.serverUrl());
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Open);
    QWebSocket *director = server.nextPendingConnection();
    QSignalSpy closed(director, &QWebSocket::disconnected);
    socket.setActive(false);
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(director->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Closed);
    delete director;
}

// The director's port refuses the connection, as a director that is down does. The link is made
// inactive and active again for each new attempt, and two of its timers may do so at once: an
// attempt is then ended while it connects. None of that writes a line of Qt's.
void TestBoundedWebSocket::inactiveAfterAFailedConnectionSaysNothing()
{
    QWebSocketServer server(QStringLiteral("director"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QUrl refusing = server.serverUrl();
    server.close();
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    BoundedWebSocket socket;
    activate(socket, refusing);
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Error);
    socket.setActive(false);
    socket.setActive(true);
    QCOMPARE(socket.status(), BoundedWebSocket::Connecting);
    socket.setActive(false);
    socket.setActive(true);
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Error);
}

QTEST_GUILESS_MAIN(TestBoundedWebSocket)
#include "tst_boundedwebsocket.moc"
