#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// A local certificate authority for the demo platform, kept in one directory:
// the CA's key and self-signed certificate, and a server certificate for
// "127.0.0.1" and "localhost" signed by it. Material that is present and still
// valid is reused, so a CA that the test or run scripts trusted once stays
// trusted. Keys and certificates are made with the `openssl` program.
class CertificateAuthority
{
public:
    explicit CertificateAuthority(QString directory);

    // Creates what is missing, unreadable or about to expire, then loads it.
    // Returns false with errorString() set when that fails.
    bool ensure();
    QString errorString() const { return m_error; }

    QString directory() const { return m_directory; }
    QString caCertificatePath() const;
    QString caKeyPath() const;
    QString serverCertificatePath() const;
    QString serverKeyPath() const;

    // Valid after a successful ensure().
    QSslCertificate caCertificate() const { return m_caCertificate; }
    QSslCertificate serverCertificate() const { return m_serverCertificate; }
    QSslKey serverKey() const { return m_serverKey; }

    // A server-side TLS configuration presenting the server certificate and
    // its chain.
    QSslConfiguration serverConfiguration() const;

private:
    bool caIsUsable() const;
    bool serverCertificateIsUsable() const;
    bool createCa();
    bool createServerCertificate();
    bool writeOpensslConfig();
    bool runOpenssl(const QStringList &arguments);
    bool load();
    QString path(const QString &name) const;

    QString m_directory;
    QString m_error;
    QSslCertificate m_caCertificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};
