/*
 * Checks the address rules of the running configuration against literal addresses, most of them
 * built on the origin it reports itself, so the same expectations hold on whichever host the
 * process uses. The suite names carry the control flow: PlatformAddressRules runs in both modes,
 * DemoDeployment skips itself in the configured mode, and ConfiguredDeployment skips itself
 * outside it. DeploymentModes joins them by starting this executable again in the configured mode
 * with a filter on suite names. A renamed suite must be renamed in that filter too.
 */
#include "app/branding/brand.h"
#include "app/branding/brand_p.h"
#include "app/config/config.h"
#include "tests/app/config/deployment.h"
#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A value made anew on each call. The calls agree because what they read does not change while the
// process runs.
CorvessenConfig config()
{
    return CorvessenConfig::fromBuild();
}

// Expected addresses are made by appending a path such as "/map/" straight to this string, so they
// depend on it having no trailing slash. The first test pins that.
QString origin()
{
    return config().platformOrigin();
}

// The platform's authority ("host" or "host:port") and host alone.
QString authority()
{
    return QUrl(origin()).authority();
}

QString host()
{
    return QUrl(origin()).host();
}

// Compares addresses as they go over the wire. QUrl's default text form decodes some escapes,
// which would hide a difference in escaping.
QString encoded(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// The value of `name` as a form-decoding server reads it.
QString formValue(const QUrl &url, const QString &name)
{
    for (const QString &item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (item.left(equals) != name)
            continue;
        // A plus is turned into a space before the escapes are decoded, so an escaped plus
        // survives: "a%2Bb" becomes "a+b". In the other order it would end up as "a b".
        QByteArray value = item.mid(equals + 1).toLatin1().replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    // A null string when no item of the query has that name.
    return {};
}

TEST(PlatformAddressRules, originIsHttpsOnTheBrandsHostWithoutTrailingSlash)
{
    EXPECT_EQ(origin(), QStringLiteral("https://") + Brand::current().platformHost);
    EXPECT_FALSE(origin().endsWith(QLatin1Char('/')));
    EXPECT_EQ(config().universalLinkHost(), host());
    // The home address is the bare origin, without even the root slash. nativeWebEntryUrl is
    // expected to take both forms as the home page.
    EXPECT_EQ(encoded(config().homeUrl()), origin());
    EXPECT_FALSE(CorvessenConfig::isLocalDevelopment);
    EXPECT_EQ(config().appName(), Brand::current().displayName);
    // Anchored at both ends: "1.2.3" matches, "1.2" and "1.2.3-beta" do not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(config().appVersion())
                    .hasMatch())
        << config().appVersion().toStdString();
}

// A default-constructed configuration has no host to compare with. The addresses include some
// without a host, because a plain comparison would find two empty hosts equal and accept them.
TEST(PlatformAddressRules, anEmptyConfigurationOwnsNoAddress)
{
    const CorvessenConfig none;
    for (const QString &address : {origin(), origin() + QStringLiteral("/map/"),
                                   QStringLiteral("https:/"), QStringLiteral("/map/"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(none.isPlatformUrl(QUrl(address)));
    }
}

TEST(PlatformAddressRules, pageAddressesAreOnThePlatform)
{
    const std::pair<QUrl, const char *> pages[] = {
        {config().loginUrl(), "/app-logout/"},
        {config().appsUrl(), "/apps/"},
        {config().helpUrl(), "/guides/"},
        {config().profileUrl(), "/profile/"},
        {config().systemSettingsUrl(), "/settings/"},
        {config().usersPermissionsUrl(), "/users-2/"},
        {config().shippingLogsUrl(), "/shipping-logs-2/"},
        {config().inductionsUrl(), "/inductions/"},
        {config().kioskEnrolUrl(), "/kiosk/enrol/"},
        {config().installerUrl(), "/installer-page/"},
        {config().webPrestartUrlFor(42), "/pre-start/?asset_id=42"},
    };
    // The whole encoded address is compared, so a lost trailing slash or an extra parameter fails
    // as well as a wrong path.
    for (const auto &[url, pathAndQuery] : pages) {
        SCOPED_TRACE(pathAndQuery);
        EXPECT_TRUE(config().isPlatformUrl(url));
        EXPECT_EQ(encoded(url), origin() + QLatin1String(pathAndQuery));
    }
}

TEST(PlatformAddressRules, exchangeTokenReachesThePlatformUnaltered)
{
    // The second token would split into two parameters if it were not escaped, and its plus would
    // be read as a space. The third holds a '#', which would start a fragment, and a literal
    // "%25", which has to travel as "%2525" to be read back as "%25".
    for (const QString &token :
         {QStringLiteral("abc123"), QStringLiteral("a+b&c=d"), QStringLiteral("sp ace/%25?#é")}) {
        SCOPED_TRACE(token.toStdString());
        const QUrl url = config().exchangeUrlFor(token);
        EXPECT_EQ(url.path(), QStringLiteral("/app-exchange/"));
        // No fragment and no '&' in the encoded query mean that the token sits whole in one
        // parameter, before formValue decodes it.
        EXPECT_FALSE(url.hasFragment());
        EXPECT_EQ(url.query(QUrl::FullyEncoded).count(QLatin1Char('&')), 0);
        EXPECT_EQ(formValue(url, QStringLiteral("token")), token);
    }
}

TEST(PlatformAddressRules, aiPanelAsksForFallbackExceptForTheFleetAgent)
{
    // The agent name decides the query: "fleet" is sent alone, while "maintenance" gets
    // "&fallback=1" after it. The strings are compared whole, so the order of the parameters
    // counts too.
    EXPECT_EQ(encoded(config().aiSidebarPanelUrl(QStringLiteral("fleet"))),
              origin() + QStringLiteral("/aichat/panel/?agent=fleet"));
    EXPECT_EQ(encoded(config().aiSidebarPanelUrl(QStringLiteral("maintenance"))),
              origin() + QStringLiteral("/aichat/panel/?agent=maintenance&fallback=1"));
}

TEST(PlatformAddressRules, platformUrlNeedsSchemeHostPortAndNoUserInfo)
{
    // A port that is surely not the platform's own. port(443) gives 443 when the origin names
    // none. If the origin is on 8443 already, 9443 is used, since the case below would otherwise
    // test the platform's own address and expect it to be refused.
    const QString otherPort
        = QUrl(origin()).port(443) == 8443 ? QStringLiteral("9443") : QStringLiteral("8443");
    // Scheme and host are compared without regard to case, but user info is refused even without a
    // password. The platform's host must be the whole host: neither a label in front of it nor a
    // suffix after it is accepted.
    const std::pair<QString, bool> cases[] = {
        {origin() + QStringLiteral("/map/?asset=1"), true},
        {origin(), true},
        {QStringLiteral("HTTPS://") + authority().toUpper() + QStringLiteral("/"), true},
        {QStringLiteral("http://") + authority() + QStringLiteral("/"), false},
        {QStringLiteral("wss://") + authority() + QStringLiteral("/"), false},
        {QStringLiteral("https://user@") + authority() + QStringLiteral("/"), false},
        {QStringLiteral("https://user:secret@") + authority() + QStringLiteral("/"), false},
        {QStringLiteral("https://sub.") + authority() + QStringLiteral("/"), false},
        {QStringLiteral("https://") + host() + QStringLiteral(".evil.example/"), false},
        {QStringLiteral("https://") + host() + QLatin1Char(':') + otherPort + QStringLiteral("/"),
         false},
        {QStringLiteral("/map/"), false},
        {QString(), false},
    };
    for (const auto &[address, expected] : cases) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(config().isPlatformUrl(QUrl(address)), expected);
    }
}

TEST(PlatformAddressRules, onlyHttpsOriginsAreAllowed)
{
    EXPECT_TRUE(CorvessenConfig::isAllowedPlatformOrigin(QUrl(origin())));
    EXPECT_TRUE(
        CorvessenConfig::isAllowedPlatformOrigin(QUrl(QStringLiteral("https://x.example"))));
    EXPECT_FALSE(
        CorvessenConfig::isAllowedPlatformOrigin(QUrl(QStringLiteral("http://x.example"))));
    EXPECT_FALSE(CorvessenConfig::isAllowedPlatformOrigin(QUrl(QStringLiteral("file:///tmp/x"))));
}

TEST(PlatformAddressRules, homePageOpensWithTheDashboardScopeAll)
{
    const QString o = origin();
    // Each scope parameter already in the query is dropped and one with the value "all" goes to
    // the end: "mine&x=1" turns into "x=1" and then "x=1&app_dashboard_scope=all". A name written
    // with escapes, one without a value and a repeated one are dropped alike. The rest keeps its
    // order and spelling, including the empty item in "a=1&&b=2", and a fragment stays behind the
    // query.
    const std::pair<QString, QString> cases[] = {
        {o + QStringLiteral("/?app_dashboard_scope=mine&x=1"),
         o + QStringLiteral("/?x=1&app_dashboard_scope=all")},
        {o, o + QStringLiteral("?app_dashboard_scope=all")},
        {o + QStringLiteral("/"), o + QStringLiteral("/?app_dashboard_scope=all")},
        {o + QStringLiteral("/?app%5Fdashboard%5Fscope=mine&y=2"),
         o + QStringLiteral("/?y=2&app_dashboard_scope=all")},
        {o + QStringLiteral("/?app_dashboard_scope&z=3"),
         o + QStringLiteral("/?z=3&app_dashboard_scope=all")},
        {o + QStringLiteral("/?a=1&&b=2"),
         o + QStringLiteral("/?a=1&&b=2&app_dashboard_scope=all")},
        {o + QStringLiteral("/?app_dashboard_scope=a&app_dashboard_scope=b#top"),
         o + QStringLiteral("/?app_dashboard_scope=all#top")},
        // Not the platform's home page: unchanged.
        {o + QStringLiteral("/map/"), o + QStringLiteral("/map/")},
        {QStringLiteral("https://other.example/?a=1"),
         QStringLiteral("https://other.example/?a=1")},
        {QStringLiteral("http://") + authority() + QStringLiteral("/"),
         QStringLiteral("http://") + authority() + QStringLiteral("/")},
        {QStringLiteral("https://u@") + authority() + QStringLiteral("/"),
         QStringLiteral("https://u@") + authority() + QStringLiteral("/")},
    };
    for (const auto &[address, expected] : cases) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(encoded(config().nativeWebEntryUrl(QUrl(address))), expected);
    }
}

TEST(PlatformAddressRules, authCallbackSchemeAndItsSuffixedForms)
{
    EXPECT_EQ(CorvessenConfig::authCallbackScheme(), QStringLiteral("corvessen-auth"));
    // The scheme matches exactly or when a '-' follows it, even with nothing after the dash.
    // "corvessen-authx" shows why comparing the beginning alone is not enough.
    const std::pair<const char *, bool> cases[] = {
        {"corvessen-auth", true},
        {"corvessen-auth-staging", true},
        {"corvessen-auth-", true},
        {"corvessen-authx", false},
        {"corvessen", false},
        {"https", false},
        {"", false},
    };
    for (const auto &[scheme, expected] : cases) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(CorvessenConfig::isAuthCallbackScheme(QLatin1String(scheme)), expected);
    }
}

