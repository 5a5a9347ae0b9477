#include "logcapture.h"
#include "servicestatus.h"
#include "textescapes.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
        // The length ends with the address's last byte. An abstract name is everything within that
        // length: "@ab" gives a zero byte, "a" and "b", and zeros counted after them would make it
        // another name.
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
            // Takes one datagram per call. MSG_DONTWAIT makes recv fail on an empty queue, which
            // ends the loop instead of blocking the test.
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

// The end of the interval that holds back a status sent sooner than minIntervalMs after the last
// one: fired by the test, so that no assertion waits on the clock.
class Interval
{
public:
    explicit Interval(ServiceStatus &status) : m_timer(status.findChild<QTimer *>()) {}

    bool isRunning() const { return m_timer && m_timer->isActive(); }
    int length() const { return m_timer ? m_timer->interval() : -1; }
    // Ends the running interval, as its time would.
    bool end()
    {
        if (!isRunning())
            return false;
        m_timer->stop();
        return QMetaObject::invokeMethod(m_timer, "timeout");
    }

private:
    QTimer *m_timer;
};

class TestServiceStatus : public QObject
{
    Q_OBJECT

private slots:
    void sentOnChangeOnly_data();
    void sentOnChangeOnly();
    void burstSendsItsLastStatus();
    void burstBackToTheStatusSentSendsNothing();
    void failedSendIsTriedAgain();
    void textFromOutsideIsBlanked_data();
    void textFromOutsideIsBlanked();
    void longStatusIsCut();
    void unreachableSocketIsSaidOnce_data();
    void unreachableSocketIsSaidOnce();

private:
    QByteArray socketPath(const char *name) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(name)));
    }

    QTemporaryDir m_dir;
};

void TestServiceStatus::sentOnChangeOnly_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("path") << socketPath("notify");
    QTest::newRow("abstract") << QByteArray("@vexo-test-notify-") + QByteArray::number(getpid());
}

void TestServiceStatus::sentOnChangeOnly()
{
    QFETCH(QByteArray, address);
    NotifySocket manager(address);
    QVERIFY(manager.isBound());
    ServiceStatus status(address);
    Interval interval(status);
    status.report(QStringLiteral("connecting to ws://127.0.0.1:8080"));
    status.report(QStringLiteral("connecting to ws://127.0.0.1:8080"));
    QVERIFY(interval.end());
    QVERIFY(!interval.isRunning());
    status.report(QStringLiteral("connected to ws://127.0.0.1:8080, 3 applications, showing qör"));
    QVERIFY(interval.end());
    status.report(QStringLiteral("connecting to ws://127.0.0.1:8080"));
    QCOMPARE(manager.received(),
             (QList<QByteArray>{"STATUS=connecting to ws://127.0.0.1:8080",
                                "STATUS=connected to ws://127.0.0.1:8080, 3 applications, "
                                "showing q\xc3\xb6r",
                                "STATUS=connecting to ws://127.0.0.1:8080"}));
}

// A page that calls showMe in a loop changes the status thousands of times a second: the first
// change is sent at once, the others wait for the interval's end, when the latest goes.
void TestServiceStatus::burstSendsItsLastStatus()
{
    const QByteArray address = socketPath("burst");
    NotifySocket manager(address);
    ServiceStatus status(address);
    Interval interval(status);
    for (int i = 0; i < 1000; ++i)
        status.report(QStringLiteral("showing %1").arg(i % 2 ? "qor" : "tolva"));
    QCOMPARE(manager.received(), QList<QByteArray>{"STATUS=showing tolva"});
    QCOMPARE(interval.length(), ServiceStatus::minIntervalMs);

    QVERIFY(interval.end());
    QCOMPARE(manager.received(), QList<QByteArray>{"STATUS=showing qor"});
    // That send starts an interval of its own.
    status.report(QStringLiteral("showing tolva"));
    QCOMPARE(manager.received(), QList<QByteArray>());
    QVERIFY(interval.end());
    QCOMPARE(manager.received(), QList<QByteArray>{"STATUS=showing tolva"});
    QVERIFY(interval.end());
    QCOMPARE(manager.received(), QList<QByteArray>());
    QVERIFY(!interval.isRunning());
}

void TestServiceStatus::burstBackToTheStatusSentSendsNothing()
{
    const QByteArray address = socketPath("back");
    NotifySocket manager(address);
    ServiceStatus status(address);
    Interval interval(status);
    status.report(QStringLiteral("showing qor"));
    status.report(QStringLiteral("showing tolva"));
    status.report(QStringLiteral("showing qor"));
    QVERIFY(interval.end());
    QCOMPARE(manager.received(), QList<QByteArray>{"STATUS=showing qor"});
    QVERIFY(!interval.isRunning());
}

// The service manager's socket is not there yet (or its queue is full): the status is sent once it
// takes it.
void TestServiceStatus::failedSendIsTriedAgain()
{
    const QByteArray address = socketPath("later");
    LogCapture log;
    ServiceStatus status(address);
    Interval interval(status);
    status.report(QStringLiteral("connecting"));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(interval.isRunning());

    NotifySocket manager(address);
    QVERIFY(manager.isBound());
    QVERIFY(interval.end());
    QCOMPARE(manager.received(), QList<QByteArray>{"STATUS=connecting"});
    QCOMPARE(log.lines().size(), 1);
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
    const QByteArray address = socketPath(QTest::currentDataTag());
    NotifySocket manager(address);
    ServiceStatus status(address);
    status.report(text);
    QCOMPARE(manager.received(), QList<QByteArray>{sent});
}

void TestServiceStatus::longStatusIsCut()
{
    const QByteArray address = socketPath("long");
    NotifySocket manager(address);
    ServiceStatus status(address);
    Interval interval(status);
    status.report(QString(ServiceStatus::maxLength, QLatin1Char('a')));
    status.report(QString(ServiceStatus::maxLength + 1, QLatin1Char('b')));
    QVERIFY(interval.end());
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
    QTest::newRow("nothing at the path") << socketPath("missing") << 1;
    QTest::newRow("not a path") << QByteArray("vsock:2:1234") << 1;
}

void TestServiceStatus::unreachableSocketIsSaidOnce()
{
    QFETCH(QByteArray, address);
    QFETCH(int, warnings);
    LogCapture log;
    ServiceStatus status(address);
    Interval interval(status);
    status.report(QStringLiteral("connecting"));
    interval.end();
    status.report(QStringLiteral("connected"));
    interval.end();
    QCOMPARE(interval.isRunning(), warnings > 0);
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
