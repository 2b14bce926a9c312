/*
 * Builds UnreachablePanel with all three callbacks and with only the first, and compares the
 * buttons and texts it then shows. The captions are read from the child widgets in the order
 * findChildren returns them, so the expected lists fix the order as well as the choice of buttons.
 */
#include "app/webview/unreachable_panel.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QStringList buttonLabels(const QWidget &panel)
{
    QStringList labels;
    for (const QAbstractButton *button : panel.findChildren<QAbstractButton *>())
        labels.append(button->text());
    return labels;
}

} // namespace

// The panel's content in order; the ways out that the page has no action
// for (an isolated user's pages have no pre-starts) are left out.
TEST(UnreachablePanelTest, offersTheWaysOutThePageHas)
{
    auto *panel = new UnreachablePanel([] {}, [] {}, [] {}, nullptr);
    CVThemeHost host(panel, true);
    panel->setMessage(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
    EXPECT_EQ(buttonLabels(*panel), (QStringList {"Pre-starts", "Try again", "Back to home"}));
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("offline"))->text(),
              "Synced pre-starts work offline where supported. Reconnect for assets marked "
              "\"Connection required\".");
    // A bare net:: code is kept as the detail, while the plain sentence further down becomes the
    // message and leaves the detail empty.
    EXPECT_EQ(panel->detail(), "net::ERR_CONNECTION_REFUSED");
    host.resize(720, 560);
    host.show();
    saveScreenshot(&host, QStringLiteral("unreachable-panel"));

    // Only "Try again" remains here, so the first callback is the one behind that button.
    UnreachablePanel isolated([] {}, {}, {}, nullptr);
    isolated.setMessage(QStringLiteral("Could not load this page. Please try again."));
    EXPECT_EQ(buttonLabels(isolated), QStringList {"Try again"});
    EXPECT_EQ(isolated.message(), "Could not load this page. Please try again.");
    EXPECT_EQ(isolated.detail(), "");
}