TEST(PlatformAddressRules, prestartSerialIsTheLastValueOfItsParameter)
{
    // The result is optional, and the cases below keep two answers apart: a parameter with an
    // empty value gives an empty string, a missing parameter gives no value.
    const auto serial = [](const char *address) {
        return CorvessenConfig::prestartSerialFrom(QUrl(QLatin1String(address)));
    };
    EXPECT_EQ(serial("https://h.example/p/?pre_start_id=7&pre_start_id=9"), QStringLiteral("9"));
    // Both "%20" and '+' are read as a space in the value, and the next case shows that the
    // parameter's name is decoded before it is compared.
    EXPECT_EQ(serial("https://h.example/p/?pre_start_id=A%20B+C"), QStringLiteral("A B C"));
    EXPECT_EQ(serial("https://h.example/p/?pre%5Fstart%5Fid=x"), QStringLiteral("x"));
    EXPECT_EQ(serial("https://h.example/p/?pre_start_id="), QString());
    EXPECT_EQ(serial("https://h.example/p/?x=1"), std::nullopt);
    EXPECT_EQ(serial("https://h.example/p/"), std::nullopt);
}

TEST(PlatformAddressRules, informationSiteBelongsToTheMainBrandOnly)
{
    const bool main = Brand::current().id == Brand::corvessen;
    // Asserted, not just expected, because the values are dereferenced below: a failure here has
    // to end the test first.
    ASSERT_EQ(config().privacyPolicyUrl().has_value(), main);
    ASSERT_EQ(config().trainingPath().has_value(), main);
    if (main) {
        EXPECT_EQ(encoded(*config().privacyPolicyUrl()),
                  QStringLiteral("https://%1/privacy-policy/")
                      .arg(QLatin1String(CORVESSEN_TEST_INFORMATION_SITE_HOST)));
        EXPECT_EQ(*config().trainingPath(), QStringLiteral("/training/"));
    }
    // Outside the condition: the training site's address is expected from every brand, even one
    // that has no training path of its own.
    EXPECT_EQ(encoded(config().trainingSiteUrl(QStringLiteral("/training/videos/"))),
              QStringLiteral("https://%1/training/videos/")
                  .arg(QLatin1String(CORVESSEN_TEST_INFORMATION_SITE_HOST)));
}

