#include "hostlog.h"

#include "loglevel.h"

#include <QList>
#include <QStringList>

Q_LOGGING_CATEGORY(lcHost, "kiosk")

namespace
{

struct HeldLine {
    QtMsgType type;
    QString message;
};

QList<HeldLine> heldLines;
QtMessageHandler passOn = nullptr;

bool isHostLine(const QMessageLogContext &context)
{
    return context.category && qstrcmp(context.category, lcHost().categoryName()) == 0;
}

void holdLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal message ends the process: it cannot wait.
    if (type == QtFatalMsg || !isHostLine(context))
        passOn(type, context, message);
    else
        heldLines.append({type, message});
}

// FATAL 0 to DEBUG 4, as the shell numbers its levels.
int severity(QtMsgType type)
{
    switch (type) {
    case QtFatalMsg:
        return 0;
    case QtCriticalMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtInfoMsg:
        return 3;
    case QtDebugMsg:
        break;
    }
    return 4;
}

constexpr int warningSeverity = 2;

bool isShown(QtMsgType type, int threshold)
{
    return severity(type) <= std::max(threshold, warningSeverity);
}

} // namespace

void holdHostLogLines()
{
    heldLines.clear();
    passOn = qInstallMessageHandler(holdLine);
}

void applyHostLogLevel(const QString &logLevel)
{
    const int threshold = logThresholdFromSetting(logLevel);
    const QString category = QString::fromLatin1(lcHost().categoryName());
    QStringList rules;
    if (!isShown(QtInfoMsg, threshold))
        rules.append(category + QStringLiteral(".info=false"));
    if (!isShown(QtDebugMsg, threshold))
        rules.append(category + QStringLiteral(".debug=false"));
    QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));

    qInstallMessageHandler(passOn);
    const QMessageLogContext hostContext(nullptr, 0, nullptr, lcHost().categoryName());
    for (const HeldLine &line : std::as_const(heldLines)) {
        if (isShown(line.type, threshold))
            passOn(line.type, hostContext, line.message);
    }
    heldLines.clear();
}

QString escapedForLog(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == '\n')
            escaped += QLatin1String("\\n");
        else if (code == '\r')
            escaped += QLatin1String("\\r");
        else if (code == '\t')
            escaped += QLatin1String("\\t");
        else if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            escaped += QLatin1String("\\x") +
                       QString::number(code, 16).rightJustified(2, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}
