#pragma once

#include "tools/demo_platform/certificate_authority.h"
#include "tools/demo_platform/demo_platform.h"

#include <gtest/gtest.h>

#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

#include <memory>

// The one in-process demo platform of a test executable, started on first
// use on a free port of 127.0.0.1. Its CA lives in the private HOME that
// runTests() made (the same CA that runTests() imports for QtWebEngine), and
// QtNetwork trusts it through QSslConfiguration::defaultConfiguration(), so
// clients under test connect over real TLS without any exception to
// certificate checks. Use only from the main thread.
class DemoPlatformFixture
{
public:
    // The fixture accounts (see tools/demo_platform/fixtures/accounts.json).
    static constexpr qint64 kDemoManagerId = 101;
    static constexpr qint64 kDemoAdminId = 1;
    // Neither a superuser nor one of the build's test accounts.
    static constexpr qint64 kDemoViewerId = 102;

    // Throws std::runtime_error when the CA or the server cannot be set up.
    static DemoPlatformFixture &instance();
    // "$HOME/demo-ca" of the test process.
    static QString caDirectory();

    QUrl origin() const { return m_platform->origin(); }
    DemoPlatform &platform() { return *m_platform; }
    DemoState &state() { return m_platform->state(); }
    const CertificateAuthority &certificateAuthority() const { return m_authority; }
    QString caCertificatePath() const { return m_authority.caCertificatePath(); }

    // Forgets sessions, tokens, knobs and feature state.
    void reset() { m_platform->state().reset(); }

    // A session made directly in the platform's state, as the sign-in road
    // would make it, and its "sessionid" and "csrftoken" cookies for the
    // platform's origin, host-only: set them with the origin as URL
    // (QNetworkCookieJar::setCookiesFromUrl, QWebEngineCookieStore::setCookie).
    DemoState::Session signIn(qint64 websiteUserId = kDemoManagerId);
    QList<QNetworkCookie> sessionCookies(const DemoState::Session &session) const;

    ~DemoPlatformFixture();

private:
    DemoPlatformFixture();

    CertificateAuthority m_authority;
    std::unique_ptr<DemoPlatform> m_platform;
};

// A GoogleTest fixture whose every test starts from a clean platform state.
class DemoPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override { DemoPlatformFixture::instance().reset(); }

    static DemoPlatformFixture &demo() { return DemoPlatformFixture::instance(); }
};

// While it lives, the platform answers `method` `pattern` with `response`;
// then its own route is back.
class DemoRouteOverride
{
public:
    DemoRouteOverride(QByteArray method, QString pattern, DemoResponse response);
    ~DemoRouteOverride();
    DemoRouteOverride(const DemoRouteOverride &) = delete;
    DemoRouteOverride &operator=(const DemoRouteOverride &) = delete;

private:
    QByteArray m_method;
    QString m_pattern;
    Router::AsyncHandler m_original;
};

// A JSON reply of exactly `bytes` bytes, for a client's reply cap.
DemoResponse demoJsonReplyOf(qint64 bytes);

// The demo's maintenance records stand under the fixture fleet's ids: the
// maintenance client at `client` (0 is the manager's own, 1 the client it
// may search for) and the asset at `place` (from 1) of that client's list.
QString demoMaintenanceClientId(int client = 0);
QString demoMaintenanceAssetId(int place, int client = 0);

namespace detail {
// Stops the in-process platform; runTests() calls it before QApplication
// goes away.
void releaseDemoPlatformFixture();
} // namespace detail
