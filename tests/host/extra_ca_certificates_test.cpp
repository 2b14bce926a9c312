#include "host/extra_ca_certificates.h"

#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

// Sets CORVESSEN_EXTRA_CA_CERTS to the demo platform's CA for one test and
// puts the process's trust back afterwards.
class ExtraCaCertificatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("CORVESSEN_EXTRA_CA_CERTS",
                DemoPlatformFixture::instance().caCertificatePath().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("CORVESSEN_EXTRA_CA_CERTS");
        QSslConfiguration::setDefaultConfiguration(m_saved);
    }

    static bool trusted(const QSslCertificate &certificate)
    {
        return QSslConfiguration::defaultConfiguration().caCertificates().contains(certificate);
    }

    const QSslCertificate demoCa
        = QSslCertificate::fromPath(DemoPlatformFixture::instance().caCertificatePath(), QSsl::Pem)
              .value(0);

private:
    const QSslConfiguration m_saved = QSslConfiguration::defaultConfiguration();
};

TEST_F(ExtraCaCertificatesTest, aShippedBuildIgnoresTheEnvironment)
{
    ASSERT_FALSE(demoCa.isNull());
    QSslConfiguration withoutDemoCa = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = withoutDemoCa.caCertificates();
    authorities.removeAll(demoCa);
    withoutDemoCa.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(withoutDemoCa);

    EXPECT_FALSE(trustExtraCaCertificates(false));
    EXPECT_FALSE(trusted(demoCa));
    EXPECT_TRUE(trustExtraCaCertificates(true));
    EXPECT_TRUE(trusted(demoCa));
}

} // namespace
