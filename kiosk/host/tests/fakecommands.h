#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Commands of the test's own, written as sh scripts into a temporary directory that stands first
// on PATH for the life of the object.
class FakeCommands
{
public:
    FakeCommands();
    ~FakeCommands();

    // Writes the command; script is the body after the "#!/bin/sh" line.
    bool add(const QString &name, const QByteArray &script) const;
    // A path inside the directory, for files that the commands leave behind.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousPath;
};
