#include "monotonicclock.h"

MonotonicClock::MonotonicClock(QObject *parent) : QObject(parent) {}

double MonotonicClock::now() const
{
    QElapsedTimer clock;
    clock.start();
    return double(clock.msecsSinceReference());
}
