#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// A clock that setting the system's time does not move, for the documents' periods and
// durations: Date.now() follows the wall clock, which NTP, an RTC that drifted or an operator
// may step by hours. Known to the documents as the singleton MonotonicClock in module
// "Application".
class MonotonicClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MonotonicClock(QObject *parent = nullptr);

    // Milliseconds on the system's monotonic clock, from an arbitrary origin before the
    // process started; never 0, never less than a value returned before.
    Q_INVOKABLE double now() const;
};