TEST(DemoDeployment, brandFollowsTheDemoPlatformOrigin)
{
    if (runsConfiguredDeployment())
        GTEST_SKIP() << "runs against the demo platform only";
    const QUrl demo = DemoPlatformFixture::instance().origin();
    EXPECT_EQ(origin(), QStringLiteral("https://") + demo.authority());
    EXPECT_EQ(Brand::current().platformHost, demo.authority());
    EXPECT_EQ(config().universalLinkHost(), demo.host());
    // Loopback has no registrable domain: cookies stay the demo host's own.
    EXPECT_EQ(config().sessionCookieRootDomain(), demo.host());
    // resolved() replaces the path and keeps the demo's scheme, host and port.
    EXPECT_TRUE(config().isPlatformUrl(demo.resolved(QUrl(QStringLiteral("/map/")))));
    // The demo's port is part of the origin: the default port is another one.
    EXPECT_FALSE(config().isPlatformUrl(QUrl(QStringLiteral("https://%1/").arg(demo.host()))));
}

TEST(DemoDeployment, demoOriginIsTakenOnlyAsABareHttpsOriginOnLoopback)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"https://127.0.0.1:43123", QStringLiteral("127.0.0.1:43123")},
        {"https://127.0.0.1:43123/", QStringLiteral("127.0.0.1:43123")},
        {"https://[::1]:43123", QStringLiteral("[::1]:43123")},
        {"https://localhost:43123", QStringLiteral("localhost:43123")},
        {"https://LocalHost", QStringLiteral("localhost")},
        {"https://192.0.2.7:43123", std::nullopt},
        {"https://app.corvessen.example", std::nullopt},
        {"https://127.0.0.2:43123", std::nullopt},
        {"https://[::2]:43123", std::nullopt},
        {"https://localhost.attacker.example", std::nullopt},
        {"https://127.0.0.1.attacker.example", std::nullopt},
        {"https://attacker.example#127.0.0.1", std::nullopt},
        {"https://127.0.0.1@attacker.example", std::nullopt},
        {"http://127.0.0.1:43123", std::nullopt},
        {"https://127.0.0.1:43123/path", std::nullopt},
        {"https://127.0.0.1:43123/?next=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, host] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(detail::demoPlatformHostFrom(QString::fromLatin1(text)), host);
    }
}

