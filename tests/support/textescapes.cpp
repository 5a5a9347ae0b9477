/*
 * Loads the table in the file named by the compile-time macro KIOSK_TEXT_ESCAPES, reading it
 * afresh on each call.
 */
#include "textescapes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<TextEscapeCase> textEscapeCases()
{
    QFile file(QStringLiteral(KIOSK_TEXT_ESCAPES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TextEscapeCase> cases;
    // Malformed JSON or a missing "cases" array also ends as an empty list.
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll())["cases"].toArray();
    for (const QJsonValue row : rows) {
        cases.append({row["name"].toString(), row["text"].toString(), row["logged"].toString(),
                      row["status"].toString()});
    }
    return cases;
}
