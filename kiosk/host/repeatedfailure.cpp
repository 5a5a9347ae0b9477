#include "repeatedfailure.h"

#include "hostlog.h"

#include <utility>

qsizetype RepeatedFailure::end()
{
    return std::exchange(m_timesInARow, 0);
}

bool RepeatedFailure::isSaid() const
{
    qsizetype times = m_timesInARow;
    while (times >= 10 && times % 10 == 0)
        times /= 10;
    return times == 1;
}

QString RepeatedFailure::inARow(const QString &what) const
{
    if (m_timesInARow < 2)
        return {};
    return QStringLiteral(" (") + QString::number(m_timesInARow) + QLatin1Char(' ') + what +
           QStringLiteral(" in a row)");
}

void RepeatedFailure::write(const QString &line) const
{
    if (isSaid())
        qCWarning(lcHost).noquote() << line;
    else
        qCDebug(lcHost).noquote() << line;
}