TEST(ConfiguredDeployment, originAndCookieDomainComeFromTheBuildSettings)
{
    if (!runsConfiguredDeployment())
        GTEST_SKIP() << "runs in the child process of DeploymentModes";
    EXPECT_EQ(origin(), QStringLiteral("https://") + QLatin1String(CORVESSEN_TEST_PLATFORM_HOST));
    EXPECT_EQ(config().sessionCookieRootDomain(), QLatin1String(CORVESSEN_TEST_COOKIE_ROOT_DOMAIN));
    EXPECT_EQ(config().informationSiteHost(), QLatin1String(CORVESSEN_TEST_INFORMATION_SITE_HOST));
    // An explicit 443 is the default port of https, so it names the same origin as an address
    // without a port.
    EXPECT_TRUE(config().isPlatformUrl(
        QUrl(QStringLiteral("https://%1:443/map/").arg(CORVESSEN_TEST_PLATFORM_HOST))));
    // Only the query is rewritten: the ":443" stays as it was written.
    EXPECT_EQ(encoded(config().nativeWebEntryUrl(
                  QUrl(QStringLiteral("https://%1:443/").arg(CORVESSEN_TEST_PLATFORM_HOST)))),
              QStringLiteral("https://%1:443/?app_dashboard_scope=all")
                  .arg(CORVESSEN_TEST_PLATFORM_HOST));
}

