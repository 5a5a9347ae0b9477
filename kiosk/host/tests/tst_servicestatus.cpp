#include "logcapture.h"
#include "servicestatus.h"
#include "textescapes.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A stand-in for the service manager's notification socket: a datagram socket bound to a path,
// or to an abstract name when the address begins with "@".
class NotifySocket
{
public:
    explicit NotifySocket(const QByteArray &address) : m_address(address)
    {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un bound{};
        bound.sun_family = AF_UNIX;
        std::memcpy(bound.sun_path, address.constData(), address.size());
        if (address.startsWith('@'))
            bound.sun_path[0] = '\0';
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + address.size());
        m_bound = bind(m_fd, reinterpret_cast<const sockaddr *>(&bound), length) == 0;
    }
    ~NotifySocket() { close(m_fd); }

    bool isBound() const { return m_bound; }

    // Every datagram that has arrived, oldest first.
    QList<QByteArray> received()
    {
        QList<QByteArray> messages;
        char buffer[4096];
        for (;;) {
            const ssize_t size = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size < 0)
                return messages;
            messages.append(QByteArray(buffer, size));
        }
    }

private:
    QByteArray m_address;
    int m_fd = -1;
    bool m_bound = false;
};

class TestServiceStatus : public QObject
{
    Q_OBJECT

private slots:
    void sentOnChangeOnly_data();
    void sentOnChangeOnly();
    void textFromOutsideIsBlanked_data();
    void textFromOutsideIsBlanked();
    void longStatusIsCut();
    void unreachableSocketIsSaidOnce_data();
    void unreachableSocketIsSaidOnce();

private:
    QTemporaryDir m_dir;
};

void TestServiceStatus::sentOnChangeOnly_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("path") << QFile::encodeName(m_dir.filePath(QStringLiteral("notify")));
    QTest::newRow("abstract") << QByteArray("@vexo-test-notify-") + QByteArray::number(getpid());
}

void TestServiceStatus::sentOnChangeOnly()
{
    QFETCH(QByteArray, address);
    NotifySocket manager(address);
    QVERIFY(manager.isBound());
    ServiceStatus status(address);
    status.report(QStringLiteral("connecting to ws://127.0.0.1:8080"));
    status.report(QStringLiteral("connecting to ws://127.0.0.1:8080"));
    status.report(QStringLiteral("connected to ws://127.0.0.1:8080, 3 applications, showing qör"));
    status.report(QStringLiteral("connecting to ws://127.0.0.1:8080"));
    QCOMPARE(manager.received(),
             (QList<QByteArray>{"STATUS=connecting to ws://127.0.0.1:8080",
                                "STATUS=connected to ws://127.0.0.1:8080, 3 applications, "
                                "showing q\xc3\xb6r",
                                "STATUS=connecting to ws://127.0.0.1:8080"}));
}

// A name from the director must not end the status and add a notification of its own, nor turn
// what `systemctl status` shows around; the cases of the table that the log's tests read too.
void TestServiceStatus::textFromOutsideIsBlanked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    const QList<TextEscapeCase> cases = textEscapeCases();
    QVERIFY(!cases.isEmpty());
    for (const TextEscapeCase &row : cases)
        QTest::newRow(qPrintable(row.name)) << row.text << "STATUS=" + row.status.toUtf8();
}

void TestServiceStatus::textFromOutsideIsBlanked()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    const QByteArray address = QFile::encodeName(m_dir.filePath(QTest::currentDataTag()));
    NotifySocket manager(address);
    ServiceStatus status(address);
    status.report(text);
    QCOMPARE(manager.received(), QList<QByteArray>{sent});
}

void TestServiceStatus::longStatusIsCut()
{
    const QByteArray address = QFile::encodeName(m_dir.filePath(QStringLiteral("long")));
    NotifySocket manager(address);
    ServiceStatus status(address);
    status.report(QString(ServiceStatus::maxLength, QLatin1Char('a')));
    status.report(QString(ServiceStatus::maxLength + 1, QLatin1Char('b')));
    QCOMPARE(
        manager.received(),
        (QList<QByteArray>{"STATUS=" + QByteArray(ServiceStatus::maxLength, 'a'),
                           "STATUS=" + QByteArray(ServiceStatus::maxLength - 3, 'b') + "..."}));
}

void TestServiceStatus::unreachableSocketIsSaidOnce_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("warnings");
    QTest::newRow("no socket: outside a service") << QByteArray() << 0;
    QTest::newRow("nothing at the path")
        << QFile::encodeName(m_dir.filePath(QStringLiteral("missing"))) << 1;
    QTest::newRow("not a path") << QByteArray("vsock:2:1234") << 1;
}

void TestServiceStatus::unreachableSocketIsSaidOnce()
{
    QFETCH(QByteArray, address);
    QFETCH(int, warnings);
    LogCapture log;
    ServiceStatus status(address);
    status.report(QStringLiteral("connecting"));
    status.report(QStringLiteral("connected"));
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), warnings);
    if (warnings > 0)
        QVERIFY2(lines.first().startsWith(
                     QStringLiteral("Cannot tell the service manager the kiosk's status through "
                                    "NOTIFY_SOCKET: ")),
                 qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(TestServiceStatus)
#include "tst_servicestatus.moc"
