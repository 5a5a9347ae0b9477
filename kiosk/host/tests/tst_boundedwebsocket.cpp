#include "boundedwebsocket.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocketServer>

// What the director link relies on besides the size limits, which its own tests cover: sending
// outside the status Open is refused the way the QML WebSocket element refuses it.
class TestBoundedWebSocket : public QObject
{
    Q_OBJECT

private slots:
    void sendingBeforeAnyConnection();
    void sendingAfterTheConnectionClosed();

private:
    static void verifySendRefused(BoundedWebSocket &socket);
};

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
    socket.setUrl(server.serverUrl());
    socket.setActive(true);
    socket.componentComplete();
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Open);
    QVERIFY(server.hasPendingConnections());
    QWebSocket *director = server.nextPendingConnection();
    director->close();
    QTRY_COMPARE(socket.status(), BoundedWebSocket::Closed);
    QVERIFY(socket.errorString().isEmpty());
    verifySendRefused(socket);
    delete director;
}

QTEST_GUILESS_MAIN(TestBoundedWebSocket)
#include "tst_boundedwebsocket.moc"
