#pragma once

// The boot screen end to end, as the host has it: one engine with the
// platform services a test registers, the real keyring, PAM and sign-in
// window, and the app against the in-process demo platform.
#include "app/auth/auth_gate.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/boot/boot_screen.h"
#include "app/boot/boot_screen_branded_card.h"
#include "app/boot/main.h"
#include "app/launcher/launcher_screen.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme.h"
#include "platform/connectivity/connectivity.h"
#include "platform/local_auth/pam_local_authentication.h"
#include "platform/local_auth/password_prompt_dialog.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/web_auth/web_engine_auth_session.h"
#include "tests/app/auth/auth_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <QUuid>
#include <QWebEnginePage>

namespace auth_test {

using namespace std::chrono_literals;

inline constexpr auto kPageLimit = 30s;

inline const QString kFlag = QStringLiteral("corvessen.has_logged_in");
inline const QString kValue = QStringLiteral("corvessen.session_cookie");

inline const QString kSubmitDemoUser
    = QStringLiteral("document.querySelector('input[name=username]').value = 'demo@corvessen.test';"
                     "document.querySelector('input[name=password]').value = 'demo-password';"
                     "document.querySelector('form').submit();");

inline std::optional<QString> primarySession()
{
    for (const QNetworkCookie &cookie : primaryCookieStore().cookiesFor(platformRoot())) {
        if (cookie.name() == "sessionid" && !cookie.value().isEmpty())
            return QString::fromUtf8(cookie.value());
    }
    return std::nullopt;
}

// The machine's connection as the test sets it: on or off line, or on
// line through another network.
class ScriptedConnectivity : public Connectivity
{
public:
    bool isOnline() const override { return m_online; }
    void setOnline(bool online)
    {
        m_online = online;
        Q_EMIT connectionsChanged(online);
    }

private:
    bool m_online = true;
};

// The host as the library meets it: one engine with the platform services
// registered, and a "corvessen/web_tabs" menu that records what it is told.
class BootFlowTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        platformTheme().setValue(CVTheme::light);
        awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));

        keychain = new KeychainSecureStorage(nullptr,
                                             QStringLiteral("corvessen-boot-")
                                                 + QUuid::createUuid().toString(QUuid::Id128));
        signInWindow = new WebEngineAuthSession;
        engine.registerPlugin(keychain);
        engine.registerPlugin(signInWindow);
        QObject::connect(signInWindow, &WebEngineAuthSession::pageReady, signInWindow,
                         [this](QWebEnginePage *page) {
                             signInPage = page;
                             ++signInWindowsOpened;
                             pageLoaded = false;
                             QObject::connect(page, &QWebEnginePage::loadFinished, page,
                                              [this](bool ok) { pageLoaded = ok; });
                         });
        webTabsMenu.setMethodCallHandler([this](MethodCall call) -> QCoro::Task<QVariant> {
            return recordMenuCall(std::move(call), &menuAvailability);
        });
    }

    void TearDown() override
    {
        closeApp();
        if (signInPage)
            signInWindow->cancel();
        platformTheme().setValue(std::nullopt);
    }

    static QCoro::Task<QVariant> recordMenuCall(MethodCall call, QVariantList *availability)
    {
        if (call.method == u"setAvailable")
            availability->append(call.arguments);
        co_return QVariant();
    }

    // Local authentication as the host has it, answering every prompt.
    void useLocalAuthentication(const QString &service, bool submit = true)
    {
        auto *authentication = new PamLocalAuthentication(nullptr, pam.checker(service));
        engine.registerPlugin(authentication);
        QObject::connect(authentication, &PamLocalAuthentication::promptShown, authentication,
                         [this] { ++prompts; });
        answerPrompts(*authentication, submit, 50ms);
    }

    void startApp()
    {
        app = new CorvessenApp(CorvessenConfig::fromBuild());
        app->resize(1100, 760);
        app->show();
    }

    void closeApp()
    {
        if (app)
            app->deleteLater();
        awaitCondition([&] { return app.isNull(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    BootScreen *boot() const { return app->bootScreen(); }

    bool waitForCard(const QString &title)
    {
        return awaitCondition(
            [&] { return boot()->shownCard() && boot()->shownCard()->title == title; }, kPageLimit);
    }

    QString shownTitle() const
    {
        return boot()->shownCard() ? boot()->shownCard()->title : QStringLiteral("(no card)");
    }

    BrandedCard *card() const { return boot()->findChild<BrandedCard *>(); }

    void pressCardButton()
    {
        ASSERT_TRUE(awaitCondition([&] { return card() && card()->primaryButton()->isVisible(); }));
        card()->primaryButton()->click();
    }

    // Pictures are for a person to look at, never checked: a run that takes
    // none waits for nothing, one that does gives the web views a moment to
    // paint their pages.
    void shoot(QWidget *widget, const QString &name)
    {
        if (!screenshotsWanted())
            return;
        QTest::qWait(500);
        saveScreenshot(widget, name);
    }

    // The user signs in as the demo user in the sign-in window.
    void signInInWindow()
    {
        ASSERT_TRUE(awaitCondition([&] { return signInPage && pageLoaded; }, kPageLimit))
            << "the sign-in page did not load";
        signInPage->runJavaScript(kSubmitDemoUser);
    }

    bool waitForHome()
    {
        return awaitCondition(
            [&] { return boot()->isReady() && boot()->homeShown() && boot()->launcher(); },
            kPageLimit);
    }

    QAbstractButton *launcherButton(const QString &name) const
    {
        for (auto *button : boot()->launcher()->findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

    CVCard *launcherCard(const QString &name) const
    {
        for (auto *card : boot()->launcher()->findChildren<CVCard *>()) {
            if (card->accessibleName() == name)
                return card;
        }
        return nullptr;
    }

    void tap(CVCard *card)
    {
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center());
    }

    std::optional<QString> keychainEntry(const QString &key)
    {
        return awaitTask(keychain->read(key));
    }

    // A sign-in on a fresh device, up to the native home.
    void signInFromWelcome()
    {
        startApp();
        ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen")))
            << shownTitle().toStdString();
        pressCardButton();
        signInInWindow();
        ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
        ASSERT_TRUE(awaitCondition([] { return primarySession().has_value(); }));
    }

    UiEngine engine;
    MethodChannel webTabsMenu {QStringLiteral("corvessen/web_tabs"), MethodChannel::Side::Host,
                               &engine};
    // What each "setAvailable" said: true, false, or the commands that apply.
    QVariantList menuAvailability;
    QPointer<KeychainSecureStorage> keychain;
    QPointer<WebEngineAuthSession> signInWindow;
    QPointer<QWebEnginePage> signInPage;
    bool pageLoaded = false;
    int signInWindowsOpened = 0;
    int prompts = 0;
    PamServices pam;
    QPointer<CorvessenApp> app;
};

} // namespace auth_test
