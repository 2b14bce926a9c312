#include "host/extra_ca_certificates.h"

#include "host/host_log.h"

#include <QSslCertificate>
#include <QSslConfiguration>

bool trustExtraCaCertificates(bool demoBuild)
{
    const QString path = qEnvironmentVariable("CORVESSEN_EXTRA_CA_CERTS");
    if (!demoBuild || path.isEmpty())
        return false;
    const auto certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty()) {
        debugPrint(lcHost(),
                   QStringLiteral("[CV-BOOT] no certificate in CORVESSEN_EXTRA_CA_CERTS"));
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}
