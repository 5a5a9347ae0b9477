#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Keys and certificates that a test makes with openssl, in a temporary directory of its own:
// name.key and name.crt for each certificate. Each step returns whether it worked; a failing
// openssl writes why as a warning.
class TestCertificates
{
public:
    // The key options of a 2048-bit RSA key without a pass phrase, which each step uses unless
    // it is given others.
    static const QStringList rsa2048;

    // Runs openssl with arguments in the directory.
    bool openssl(const QStringList &arguments) const;

    // A self-signed certificate, a CA's as openssl makes it; subject "/CN=<name>" unless given.
    bool makeRoot(const QString &name, const QString &subject = QString(),
                  const QStringList &keyOptions = rsa2048,
                  const QStringList &signOptions = {}) const;

    // A certificate issued by issuer (a certificate of this directory) with extensions, the lines
    // of an openssl extension file; subject "/CN=<name>" unless given.
    bool makeIssued(const QString &name, const QString &issuer, const QByteArray &extensions,
                    const QStringList &keyOptions = rsa2048, const QStringList &signOptions = {},
                    const QString &subject = QString()) const;

    // The files named by parts, one after the other, as the file target.
    bool concatenate(const QStringList &parts, const QString &target) const;

    QString filePath(const QString &file) const { return m_dir.filePath(file); }
    // The whole file; empty when it cannot be read.
    QByteArray read(const QString &file) const;
    // The certificate name.crt; null when there is none.
    QSslCertificate certificate(const QString &name) const;

private:
    bool write(const QString &file, const QByteArray &content) const;

    QTemporaryDir m_dir;
};
