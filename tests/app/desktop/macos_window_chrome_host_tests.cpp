/*
 * Puts the app's window chrome into the host's real main window and checks that both sides agree
 * on insets and hit regions. SetUp builds a page with an app bar and hands it to the engine view;
 * metrics then travel from host to chrome, and the bar's regions travel back. Both directions go
 * through the event loop, so tests wait for agreement before they read positions or classify
 * presses.
 */
#include "app/desktop/macos_app_bar.h"
#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "host/window_chrome.h"
#include "tests/host/workspace_fixture.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The library's chrome in the real host's main window.
class ChromeOnHostTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        // The base class must run first, since the main window and engine used below come from it.
        WorkspaceFixture::SetUp();
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new MacosAppBar(QStringLiteral("Vehicles"));
        auto *action = new QPushButton(QStringLiteral("Filter"));
        action->setFixedSize(60, 30);
        bar->setActions({action});
        layout->addWidget(bar);
        layout->addStretch();
        // The chrome gets the fixture's own engine, the one its messages to the host have to pass
        // through.
        chrome = new MacosWindowChrome(page, nullptr, &engine);
        mainWindow->engineView()->setContent(chrome);
    }

    WindowChrome &hostChrome() const { return *mainWindow->windowChrome(); }

    // Gives the widget's rectangle in the engine view's coordinates, the space the host's regions
    // use. The widget must be a descendant of that view.
    QRectF inContent(const QWidget *widget) const
    {
        return {QPointF(widget->mapTo(mainWindow->engineView(), QPoint(0, 0))),
                QSizeF(widget->size())};
    }

    // The host holds, for the current content size, the bar's regions.
    bool hostHoldsTheBarsRegions() const
    {
        // The expected rectangles are worked out anew on each try, because the layout may still be
        // moving. Drag regions must match in order, title first and then the trailing strip.
        return awaitCondition([this] {
            const WindowChromeHitRegions &regions = hostChrome().hitRegions();
            const QList<QRectF> drag {inContent(bar->titleRegion()),
                                      inContent(bar->trailingRegion())};
            return regions.holdsFor(QSizeF(mainWindow->engineView()->size()))
                && regions.drag == drag
                && regions.interactive == QList<QRectF> {inContent(bar->actionsRegion())};
        });
    }

    MacosAppBar *bar = nullptr;
    MacosWindowChrome *chrome = nullptr;
};

} // namespace

TEST_F(ChromeOnHostTest, theHeaderLinesUpWithTheHostsControls)
{
    // Until the host's answer arrives the chrome works with default metrics, so nothing else is
    // worth comparing before this.
    ASSERT_TRUE(awaitCondition([this] {
        return chrome->metrics().leadingInset() == hostChrome().titleBarLeadingInset();
    }));
    EXPECT_EQ(chrome->metrics().trailingInset(), hostChrome().titleBarTrailingInset());
    EXPECT_EQ(chrome->metrics().height(), WindowChrome::kTitleBarHeight);
    EXPECT_FALSE(chrome->metrics().fullScreen());
    // The bar lays itself out again through the event loop once the
    // metrics change, which takes a while on a loaded machine.
    EXPECT_TRUE(awaitCondition([this] {
        // Widget positions are whole pixels while the inset is a real number, hence the rounding.
        return bar->titleRegion()->x() == qRound(hostChrome().titleBarLeadingInset());
    })) << bar->titleRegion()->x();
    EXPECT_EQ(bar->height(), 52);
}

TEST_F(ChromeOnHostTest, theHostAcceptsTheRegionsAndGetsThemAgainAfterAResize)
{
    ASSERT_TRUE(hostHoldsTheBarsRegions());

    // A width 150 pixels smaller moves the trailing strip and makes regions recorded for the old
    // size stale, so the wait succeeds only after a new send.
    mainWindow->resize(mainWindow->width() - 150, mainWindow->height());
    EXPECT_TRUE(hostHoldsTheBarsRegions());
}

TEST_F(ChromeOnHostTest, theTitleDragsTheWindowAndTheActionsStayWithTheContent)
{
    ASSERT_TRUE(hostHoldsTheBarsRegions());
    const TitleBand band {WindowChrome::kTitleBarHeight, hostChrome().titleBarLeadingInset(),
                          double(mainWindow->engineView()->width())};
    const QSizeF size(mainWindow->engineView()->size());
    // Feeds the centre of a widget to the host's own press logic together with the regions it
    // received.
    const auto pressAt = [&](const QWidget *widget) {
        return classifyTitleBarPress(hostChrome().hitRegions(), size, band,
                                     inContent(widget).center(), false);
    };

    EXPECT_EQ(pressAt(bar->titleRegion()), TitleBarPress::Drag);
    EXPECT_EQ(pressAt(bar->actionsRegion()), TitleBarPress::PassOn);
}
