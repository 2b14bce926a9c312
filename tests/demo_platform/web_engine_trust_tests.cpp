// runTests({.webEngine = true}) must make QtWebEngine trust the demo CA, or
// every web-view test would fail on a certificate error instead of its own
// subject.
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/timed_wait.h"

#include <gtest/gtest.h>

#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

QCoro::Task<std::optional<bool>> load(QWebEnginePage *page, QUrl url)
{
    page->load(url);
    co_return co_await waitForSignal(page, &QWebEnginePage::loadFinished, std::chrono::seconds(20));
}

TEST(WebEngineTrust, aWebViewLoadsDemoPlatformPagesWithoutCertificateErrors)
{
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QStringList certificateErrors;
    QObject::connect(&page, &QWebEnginePage::certificateError,
                     [&certificateErrors](const QWebEngineCertificateError &error) {
                         certificateErrors.append(error.description());
                     });
    const QUrl url = DemoPlatformFixture::instance().origin().resolved(QUrl("/login/"));

    const auto loaded = awaitTask(load(&page, url), std::chrono::seconds(25));

    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(*loaded);
    EXPECT_TRUE(certificateErrors.isEmpty()) << certificateErrors.join(u' ').toStdString();
    EXPECT_EQ(page.title(), QStringLiteral("Sign in"));
}

} // namespace
