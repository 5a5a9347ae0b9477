#pragma once

#include <QObject>
#include <QSocketNotifier>

// SIGTERM and SIGINT, with which the service manager and a terminal stop the kiosk, as a signal
// of the event loop: the handler only writes the signal's number to a pipe, which the loop reads.
// From the object's creation on the two signals no longer end the process at once; those that
// come before the event loop runs wait in the pipe until deliver() is called. One instance for
// the process, made after the GUI application object, whose display platform may install
// handlers of its own for them.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // From now on stopRequested is emitted by the event loop, first for the signals that came
    // meanwhile.
    void deliver();

signals:
    // name: "SIGTERM" or "SIGINT"; emitted for each signal that arrives.
    void stopRequested(const QString &name);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
