#include "hostlog.h"

#include "loglevel.h"

#include <QList>
#include <QStringList>

#include <utility>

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

bool isControlOrFormat(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString escapedForLog(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const char32_t character : text.toUcs4()) {
        if (character == '\n') {
            escaped += QLatin1String("\\n");
        } else if (character == '\r') {
            escaped += QLatin1String("\\r");
        } else if (character == '\t') {
            escaped += QLatin1String("\\t");
        } else if (isControlOrFormat(character)) {
            const auto [prefix, digits] = character <= 0xff     ? std::pair("\\x", 2)
                                          : character <= 0xffff ? std::pair("\\u", 4)
                                                                : std::pair("\\U", 8);
            escaped +=
                QLatin1String(prefix) +
                QString::number(uint(character), 16).rightJustified(digits, QLatin1Char('0'));
        } else {
            escaped += QStringView(QChar::fromUcs4(character));
        }
    }
    return escaped;
}
