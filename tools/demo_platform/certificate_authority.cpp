/*
 * Keeps a small certificate authority on disk by running the openssl program, and turns the result
 * into a TLS server configuration. The entry point is ensure(): it writes the OpenSSL
 * configuration, replaces the CA or server certificate when its check fails, and then loads the
 * files into the members. The files under the directory are the shared state between these steps,
 * so their order matters: the configuration must exist before anything is created, and the CA
 * before the server certificate it signs. A failing step returns false and stops the sequence.
 */
#include "tools/demo_platform/certificate_authority.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

// Renew well before expiry so that a long-lived CA directory never serves an
// expired chain in the middle of a run.
constexpr qint64 kRenewMarginSeconds = 30LL * 24 * 3600;

// Browsers cap the lifetime they accept for server certificates.
const QString kServerDays = QStringLiteral("397");
// With the 30-day margin, a CA certificate is replaced from day 3620 on and a 397-day server
// certificate from day 367 on, at the next ensure().
const QString kCaDays = QStringLiteral("3650");

// pathlen:0 lets the CA sign end certificates but no further CAs. The subjectAltName entries must
// keep covering the names that serverCertificateIsUsable() looks for, or each ensure() would issue
// a new server certificate. The -subj arguments override the dn section.
const char kOpensslConfig[] = R"(# Written by the demo platform.
[req]
distinguished_name = dn
prompt = no

[dn]
CN = Corvessen Demo

[ca_ext]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[server_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

// A file that cannot be opened reads as empty, which then parses to no certificate or a null key,
// so callers treat missing and unreadable alike.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Also true for a null certificate and for one whose validity starts in the future, for example
// after the clock was set back.
bool expiresSoon(const QSslCertificate &certificate)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(kRenewMarginSeconds);
    return certificate.isNull() || certificate.expiryDate() < limit
        || certificate.effectiveDate() > QDateTime::currentDateTimeUtc();
}

// QSslKey has to be told the algorithm, so EC, which createCa() and createServerCertificate()
// generate, is tried first and RSA second. The key is null when neither fits.
QSslKey loadKey(const QByteArray &pem)
{
    QSslKey key(pem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    return key;
}

// A fresh random serial: NSS refuses two different certificates with the
// same issuer and serial, which would happen on every renewal otherwise.
QString randomSerial()
{
    // The shift clears the top bit, keeping the serial below 2^63. The value is padded to 16 hex
    // digits: 0x1f becomes "0x000000000000001f".
    const quint64 value = QRandomGenerator::system()->generate64() >> 1;
    return QStringLiteral("0x%1").arg(value, 16, 16, QLatin1Char('0'));
}

} // namespace

// Only stores the directory; nothing is read or written until ensure().
CertificateAuthority::CertificateAuthority(QString directory)
    : m_directory(std::move(directory))
{ }

QString CertificateAuthority::caCertificatePath() const
{
    return path(QStringLiteral("ca.pem"));
}

QString CertificateAuthority::caKeyPath() const
{
    return path(QStringLiteral("ca-key.pem"));
}

QString CertificateAuthority::serverCertificatePath() const
{
    return path(QStringLiteral("server.pem"));
}

QString CertificateAuthority::serverKeyPath() const
{
    return path(QStringLiteral("server-key.pem"));
}

QString CertificateAuthority::path(const QString &name) const
{
    return QDir(m_directory).filePath(name);
}

bool CertificateAuthority::ensure()
{
    // Cleared first, so that an error from an earlier call does not survive a later success.
    m_error.clear();
    if (!QDir().mkpath(m_directory)) {
        m_error = QStringLiteral("Cannot create the CA directory %1.").arg(m_directory);
        return false;
    }
    // Rewritten on every call, so an existing directory picks up changes to the text above.
    if (!writeOpensslConfig())
        return false;
    // A new CA carries the same name as the old one, so the issuer check below could not tell that
    // the server certificate was signed by the previous key. Hence a fresh CA forces a new server
    // certificate.
    const bool caFresh = !caIsUsable();
    if (caFresh && !createCa())
        return false;
    if ((caFresh || !serverCertificateIsUsable()) && !createServerCertificate())
        return false;
    return load();
}

bool CertificateAuthority::caIsUsable() const
{
    // Exactly one certificate is accepted; an empty file or a bundle of several makes the CA
    // unusable.
    const auto certificates = QSslCertificate::fromData(readFile(caCertificatePath()), QSsl::Pem);
    if (certificates.size() != 1 || expiresSoon(certificates.first()))
        return false;
    // The key is needed for signing later server certificates, so a CA without a readable one is
    // made anew.
    return !loadKey(readFile(caKeyPath())).isNull();
}

bool CertificateAuthority::serverCertificateIsUsable() const
{
    const auto ca = QSslCertificate::fromData(readFile(caCertificatePath()), QSsl::Pem);
    const auto server = QSslCertificate::fromData(readFile(serverCertificatePath()), QSsl::Pem);
    if (ca.size() != 1 || server.size() != 1 || expiresSoon(server.first()))
        return false;
    if (server.first().issuerDisplayName() != ca.first().subjectDisplayName())
        return false;
    const auto names = server.first().subjectAlternativeNames();
    // Both names are required because clients may connect by either, and a certificate lacking one
    // would fail their host check.
    if (!names.contains(QSsl::IpAddressEntry, QStringLiteral("127.0.0.1"))
        || !names.contains(QSsl::DnsEntry, QStringLiteral("localhost")))
        return false;
    return !loadKey(readFile(serverKeyPath())).isNull();
}

