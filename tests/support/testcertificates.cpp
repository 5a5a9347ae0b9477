#include "testcertificates.h"

#include <QDebug>
#include <QFile>
#include <QProcess>

const QStringList TestCertificates::rsa2048{"-newkey", "rsa:2048", "-nodes"};

namespace
{

// Long enough for a test run; short, so that a certificate left behind is soon worthless.
const QString validDays = QStringLiteral("2");

QString subjectOr(const QString &subject, const QString &name)
{
    return subject.isEmpty() ? QStringLiteral("/CN=") + name : subject;
}

} // namespace

bool TestCertificates::openssl(const QStringList &arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    const bool done = process.waitForFinished(60000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done)
        qWarning().noquote() << "openssl" << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
    return done;
}

bool TestCertificates::makeRoot(const QString &name, const QString &subject,
                                const QStringList &keyOptions, const QStringList &signOptions) const
{
    return openssl(QStringList{"req", "-x509"} + keyOptions +
                   QStringList{"-keyout", name + ".key", "-out", name + ".crt", "-days", validDays,
                               "-subj", subjectOr(subject, name)} +
                   signOptions);
}

bool TestCertificates::makeIssued(const QString &name, const QString &issuer,
                                  const QByteArray &extensions, const QStringList &keyOptions,
                                  const QStringList &signOptions, const QString &subject) const
{
    const QString extensionFile = name + ".ext";
    return write(extensionFile, extensions) &&
           openssl(QStringList{"req", "-new"} + keyOptions +
                   QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj",
                               subjectOr(subject, name)}) &&
           openssl(QStringList{"x509", "-req", "-in", name + ".csr", "-CA", issuer + ".crt",
                               "-CAkey", issuer + ".key", "-CAcreateserial", "-out", name + ".crt",
                               "-days", validDays, "-extfile", extensionFile} +
                   signOptions);
}

bool TestCertificates::concatenate(const QStringList &parts, const QString &target) const
{
    QByteArray content;
    for (const QString &part : parts) {
        QFile in(filePath(part));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        content += in.readAll();
    }
    return write(target, content);
}

QByteArray TestCertificates::read(const QString &file) const
{
    QFile in(filePath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QSslCertificate TestCertificates::certificate(const QString &name) const
{
    return QSslCertificate(read(name + ".crt"));
}

bool TestCertificates::write(const QString &file, const QByteArray &content) const
{
    QFile out(filePath(file));
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}
