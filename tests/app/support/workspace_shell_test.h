#pragma once

#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkCookie>
#include <QPointer>

#include <optional>

// A signed-in user's workspace against the in-process demo platform: the
// primary web profile carries the user's session, and the shell shows in the
// app's theme in a navigator of its own window, as the app shows it, so that
// its dialogs and menus open there. Every test ends signed out, with no theme choice and no
// wallpaper.
class WorkspaceShellTest : public DemoPlatformTest
{
protected:
    void TearDown() override
    {
        delete navigator.data();
        awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"),
                                                    platformUrl(QStringLiteral("/"))));
        platformTheme().setValue(std::nullopt);
        platformWallpaper().setValue(std::nullopt);
    }

    static QUrl platformUrl(const QString &pathAndQuery)
    {
        return QUrl(CorvessenConfig::fromBuild().platformOrigin() + pathAndQuery);
    }

    // Signs the primary web profile in as the account: its pages load as
    // that user's.
    DemoState::Session signInPages(qint64 websiteUserId = DemoPlatformFixture::kDemoManagerId)
    {
        const DemoState::Session session = demo().signIn(websiteUserId);
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            EXPECT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));
        return session;
    }

    // What every test's workspace starts from: this build's platform, the
    // first tab's address and the workspace in front.
    static WebviewShellOptions shellOptions(std::optional<QUrl> target)
    {
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.targetUrl = std::move(target);
        options.nativeFeatures = true;
        return options;
    }

    // Shows a workspace of `options` in a new window `width` wide, active.
    WebviewShell *showShell(WebviewShellOptions options, int width = 1280)
    {
        delete navigator.data();
        shell = new WebviewShell(std::move(options));
        navigator = new Navigator;
        navigator->push(new Route(QStringLiteral("/"), new CVThemeHost(shell, true)));
        navigator->resize(width, 800);
        navigator->show();
        QApplication::setActiveWindow(navigator);
        return shell;
    }

    void resizeWindow(int width) { navigator->resize(width, navigator->height()); }

    WebviewShellState &state() const { return *shell->state(); }

    UiEngine engine;
    QPointer<Navigator> navigator;
    QPointer<WebviewShell> shell;
};
