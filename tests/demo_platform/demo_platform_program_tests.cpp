// The local CA and the `demo-platform` program that the run command starts.
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/demo_platform_process.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/certificate_authority.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as empty, so a comparison with content read earlier shows the
// difference.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Trusts exactly one CA, so that a passing request proves the chain.
QSslConfiguration trustingOnly(const QSslCertificate &ca)
{
    // setCaCertificates replaces the list, so the CAs of the default configuration no longer count
    // for this connection.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({ca});
    return configuration;
}

// Connects to 127.0.0.1 and verifies the server as `peerName`, so that the
// "localhost" name is checked without depending on the machine's resolver.
QCoro::Task<QSslSocket::SocketError> connectTrusting(quint16 port, QSslCertificate ca,
                                                     QString peerName)
{
    QSslSocket socket;
    socket.setSslConfiguration(trustingOnly(ca));
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, peerName);
    // An encrypted signal within four seconds is reported as UnknownSocketError, the value the
    // tests compare with. Any certificate error, such as a name that does not match peerName,
    // keeps the signal from coming.
    const auto outcome
        = co_await waitForSignal(&socket, &QSslSocket::encrypted, std::chrono::seconds(4));
    co_return outcome ? QAbstractSocket::UnknownSocketError : socket.error();
}

TEST(CertificateAuthority, makesACaAndAServerCertificateForLoopback)
{
    QTemporaryDir directory;
    CertificateAuthority authority(directory.filePath(QStringLiteral("ca")));
    ASSERT_TRUE(authority.ensure()) << authority.errorString().toStdString();

    const QSslCertificate server = authority.serverCertificate();
    // Both names have to be in the certificate, as clients check an address against the IP entries
    // and a host name against the DNS entries.
    const auto names = server.subjectAlternativeNames();
    EXPECT_TRUE(names.contains(QSsl::IpAddressEntry, QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(names.contains(QSsl::DnsEntry, QStringLiteral("localhost")));
    EXPECT_EQ(server.issuerDisplayName(), authority.caCertificate().subjectDisplayName());
    // The mask keeps the read bits of group and others. Zero means that neither may read the CA's
    // private key.
    EXPECT_EQ(QFile::permissions(authority.caKeyPath()) & (QFile::ReadOther | QFile::ReadGroup), 0);

    // A TLS handshake that trusts only this CA succeeds for both names.
    DemoPlatform platform(authority);
    ASSERT_TRUE(platform.listen());
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        EXPECT_EQ(awaitTask(connectTrusting(platform.port(), authority.caCertificate(), host)),
                  QAbstractSocket::UnknownSocketError);
    }
}

// Runs ensure() four times on one directory: on an empty one, on intact files, with a damaged
// server certificate and with the CA key gone. The files are compared byte by byte with those of
// the first run, so each step shows what was kept and what was made anew.
TEST(CertificateAuthority, reusesValidMaterialAndRepairsWhatIsBroken)
{
    QTemporaryDir directory;
    CertificateAuthority first(directory.path());
    ASSERT_TRUE(first.ensure());
    const QByteArray caPem = readFile(first.caCertificatePath());
    const QByteArray serverPem = readFile(first.serverCertificatePath());

    CertificateAuthority again(directory.path());
    ASSERT_TRUE(again.ensure());
    EXPECT_EQ(readFile(again.caCertificatePath()), caPem);
    EXPECT_EQ(readFile(again.serverCertificatePath()), serverPem);

    // Only the server certificate is overwritten here. The CA files stay intact, so the same CA
    // can issue a new one and clients that trust it need no change.
    QFile damaged(first.serverCertificatePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a certificate");
    damaged.close();
    CertificateAuthority repaired(directory.path());
    ASSERT_TRUE(repaired.ensure());
    EXPECT_EQ(readFile(repaired.caCertificatePath()), caPem) << "the trusted CA must survive";
    EXPECT_NE(readFile(repaired.serverCertificatePath()), serverPem);
    EXPECT_FALSE(repaired.serverCertificate().isNull());

    // Without its key the CA can sign nothing more, so a new CA is expected, and the server
    // certificate has to name that new one as its issuer.
    QFile::remove(first.caKeyPath());
    CertificateAuthority renewed(directory.path());
    ASSERT_TRUE(renewed.ensure());
    EXPECT_NE(readFile(renewed.caCertificatePath()), caPem);
    EXPECT_EQ(renewed.serverCertificate().issuerDisplayName(),
              renewed.caCertificate().subjectDisplayName());
}

TEST(DemoPlatformProgram, printsItsOriginServesAndExitsCleanlyOnSigterm)
{
    QTemporaryDir directory;
    const QString caDirectory = directory.filePath(QStringLiteral("ca"));
    DemoPlatformProcess program;
    ASSERT_TRUE(awaitTask(program.start(caDirectory), std::chrono::seconds(30)))
        << program.errorString().toStdString();
    EXPECT_EQ(program.origin().scheme(), QStringLiteral("https"));
    EXPECT_EQ(program.origin().host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(program.origin().path().isEmpty());

    // Opened on the directory the program was given, so the CA trusted below is the one on disk
    // there. The handshake succeeds only if the program serves a certificate from it.
    CertificateAuthority authority(caDirectory);
    ASSERT_TRUE(authority.ensure());
    EXPECT_EQ(awaitTask(connectTrusting(quint16(program.origin().port()), authority.caCertificate(),
                                        QStringLiteral("127.0.0.1"))),
              QAbstractSocket::UnknownSocketError);
    DemoClient client(program.origin(), trustingOnly(authority.caCertificate()));
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("/login/"))).status, 200);

    // The comparison needs an exit code that is present and zero. An empty optional fails it too.
    EXPECT_EQ(awaitTask(program.stop()), std::optional<int>(0));
    EXPECT_TRUE(program.process().readAllStandardOutput().isEmpty())
        << "the listening line is the only output";
}

TEST(DemoPlatformProgram, refusesToStartWithoutACaDirectory)
{
    QProcess program;
    // The port is given and the error text must name --ca-dir, which ties the exit code to the
    // missing directory and not to some other failure.
    program.start(DemoPlatformProcess::executablePath(), {QStringLiteral("--port"), "0"});
    ASSERT_TRUE(program.waitForFinished(10'000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(program.readAllStandardError().contains("--ca-dir"));
}

} // namespace
