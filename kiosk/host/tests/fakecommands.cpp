#include "fakecommands.h"

#include <QFile>

FakeCommands::FakeCommands() : m_previousPath(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_previousPath);
}

FakeCommands::~FakeCommands()
{
    qputenv("PATH", m_previousPath);
}

bool FakeCommands::add(const QString &name, const QByteArray &script) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + script) < 0)
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner);
}
