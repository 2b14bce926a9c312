/*
 * Keeps one demo platform per process in a single slot, which instance() fills on first use and
 * releaseDemoPlatformFixture() empties. Construction follows a fixed order: make the CA, trust it
 * in Qt, then listen. signIn() writes a session into the platform's state, and sessionCookies()
 * turns such a session into cookies. Route overrides swap handlers in the same shared router.
 */
#include "tests/support/demo_platform_fixture.h"

#include "tools/demo_platform/routes/maintenance_routes.h"

#include <QDir>
#include <QSslConfiguration>

#include <stdexcept>

namespace {

std::unique_ptr<DemoPlatformFixture> &fixtureSlot()
{
    static std::unique_ptr<DemoPlatformFixture> slot;
    return slot;
}

// Trusting the CA in the default configuration reaches every
// QNetworkAccessManager and QWebSocket made afterwards.
void trustInQtNetwork(const QSslCertificate &ca)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The default configuration outlives a released fixture, so the CA may already be in it.
    if (configuration.caCertificates().contains(ca))
        return;
    configuration.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace

DemoPlatformFixture &DemoPlatformFixture::instance()
{
    auto &slot = fixtureSlot();
    // A constructor that throws leaves the slot empty, so the next call tries again. A call after
    // a release starts a new platform.
    if (!slot)
        slot.reset(new DemoPlatformFixture());
    return *slot;
}

QString DemoPlatformFixture::caDirectory()
{
    return QDir::home().filePath(QStringLiteral("demo-ca"));
}

DemoPlatformFixture::DemoPlatformFixture()
    : m_authority(caDirectory())
{
    if (!m_authority.ensure())
        throw std::runtime_error("demo platform CA: " + m_authority.errorString().toStdString());
    trustInQtNetwork(m_authority.caCertificate());
    // Built from m_authority, which is declared first and therefore outlives the platform.
    m_platform = std::make_unique<DemoPlatform>(m_authority);
    if (!m_platform->listen())
        throw std::runtime_error("demo platform: " + m_platform->errorString().toStdString());
}

DemoPlatformFixture::~DemoPlatformFixture() = default;

DemoState::Session DemoPlatformFixture::signIn(qint64 websiteUserId)
{
    return state().createSession(websiteUserId);
}

QList<QNetworkCookie> DemoPlatformFixture::sessionCookies(const DemoState::Session &session) const
{
    QNetworkCookie sessionCookie("sessionid", session.key.toLatin1());
    sessionCookie.setHttpOnly(true);
    sessionCookie.setExpirationDate(
        QDateTime::currentDateTimeUtc().addSecs(DemoState::kSessionLifetime.count()));
    // Unlike the session cookie, this one stays readable to page scripts and carries no expiry
    // date.
    QNetworkCookie csrfCookie("csrftoken", session.csrfToken.toLatin1());
    QList<QNetworkCookie> cookies {sessionCookie, csrfCookie};
    for (QNetworkCookie &cookie : cookies) {
        cookie.setPath(QStringLiteral("/"));
        cookie.setSecure(true);
        cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
    }
    return cookies;
}

namespace detail {

void releaseDemoPlatformFixture()
{
    fixtureSlot().reset();
}

} // namespace detail

// The handler is looked up through the members because the parameters have been moved from by
// then; this relies on m_method and m_pattern being declared before m_original. Overrides of the
// same route must end in reverse order, or the last to go puts back another override's response.
DemoRouteOverride::DemoRouteOverride(QByteArray method, QString pattern, DemoResponse response)
    : m_method(std::move(method))
    , m_pattern(std::move(pattern))
    , m_original(DemoPlatformFixture::instance().platform().router().handler(m_method, m_pattern))
{
    DemoPlatformFixture::instance().platform().router().add(
        m_method, m_pattern, [response](const DemoRequest &) { return response; });
}

DemoRouteOverride::~DemoRouteOverride()
{
    DemoPlatformFixture::instance().platform().router().addAsync(m_method, m_pattern, m_original);
}

DemoResponse demoJsonReplyOf(qint64 bytes)
{
    const QByteArray head = R"({"padding":")";
    const QByteArray tail = R"("})";
    DemoResponse response;
    // The wrapper takes 12 + 2 bytes, so a request for 100 gets 86 fill characters; `bytes` must
    // be at least 14.
    response.body = head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
    response.setHeader("Content-Type", "application/json");
    return response;
}

QString demoMaintenanceClientId(int client)
{
    return demoMaintenanceClients().at(client).id;
}

QString demoMaintenanceAssetId(int place, int client)
{
    // Place 1 reads index 0, while `client` already counts from 0.
    return demoMaintenanceClients().at(client).assets.at(place - 1).first;
}
