#include "hostlog.h"

#include <QList>
#include <QLoggingCategory>
#include <QStringList>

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
    return !context.category || qstrcmp(context.category, "default") == 0;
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

int thresholdFromSetting(const QString &logLevel)
{
    const QStringList names{"fatal", "error", "warn", "info", "debug"};
    const int threshold = names.indexOf(logLevel.toLower());
    return threshold < 0 ? 4 : threshold;
}

} // namespace

void holdHostLogLines()
{
    heldLines.clear();
    passOn = qInstallMessageHandler(holdLine);
}

void applyHostLogLevel(const QString &logLevel)
{
    const int threshold = thresholdFromSetting(logLevel);
    const QStringList types{"critical", "warning", "info", "debug"};
    QStringList rules;
    for (int level = threshold + 1; level <= 4; ++level)
        rules.append(QStringLiteral("default.%1=false").arg(types.at(level - 1)));
    QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));

    qInstallMessageHandler(passOn);
    const QMessageLogContext hostContext(nullptr, 0, nullptr, "default");
    for (const HeldLine &line : std::as_const(heldLines)) {
        if (severity(line.type) <= threshold)
            passOn(line.type, hostContext, line.message);
    }
    heldLines.clear();
}