bool CertificateAuthority::writeOpensslConfig()
{
    QSaveFile file(path(QStringLiteral("openssl.cnf")));
    // QSaveFile replaces the old file only in commit(), so a failed write leaves the previous
    // configuration in place.
    if (file.open(QIODevice::WriteOnly) && file.write(kOpensslConfig) >= 0 && file.commit())
        return true;
    m_error = QStringLiteral("Cannot write the OpenSSL configuration in %1.").arg(m_directory);
    return false;
}

// Every file is written under a temporary name and renamed into place, so a
// second process reading the directory never sees half a key.
bool CertificateAuthority::createCa()
{
    const QString keyTmp = caKeyPath() + QStringLiteral(".tmp");
    const QString certTmp = caCertificatePath() + QStringLiteral(".tmp");
    const QString config = path(QStringLiteral("openssl.cnf"));
    // The chain stops at the first failing command, which leaves its message in m_error; the
    // existing CA files are still untouched then.
    const bool made = runOpenssl({"genpkey", "-algorithm", "EC", "-pkeyopt",
                                  "ec_paramgen_curve:P-256", "-out", keyTmp})
        && runOpenssl({"req", "-x509", "-new", "-key", keyTmp, "-sha256", "-days", kCaDays,
                       "-config", config, "-subj", "/O=Corvessen Demo/CN=Corvessen Demo CA",
                       "-extensions", "ca_ext", "-set_serial", randomSerial(), "-out", certTmp});
    if (!made)
        return false;
    // Permissions are narrowed before the rename, so the key appears under its final name already
    // restricted to its owner.
    QFile::setPermissions(keyTmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename() refuses to overwrite an existing file, so the old pair has to go first.
    QFile::remove(caKeyPath());
    QFile::remove(caCertificatePath());
    return QFile::rename(keyTmp, caKeyPath()) && QFile::rename(certTmp, caCertificatePath());
}

bool CertificateAuthority::createServerCertificate()
{
    const QString keyTmp = serverKeyPath() + QStringLiteral(".tmp");
    const QString csrTmp = path(QStringLiteral("server.csr.tmp"));
    const QString certTmp = serverCertificatePath() + QStringLiteral(".tmp");
    const QString config = path(QStringLiteral("openssl.cnf"));
    // Three steps: a new key, a signing request for it, and the CA's signature over that request.
    // The extensions come from the configuration file at signing time, not from the request.
    const bool made = runOpenssl({"genpkey", "-algorithm", "EC", "-pkeyopt",
                                  "ec_paramgen_curve:P-256", "-out", keyTmp})
        && runOpenssl({"req", "-new", "-key", keyTmp, "-sha256", "-config", config, "-subj",
                       "/O=Corvessen Demo/CN=127.0.0.1", "-out", csrTmp})
        && runOpenssl({"x509", "-req", "-in", csrTmp, "-CA", caCertificatePath(), "-CAkey",
                       caKeyPath(), "-sha256", "-days", kServerDays, "-set_serial", randomSerial(),
                       "-extfile", config, "-extensions", "server_ext", "-out", certTmp});
    // The request has no use after signing, so it is removed on success and failure alike.
    QFile::remove(csrTmp);
    if (!made)
        return false;
    QFile::setPermissions(keyTmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(serverKeyPath());
    QFile::remove(serverCertificatePath());
    return QFile::rename(keyTmp, serverKeyPath())
        && QFile::rename(certTmp, serverCertificatePath());
}

bool CertificateAuthority::runOpenssl(const QStringList &arguments)
{
    QProcess process;
    // openssl reports problems on standard error; merging the channels brings them into the error
    // message below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // Fails when the program is not on the search path, among other reasons. This call blocks the
    // calling thread, as does the wait of up to 60 seconds below.
    if (!process.waitForStarted(10'000)) {
        m_error = QStringLiteral("Cannot run openssl: %1").arg(process.errorString());
        return false;
    }
    // With its input closed, a command that prompts reads end of file instead of waiting for the
    // timeout.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60'000);
    const QByteArray output = process.readAll();
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (!finished)
        process.kill();
    // The first argument names the subcommand, giving for example "openssl genpkey failed: ..."
    // followed by the program's output.
    m_error = QStringLiteral("openssl %1 failed: %2")
                  .arg(arguments.value(0), QString::fromLocal8Bit(output).trimmed());
    return false;
}

bool CertificateAuthority::load()
{
    // Everything is parsed into locals first, so a failed load leaves the members as they were.
    const auto ca = QSslCertificate::fromData(readFile(caCertificatePath()), QSsl::Pem);
    const auto server = QSslCertificate::fromData(readFile(serverCertificatePath()), QSsl::Pem);
    const QSslKey key = loadKey(readFile(serverKeyPath()));
    if (ca.size() != 1 || server.size() != 1 || key.isNull()) {
        m_error = QStringLiteral("The CA material in %1 cannot be read.").arg(m_directory);
        return false;
    }
    m_caCertificate = ca.first();
    m_serverCertificate = server.first();
    m_serverKey = key;
    return true;
}

QSslConfiguration CertificateAuthority::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server's own certificate must come first, followed by its issuer.
    configuration.setLocalCertificateChain({m_serverCertificate, m_caCertificate});
    configuration.setPrivateKey(m_serverKey);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}
