#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QVariant>

// One JSON file on disk: reads it into a document, writes a value out as indented JSON, and
// renames, copies or removes it. Nothing throws: a failure returns false, a null document or an
// invalid variant, and write, read and readDocument leave their reason in error.
class JsonFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY nameChanged)
    Q_PROPERTY(bool exists READ exists)
    Q_PROPERTY(bool writeable READ writeable)
    Q_PROPERTY(bool readable READ readable)
    Q_PROPERTY(qint64 size READ size)
    Q_PROPERTY(QString error READ error)

public:
    explicit JsonFile(QObject *parent = nullptr);
    explicit JsonFile(const QString &name, QObject *parent = nullptr);

    QString name() const { return m_file.fileName(); }
    QString fileName() const;
    bool exists() const { return m_file.exists(); }
    // The user permissions as the file library reports them: false for a missing file.
    bool writeable() const { return m_file.permissions().testFlag(QFileDevice::WriteUser); }
    bool readable() const { return m_file.permissions().testFlag(QFileDevice::ReadUser); }
    qint64 size() const { return m_file.size(); }
    // The last failure's reason; a later success leaves it as it is.
    QString error() const { return m_error; }

    // An empty dir means the working directory.
    Q_INVOKABLE QString relativeFilePath(const QString &dir = QString()) const;
    // rename and copy never overwrite an existing file.
    Q_INVOKABLE bool rename(const QString &newName);
    Q_INVOKABLE bool copy(const QString &newName);
    Q_INVOKABLE bool remove();
    Q_INVOKABLE bool write(const QVariant &data);
    Q_INVOKABLE QVariant read();
    QJsonDocument readDocument();

public slots:
    // Takes a path or a URL; a local file URL stands for its local path.
    void setName(const QString &name);

signals:
    void nameChanged(const QString &name);

private:
    QFile m_file;
    QString m_error;
};
