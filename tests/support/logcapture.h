#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message written while it exists (and passes them on as before), so that
// a test can check the exact lines, their order, and that nothing else was written.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const { return m_lines; }
    // The lines written at type alone (QtWarningMsg, QtDebugMsg ...).
    QStringList lines(QtMsgType type) const;
    void clear()
    {
        m_lines.clear();
        m_types.clear();
    }

    // Puts the capture back in front of a handler installed after it. Qt Quick Test installs its
    // own when the first test case starts, and that one passes nothing on.
    void stayInFront();

private:
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList m_lines;
    QList<QtMsgType> m_types;
    QtMessageHandler m_previous;
};
