#pragma once

#include <QString>

// A failure that repeats (a command that fails at each run, a server refused at each reload) is
// said as a warning the 1st, 10th, 100th, 1000th ... time in a row and at debug the other times,
// from the second time on with the count: however long it goes on, it costs the log a few lines,
// and those say that it goes on. A success ends the row. The shell's log.js says its own repeated
// failures by the same rule (levelOfRepeat, repeatCount).
class RepeatedFailure
{
public:
    // One more failure in the row.
    void count() { ++m_timesInARow; }
    // Ends the row; returns how many failures it held, 0 when none.
    qsizetype end();
    qsizetype timesInARow() const { return m_timesInARow; }
    // Whether the row's latest failure is said as a warning: the 1st, 10th, 100th ... time.
    bool isSaid() const;
    // " (<times> <what> in a row)" from the second time on, empty the first: the count that the
    // failure's line carries.
    QString inARow(const QString &what) const;
    // Writes the host's line for the latest failure: as a warning when isSaid(), else at debug.
    void write(const QString &line) const;

private:
    qsizetype m_timesInARow = 0;
};
