#include "jsonfile.h"

#include "hostlog.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

JsonFile::JsonFile(QObject *parent) : QObject(parent) {}

JsonFile::JsonFile(const QString &name, QObject *parent) : QObject(parent), m_file(name) {}

QString JsonFile::fileName() const
{
    return QFileInfo(m_file.fileName()).fileName();
}

void JsonFile::setName(const QString &name)
{
    const QUrl url(name, QUrl::TolerantMode);
    qCDebug(lcHost) << url;
    const QString newName = url.isLocalFile() ? url.toLocalFile() : name;
    if (newName == m_file.fileName())
        return;
    m_file.setFileName(newName);
    emit nameChanged(newName);
}

QString JsonFile::relativeFilePath(const QString &dir) const
{
    return QDir(dir).relativeFilePath(m_file.fileName());
}

bool JsonFile::rename(const QString &newName)
{
    if (!m_file.rename(newName))
        return false;
    emit nameChanged(newName);
    return true;
}

bool JsonFile::copy(const QString &newName)
{
    return m_file.copy(newName);
}

bool JsonFile::remove()
{
    return m_file.remove();
}

bool JsonFile::write(const QVariant &data)
{
    if (m_file.fileName().isEmpty()) {
        m_error = tr("empty name");
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromVariant(data);
    if (document.isNull()) {
        m_error =
            tr("cannot convert '%1' to JSON document").arg(QString::fromLatin1(data.typeName()));
        return false;
    }
    if (document.object().isEmpty() && document.array().isEmpty()) {
        m_error = tr("empty data");
        return false;
    }
    const QByteArray text = document.toJson(QJsonDocument::Indented);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_error = tr("cannot open file '%1' for writing: %2")
                      .arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    const qint64 written = m_file.write(text);
    m_file.close();
    return written == text.size();
}

QVariant JsonFile::read()
{
    const QJsonDocument document = readDocument();
    return document.isNull() ? QVariant() : document.toVariant();
}

QJsonDocument JsonFile::readDocument()
{
    if (m_file.fileName().isEmpty()) {
        m_error = tr("empty name");
        return {};
    }
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = tr("cannot open file '%1' for reading: %2")
                      .arg(m_file.fileName(), m_file.errorString());
        return {};
    }
    const QByteArray content = m_file.readAll();
    m_file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_error = tr("invalid JSON file '%1' at offset %2")
                      .arg(m_file.fileName(), QString::number(parseError.offset));
        return {};
    }
    return document;
}
