#include "logcapture.h"

namespace
{

LogCapture *active = nullptr;
QtMessageHandler passOn = nullptr;

} // namespace

LogCapture::LogCapture()
{
    active = this;
    m_previous = qInstallMessageHandler(capture);
    passOn = m_previous;
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    passOn = m_previous;
    active = nullptr;
}

void LogCapture::stayInFront()
{
    const QtMessageHandler current = qInstallMessageHandler(capture);
    if (current != capture)
        passOn = current;
}

QStringList LogCapture::lines(QtMsgType type) const
{
    QStringList written;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_types.at(i) == type)
            written.append(m_lines.at(i));
    }
    return written;
}

void LogCapture::capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (active) {
        active->m_lines.append(message);
        active->m_types.append(type);
    }
    if (passOn)
        passOn(type, context, message);
}