// The configuration is fixed for the life of a process, so the shipped
// configuration is checked in a child process of this executable.
TEST(DeploymentModes, shippedConfigurationIgnoresMissingMalformedOrRemoteDemoOrigins)
{
    if (runsConfiguredDeployment())
        GTEST_SKIP() << "already the child";
    // Each entry has to leave the child on its build settings. The empty one stands for a variable
    // that is not set at all.
    const std::optional<QString> demoOrigins[] = {
        std::nullopt,
        QStringLiteral("http://127.0.0.1:9"),
        QStringLiteral("https://127.0.0.1:9/path"),
        QStringLiteral("https://user@127.0.0.1:9"),
        QStringLiteral("https://192.0.2.7:9"),
    };
    for (const auto &demoOrigin : demoOrigins) {
        SCOPED_TRACE(demoOrigin.value_or(QStringLiteral("(unset)")).toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kDeploymentVariable), QStringLiteral("configured"));
        // This process has the variable set when it runs against the demo platform, and the copied
        // environment carries it along. Without the removal the "(unset)" round would hand the
        // demo's origin to the child.
        environment.remove(QStringLiteral("CORVESSEN_DEMO_ORIGIN"));
        if (demoOrigin)
            environment.insert(QStringLiteral("CORVESSEN_DEMO_ORIGIN"), *demoOrigin);
        QProcess child;
        child.setProcessEnvironment(environment);
        // With both channels merged, readAll() below also returns what the child wrote to standard
        // error, so a failure message shows it.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Leaves out DemoDeployment, whose tests would skip themselves and trip the SKIPPED check
        // below, and DeploymentModes, which has nothing to do in a child.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=ConfiguredDeployment.*:PlatformAddressRules.*")});
        // The limit is a minute for each round. When it is passed, the assertion leaves the test,
        // and the destructor of QProcess kills the child.
        ASSERT_TRUE(child.waitForFinished(60'000)) << "child did not finish";
        const QString output = QString::fromUtf8(child.readAll());
        // The exit code alone proves little, because GoogleTest also returns 0 when tests are
        // skipped or the filter matches none. Hence the two checks after it: nothing was skipped,
        // and the count after "PASSED ]" does not start with 0.
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
        EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("PASSED +\\] [1-9]"))))
            << output.toStdString();
    }
}

} // namespace
