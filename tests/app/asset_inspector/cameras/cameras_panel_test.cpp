/*
 * Drives NativeCamerasPanel as a user would, through widgets found by object name, and checks what
 * the panel, its media viewer and the temporary directory then hold. openPanel() builds the page
 * state, panel and themed window and waits for the first library; openItem() then clicks a row and
 * waits for its viewer. Tests that need special demo behaviour mostly set it through dashcam()
 * before opening the panel. Loading, playback and some clean-up finish in the event loop, so they
 * are awaited, while checks without a wait require the effect to be immediate.
 */
#include "app/asset_inspector/cameras/dashcam_capture_form.h"
#include "app/asset_inspector/cameras/dashcam_media_viewer.h"
#include "app/asset_inspector/cameras/native_cameras_panel.h"
#include "app/map_engines/native_map_metrics.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/dashcam_routes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// An upper bound and not a delay: a wait ends as soon as its condition holds, so a generous limit
// costs time only when a test fails.
constexpr auto kLimit = 10s;

} // namespace

// The cameras page of a camera asset, hosted as the inspector hosts it (in
// a scrolling column under a theme), against the demo platform. Downloads
// land in a temporary directory of the test's own, so that what is left
// behind can be seen.
class CamerasPanelTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        // The old value is kept for TearDown. The variable must change before the panel downloads
        // anything, or the files would land elsewhere and leftovers() would miss them. m_temp
        // already exists by now, so its own place is not affected.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        m_api = signedInApi();
        for (const QString &id : fleet().assetsOf({DemoFleet::kManagerClientId})) {
            // Takes the first of the manager's assets whose id divides by four, so 8 would do and
            // 6 would not. The assertion below stops the test if the demo fleet has none.
            if (id.toLongLong() % 4 == 0) {
                m_assetId = id;
                break;
            }
        }
        ASSERT_FALSE(m_assetId.isEmpty());
    }

    void TearDown() override
    {
        // The order matters: the panel inside the host was given raw pointers to the state and the
        // API, so the widgets go first, then what they point to.
        m_host.reset();
        m_state.reset();
        m_api.reset();
        // The theme is shared by the whole process, so a test that ended in dark, even through a
        // failed assertion, would otherwise colour the next one.
        platformTheme().setValue(CVTheme::light);
        // qgetenv() gives an empty array for an unset variable as well as an empty one, so both
        // cases end with TMPDIR unset.
        if (m_previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemp);
    }

    // With `onPage`, the panel is on a page pushed over the window's first.
    NativeCamerasPanel *openPanel(bool touch = false, QSize size = QSize(440, 900),
                                  bool onPage = false)
    {
        // A test may open the panel more than once, as the touch test does. The old host has to go
        // before m_state is replaced, because its panel still points at the old state.
        m_host.reset();
        m_state = std::make_unique<AssetInspectorPageState>();
        // The expected account is the one signedInApi() signs in, so the session check passes
        // until a test changes the session. Errors reported through onError collect in m_errors,
        // which lets tests tell platform errors from those a viewer shows itself.
        AssetInspectorPageContext context {
            .api = m_api.get(),
            .asset = LiveMapAsset::fromJson(m_assetId, fleet().asset(m_assetId)),
            .expectedWebsiteUserId = QString::number(DemoPlatformFixture::kDemoManagerId),
            .onError = [this](const LiveMapException &error) { m_errors.append(error.message()); },
            .pinnedSession = nullptr,
            .state = m_state.get(),
        };
        auto *panel = new NativeCamerasPanel(context, touch);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("asset-details"));
        scroll->setWidgetResizable(true);
        scroll->setWidget(panel);
        // As the live map's asset panel: the page's surface is the panel's
        // own, and its sheet colours every label and button in the theme's
        // shade, while the palette stays the application's.
        scroll->viewport()->setAutoFillBackground(false);
        panel->setAutoFillBackground(false);
        const auto paintPanel = [scroll] {
            const bool dark = platformTheme().value() == CVTheme::dark;
            scroll->setStyleSheet(
                QStringLiteral(
                    "#asset-details { background: %1; } QLabel, QPushButton { color: %2; }")
                    .arg(dark ? QStringLiteral("#232323") : QStringLiteral("#ffffff"),
                         dark ? QStringLiteral("#f4f6f8") : QStringLiteral("#1d2329")));
        };
        // With scroll as the context object, the connection ends when the scroll area is
        // destroyed, though the theme notifier lives on.
        QObject::connect(&platformTheme(), &ChangeNotifier::changed, scroll, paintPanel);
        // The signal comes only with a change, so the colours of the theme already in force are
        // applied by hand once.
        paintPanel();
        if (onPage) {
            m_navigator = new Navigator;
            // An empty first page lies under the asset page, so that going back has somewhere to
            // land and the navigator starts with two routes.
            m_root = m_navigator->push(new Route(QStringLiteral("/"), new QWidget));
            m_page = m_navigator->push(new Route(QStringLiteral("/asset"), scroll));
            m_host = std::make_unique<CVThemeHost>(m_navigator);
        } else {
            m_host = std::make_unique<CVThemeHost>(scroll);
        }
        m_host->resize(size);
        m_host->show();
        // A widget reports hasFocus() only in the active window, and the full-screen tests wait
        // for exactly that.
        QApplication::setActiveWindow(m_host.get());
        m_state->setMuted(false);
        // An EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the panel is therefore still returned, with library() empty.
        EXPECT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
        return panel;
    }

    // Searches only the page of the library now loaded, which must be present, and skips items
    // without a media path. The result is empty if no item fits.
    QString mediaOf(NativeCamerasPanel *panel, DashcamMediaType type) const
    {
        for (const DashcamMedia &media : panel->library()->media) {
            if (media.mediaType == type && media.mediaPath)
                return media.id;
        }
        return {};
    }

    // Opens the item's row and waits until its viewer shows the file (or
    // fails).
    DashcamMediaViewer *openItem(NativeCamerasPanel *panel, const QString &mediaId)
    {
        auto *tap = panel->findChild<QPushButton *>(QStringLiteral("dashcam-capture-") + mediaId);
        // Without a row for the item the result is null, so callers must check the viewer before
        // using it.
        if (!tap)
            return nullptr;
        tap->click();
        DashcamMediaViewer *viewer = nullptr;
        const QString name = QStringLiteral("dashcam-viewer-") + m_assetId + u'-' + mediaId;
        // The viewer is looked up again on each poll, since it may not exist until the click has
        // been handled. The outcome of the wait is not returned: after a timeout the viewer may be
        // null or have neither file nor error, which the callers' own assertions catch.
        awaitCondition(
            [&] {
                viewer = panel->findChild<DashcamMediaViewer *>(name);
                return viewer && (viewer->file() || viewer->error());
            },
            kLimit);
        return viewer;
    }

    // Widgets a theme change made are shown by the event loop.
    static void settle()
    {
        // The condition never holds, so this runs the event loop for the full 200 ms; the false
        // result is expected.
        awaitCondition([] { return false; }, 200ms);
    }

    // Gives the live demo state, so a change takes effect for later requests. Set a page size
    // before openPanel() if the first load should use it.
    static DemoDashcam &dashcam() { return demo().state().feature<DemoDashcam>(); }

    QStringList leftovers() const
    {
        // Looks only directly inside the temporary directory and counts files and folders alike,
        // so one open capture appears as one entry.
        return QDir(m_temp.path())
            .entryList({QStringLiteral("corvessen-camera-*")},
                       QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlasts the
    // widgets that keep files in it.
    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    std::unique_ptr<LiveMapApi> m_api;
    QString m_assetId;
    std::unique_ptr<AssetInspectorPageState> m_state;
    // A QPointer, because the window's widgets are deleted together with the host; it then reads
    // as null instead of dangling.
    QPointer<Navigator> m_navigator;
    // The tasks returned by push() are kept so that they are not dropped while their routes are
    // still in use.
    QCoro::Task<QVariant> m_root;
    QCoro::Task<QVariant> m_page;
    std::unique_ptr<CVThemeHost> m_host;
    QStringList m_errors;
};

TEST_F(CamerasPanelTest, AFilterReloadsFromTheFirstPageWithOnlyItsMedia)
{
    NativeCamerasPanel *panel = openPanel();
    ASSERT_TRUE(panel->library());
    auto *media = panel->findChild<QComboBox *>(QStringLiteral("dashcam-filter-media"));
    ASSERT_TRUE(media && media->isVisible());
    // Setting the index in code does not emit activated(), which Qt reserves for a choice by the
    // user, so the signal is sent by hand.
    media->setCurrentIndex(2);
    Q_EMIT media->activated(2);
    // Checked without waiting, because the next wait depends on it: were the old library still
    // there, that wait would end at once with unfiltered media.
    EXPECT_FALSE(panel->library().has_value()) << "a filter change shows the checking state";
    ASSERT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
    ASSERT_FALSE(panel->library()->media.isEmpty());
    for (const DashcamMedia &item : panel->library()->media)
        EXPECT_EQ(item.mediaType, DashcamMediaType::photo) << item.id.toStdString();
    EXPECT_EQ(panel->state().filters().mediaType, DashcamMediaType::photo);
    EXPECT_EQ(panel->state().pageNumber(), 1);
}

TEST_F(CamerasPanelTest, TouchMakesTheViewTabsAndFilterFieldsTaller)
{
    struct Case
    {
        bool touch;
        int tabs;
        int fields;
    };
    // Each round rebuilds the panel, as touch is fixed when it is constructed. Tab heights must
    // match exactly, while the fields may be taller than the minimum, for example 50 where 48 is
    // asked for.
    for (const Case c : {Case {false, 36, 48}, Case {true, 48, 56}}) {
        NativeCamerasPanel *panel = openPanel(c.touch);
        ASSERT_TRUE(panel->library()) << c.touch;
        // Lets the layout finish, so the heights measured below are the final ones.
        settle();
        auto *library = panel->findChild<QPushButton *>(QStringLiteral("dashcam-tab-library"));
        ASSERT_TRUE(library && library->isVisible());
        EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("dashcam-navigation"))->height(),
                  c.tabs)
            << c.touch;
        EXPECT_EQ(library->height(), c.tabs) << c.touch;
        for (const char *name : {"dashcam-filter-media-field", "dashcam-filter-camera-field"})
            EXPECT_GE(panel->findChild<QWidget *>(QString::fromLatin1(name))->height(), c.fields)
                << name << " " << c.touch;
    }
}

TEST_F(CamerasPanelTest, FilterMenusTakeTheMapMenuColourOfTheThemeInForce)
{
    NativeCamerasPanel *panel = openPanel();
    auto *media = panel->findChild<QComboBox *>(QStringLiteral("dashcam-filter-media"));
    ASSERT_TRUE(media);
    // The last choice is not the current one, so it shows the menu's own
    // background.
    const auto menuColour = [media](const QString &name) {
        media->showPopup();
        settle();
        saveScreenshot(media->view()->window(), name);
        // Only the viewport is grabbed, without the popup's frame. The sample lies three pixels in
        // from the bottom right corner, at (197, 117) in a 200 by 120 image, which falls in the
        // last row and clear of its text.
        const QImage shot = media->view()->viewport()->grab().toImage();
        media->hidePopup();
        return shot.pixelColor(shot.width() - 3, shot.height() - 3);
    };
    const QColor light = menuColour(QStringLiteral("dashcam-filter-menu-light"));
    EXPECT_EQ(light, NativeMapMetrics::menuSurface(panel));
    platformTheme().setValue(CVTheme::dark);
    settle();
    const QColor dark = menuColour(QStringLiteral("dashcam-filter-menu-dark"));
    // The expected colour is asked for again after the theme change, since menuSurface() follows
    // the theme in force. The comparison below rules out both answers staying the same.
    EXPECT_EQ(dark, NativeMapMetrics::menuSurface(panel));
    EXPECT_NE(dark, light);
}

TEST_F(CamerasPanelTest, OpeningARowBringsItToTheTopOfThePage)
{
    // Six items in a window only 420 high make the page longer than the view, so there is
    // something to scroll.
    dashcam().pageSize = 6;
    NativeCamerasPanel *panel = openPanel(false, QSize(440, 420));
    auto *scroll = qobject_cast<QScrollArea *>(m_host->child());
    ASSERT_TRUE(scroll);
    const QList<DashcamMedia> &items = panel->library()->media;
    ASSERT_GE(items.size(), 4);
    // In the middle: its open preview makes the page long enough for its
    // row to reach the top.
    const QString id = items.at(2).id;
    auto *row = panel->findChild<QWidget *>(QStringLiteral("dashcam-library-item-") + id);
    ASSERT_TRUE(row);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    panel->findChild<QPushButton *>(QStringLiteral("dashcam-capture-") + id)->click();
    // Worked out anew on every poll, since the row and the scroll range move while the preview
    // opens. The bar cannot pass its maximum: a row at 500 with a maximum of 380 gives a target of
    // 380.
    const auto target
        = [&] { return std::min(row->mapTo(scroll->widget(), QPoint(0, 0)).y(), bar->maximum()); };
    // The first condition keeps the wait from ending at the starting position, where a target of 0
    // would already match.
    EXPECT_TRUE(
        awaitCondition([&] { return bar->value() > 0 && bar->value() == target(); }, kLimit))
        << bar->value() << " of " << target();
}

TEST_F(CamerasPanelTest, NextAndPreviousWalkThePagesAndAFilterGoesBackToTheFirst)
{
    // One item per page gives enough pages to walk and lets the first item's id tell one page from
    // the next.
    dashcam().pageSize = 1;
    NativeCamerasPanel *panel = openPanel();
    auto *next = panel->findChild<QPushButton *>(QStringLiteral("dashcam-next"));
    auto *previous = panel->findChild<QPushButton *>(QStringLiteral("dashcam-previous"));
    auto *label = panel->findChild<QLabel *>(QStringLiteral("dashcam-page"));
    ASSERT_TRUE(next && previous && label);
    ASSERT_TRUE(next->isVisible() && next->isEnabled());
    EXPECT_EQ(label->text(), QStringLiteral("Page 1"));
    EXPECT_FALSE(previous->isEnabled());
    const QString first = panel->library()->media.first().id;

    next->click();
    // Relies on the click emptying the library at once, as the filter test shows for a filter
    // change; otherwise the wait would end on the old page.
    ASSERT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
    EXPECT_EQ(label->text(), QStringLiteral("Page 2"));
    EXPECT_NE(panel->library()->media.first().id, first);
    next->click();
    ASSERT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
    EXPECT_EQ(label->text(), QStringLiteral("Page 3"));

    previous->click();
    ASSERT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
    EXPECT_EQ(label->text(), QStringLiteral("Page 2"));

    // Done from page 2, so that the return to page 1 below is a real change. As with the media
    // filter, activated() is sent by hand.
    auto *camera = panel->findChild<QComboBox *>(QStringLiteral("dashcam-filter-camera"));
    camera->setCurrentIndex(1);
    Q_EMIT camera->activated(1);
    ASSERT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
    EXPECT_EQ(panel->state().pageNumber(), 1);
    EXPECT_FALSE(previous->isEnabled());
    for (const DashcamMedia &item : panel->library()->media)
        EXPECT_EQ(item.source, DashcamSource::front);
}

TEST_F(CamerasPanelTest, AnUndecodableClipShowsTheFailureAndLeavesNoFolder)
{
    // Set before the panel opens, so the clip downloaded below is already one the player cannot
    // decode.
    dashcam().undecodableClips = true;
    NativeCamerasPanel *panel = openPanel();
    DashcamMediaViewer *viewer = openItem(panel, mediaOf(panel, DashcamMediaType::video));
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->error().has_value());
    EXPECT_EQ(*viewer->error(),
              QStringLiteral("This capture could not be opened. Please try again."));
    EXPECT_FALSE(viewer->file().has_value());
    // Checked as soon as the error shows: the downloaded clip must be gone by then, not only when
    // the viewer closes.
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(m_errors.isEmpty()) << "a player failure is no platform error";

    // "Try again" downloads anew.
    dashcam().undecodableClips = false;
    // The retry happens in the same viewer, so the pointer stays in use, and the new download must
    // leave exactly one entry behind.
    auto *again = viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-try-again"));
    ASSERT_TRUE(again);
    again->click();
    EXPECT_TRUE(awaitCondition([viewer] { return viewer->file().has_value(); }, kLimit));
    EXPECT_EQ(leftovers().size(), 1);
}

TEST_F(CamerasPanelTest, EscapeClosesFullScreenAndGivesTheFocusBack)
{
    NativeCamerasPanel *panel = openPanel();
    const QString photo = mediaOf(panel, DashcamMediaType::photo);
    DashcamMediaViewer *viewer = openItem(panel, photo);
    ASSERT_TRUE(viewer && viewer->file())
        << (viewer && viewer->error() ? viewer->error()->toStdString() : std::string());
    auto *open = viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-open"));
    ASSERT_TRUE(open);
    auto *tap = panel->findChild<QPushButton *>(QStringLiteral("dashcam-capture-") + photo);
    // click() does not move the focus, so it is placed on the row first. That gives the end of the
    // test a known widget for the focus to return to.
    tap->setFocus();
    ASSERT_TRUE(awaitCondition([tap] { return tap->hasFocus(); }, kLimit));
    open->click();
    QWidget *overlay = nullptr;
    // The overlay is searched for from the host, since it covers the window and not just the
    // panel. Waiting for its focus matters because the key press below goes to whichever widget
    // has the focus.
    ASSERT_TRUE(awaitCondition(
        [&] {
            overlay = m_host->findChild<QWidget *>(QStringLiteral("dashcam-fullscreen"));
            return viewer->fullscreen() && overlay && overlay->hasFocus();
        },
        kLimit));
    EXPECT_EQ(overlay->geometry(), m_host->rect());
    saveScreenshot(m_host.get(), QStringLiteral("dashcam-fullscreen-photo-light"));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the viewer must have left full screen by
    // the next lines. An accepted event shows that the key was used and not passed on.
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_FALSE(viewer->fullscreen());
    EXPECT_TRUE(awaitCondition([tap] { return tap->hasFocus(); }, kLimit));
    EXPECT_TRUE(viewer->file().has_value()) << "closing full screen keeps the file shown";
}

TEST_F(CamerasPanelTest, BackWhileFullScreenLeavesFullScreenThenThePage)
{
    NativeCamerasPanel *panel = openPanel(false, QSize(440, 900), true);
    const QString photo = mediaOf(panel, DashcamMediaType::photo);
    // Guarded pointers, because the second step back deletes the viewer and the wait at the end
    // looks for exactly that.
    QPointer<DashcamMediaViewer> viewer = openItem(panel, photo);
    ASSERT_TRUE(viewer && viewer->file());
    viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-open"))->click();
    QPointer<QWidget> overlay;
    ASSERT_TRUE(awaitCondition(
        [&] {
            overlay = m_host->findChild<QWidget *>(QStringLiteral("dashcam-fullscreen"));
            return viewer->fullscreen() && overlay && overlay->isVisible();
        },
        kLimit));
    // While full screen is open the route carries a local back step with its own label. maybePop()
    // uses that step up first, which is why the route count below stays at two.
    EXPECT_EQ(m_navigator->currentRoute()->localBackLabel(), QStringLiteral("Close full screen"));

    // Back: full screen goes, the page stays.
    ASSERT_TRUE(m_navigator->maybePop());
    // The overlay may be deleted already or only hidden and still awaiting deletion; either counts
    // as closed.
    EXPECT_TRUE(!overlay || !overlay->isVisible());
    EXPECT_FALSE(viewer->fullscreen());
    EXPECT_EQ(m_navigator->routes().size(), 2);
    EXPECT_FALSE(m_navigator->currentRoute()->localBackLabel());
    EXPECT_TRUE(viewer->file().has_value());
    // Back again: the page goes, and the viewer and its file with it.
    ASSERT_TRUE(m_navigator->maybePop());
    // The route leaves the list at once, but the widgets and their file may go later, so those are
    // awaited.
    EXPECT_EQ(m_navigator->routes().size(), 1);
    EXPECT_TRUE(awaitCondition([&] { return !viewer && leftovers().isEmpty(); }, kLimit))
        << "the viewer goes with its page, and its file with it";
}

// The page leaving otherwise (popped outright) still takes full screen with
// it.
TEST_F(CamerasPanelTest, ThePageLeavingClosesFullScreen)
{
    NativeCamerasPanel *panel = openPanel(false, QSize(440, 900), true);
    QPointer<DashcamMediaViewer> viewer = openItem(panel, mediaOf(panel, DashcamMediaType::photo));
    ASSERT_TRUE(viewer && viewer->file());
    viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-open"))->click();
    ASSERT_TRUE(awaitCondition([&] { return viewer->fullscreen(); }, kLimit));
    // pop() removes the page itself, where maybePop() would first have spent the local back step
    // on closing full screen.
    ASSERT_TRUE(m_navigator->pop());
    // The viewer may already be destroyed with its page, so a null pointer passes as well.
    EXPECT_TRUE(!viewer || !viewer->fullscreen());
    const QWidget *overlay = m_host->findChild<QWidget *>(QStringLiteral("dashcam-fullscreen"));
    EXPECT_TRUE(!overlay || !overlay->isVisible());
}

TEST_F(CamerasPanelTest, HidingThePageDeletesTheShownFileAndForgetsTheLibrary)
{
    NativeCamerasPanel *panel = openPanel();
    DashcamMediaViewer *viewer = openItem(panel, mediaOf(panel, DashcamMediaType::photo));
    ASSERT_TRUE(viewer && viewer->file());
    EXPECT_EQ(leftovers().size(), 1);

    // A refresh that still lists the item keeps its row, viewer and file.
    QPointer<DashcamMediaViewer> kept(viewer);
    // The path is kept for comparison: a viewer that was rebuilt or a file that was downloaded
    // again would show up as a null pointer or another path.
    const std::optional<QString> file = viewer->file();
    panel->_load();
    // Must be true straight after the call, or the next wait would end before the refresh had even
    // begun.
    EXPECT_TRUE(panel->state().refreshing());
    ASSERT_TRUE(awaitCondition([panel] { return !panel->state().refreshing(); }, kLimit));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->file(), file);
    EXPECT_EQ(leftovers().size(), 1);
    // The review the refresh went through still answers the viewer.
    kept->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-open"))->click();
    ASSERT_TRUE(awaitCondition([&] { return kept && kept->fullscreen(); }, kLimit))
        << panel->error().value_or(QString()).toStdString();
    m_host->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-close"))->click();

    // Muting has to clear up before it returns: no event loop runs between this call and the two
    // checks, so the file and the library must already be gone.
    m_state->setMuted(true);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(panel->library().has_value());

    // Back on the tab: a fresh load with a fresh session check.
    m_state->setMuted(false);
    EXPECT_TRUE(awaitCondition([panel] { return panel->library().has_value(); }, kLimit));
    // The list is back, but the item opened earlier is not downloaded again.
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(CamerasPanelTest, AClipPlaysToItsEndAndThenAgainFromTheStart)
{
    NativeCamerasPanel *panel = openPanel();
    DashcamMediaViewer *viewer = openItem(panel, mediaOf(panel, DashcamMediaType::video));
    ASSERT_TRUE(viewer && viewer->file())
        << (viewer && viewer->error() ? viewer->error()->toStdString() : std::string());
    QMediaPlayer *player = viewer->player();
    ASSERT_TRUE(player);
    auto *play = viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-play"));
    auto *time = viewer->findChild<QLabel *>(QStringLiteral("dashcam-time"));
    ASSERT_TRUE(play && time);
    // Only the position is fixed; the length after the slash depends on the clip.
    EXPECT_TRUE(time->text().startsWith(QStringLiteral("0:00 / ")));
    // The second round shows that a clip which has reached its end can be started again with the
    // same button.
    for (int round = 0; round < 2; ++round) {
        play->click();
        ASSERT_TRUE(awaitCondition(
            [player] { return player->playbackState() == QMediaPlayer::PlayingState; }, kLimit))
            << "round " << round;
        // Only the first round takes pictures, and only when they are wanted. The window is made
        // taller for the open capture form, and the theme returns to light before the test goes
        // on.
        if (round == 0 && screenshotsWanted()) {
            panel->findChild<DashcamCaptureForm *>()->openCapture(DashcamMediaType::video);
            m_host->resize(440, 1240);
            awaitCondition([player] { return player->position() > 0; }, kLimit);
            settle();
            saveScreenshot(m_host.get(), QStringLiteral("dashcam-clip-playing-light"));
            platformTheme().setValue(CVTheme::dark);
            settle();
            saveScreenshot(m_host.get(), QStringLiteral("dashcam-clip-playing-dark"));
            platformTheme().setValue(CVTheme::light);
        }
        ASSERT_TRUE(awaitCondition(
            [player] { return player->mediaStatus() == QMediaPlayer::EndOfMedia; }, kLimit))
            << "round " << round;
        EXPECT_EQ(play->text(), QStringLiteral("Play clip"));
    }
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(CamerasPanelTest, FullScreenShowsTheClipOverTheWindowInBothThemes)
{
    NativeCamerasPanel *panel = openPanel();
    DashcamMediaViewer *viewer = openItem(panel, mediaOf(panel, DashcamMediaType::video));
    ASSERT_TRUE(viewer && viewer->file());
    viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-play"))->click();
    viewer->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-open"))->click();
    ASSERT_TRUE(awaitCondition([viewer] { return viewer->fullscreen(); }, kLimit));
    auto *title = m_host->findChild<QLabel *>(QStringLiteral("dashcam-fullscreen-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(),
              dashcamSourceLabel(viewer->media().source) + QStringLiteral(" · Clip"));
    // The result is ignored on purpose: the wait only lets the clip run past 300 ms so that the
    // picture shows a frame, and a slow player does not fail the test here.
    awaitCondition([viewer] { return viewer->player()->position() > 300; }, kLimit);
    saveScreenshot(m_host.get(), QStringLiteral("dashcam-fullscreen-light"));
    platformTheme().setValue(CVTheme::dark);
    settle();
    saveScreenshot(m_host.get(), QStringLiteral("dashcam-fullscreen-dark"));
    m_host->findChild<QAbstractButton *>(QStringLiteral("dashcam-fullscreen-close"))->click();
    EXPECT_FALSE(viewer->fullscreen());
    // Either no overlay is left or it is hidden, as its deletion may come later.
    EXPECT_FALSE(
        m_host->findChild<QWidget *>(QStringLiteral("dashcam-fullscreen"))
        && m_host->findChild<QWidget *>(QStringLiteral("dashcam-fullscreen"))->isVisible());
}

TEST_F(CamerasPanelTest, ASubmittedSnapshotOpensTheRequestsViewAtOnce)
{
    NativeCamerasPanel *panel = openPanel();
    auto *form = panel->findChild<DashcamCaptureForm *>();
    ASSERT_TRUE(form);
    // The form is opened and submitted directly, so this covers what follows a request and not the
    // buttons that lead to it.
    form->openCapture(DashcamMediaType::photo);
    form->submit();
    auto *notice = panel->findChild<QLabel *>(QStringLiteral("dashcam-request-notice"));
    ASSERT_TRUE(awaitCondition([&] { return notice->isVisible(); }, kLimit));
    EXPECT_EQ(notice->text(),
              QStringLiteral("Request queued. Captures will appear after the camera responds and "
                             "uploads."));
    EXPECT_TRUE(panel->state().requestsShown());
    EXPECT_EQ(panel->findChild<QPushButton *>(QStringLiteral("dashcam-tab-requests"))->text(),
              QStringLiteral("Requests (1)"));
    EXPECT_FALSE(form->model().captureType().has_value()) << "the form closed";
    // The demo platform must have received exactly one request. Its id then names the card, which
    // ties what is shown to what was sent.
    ASSERT_EQ(dashcam().requests.size(), 1);
    auto *card = panel->findChild<QWidget *>(QStringLiteral("dashcam-request-")
                                             + dashcam().requests.first().id);
    ASSERT_TRUE(card);
    auto *status = card->findChild<QLabel *>(QStringLiteral("dashcam-request-status"));
    ASSERT_TRUE(status);
    // Style sheet colours reach a widget's palette when it is polished. Without this call the
    // palette could still hold the colour from before the host's sheet was applied.
    status->ensurePolished();
    EXPECT_EQ(status->palette().color(QPalette::WindowText), CV::accent(panel))
        << "the host's label colour does not win over the status colour";
}

TEST_F(CamerasPanelTest, TheCaptureLocationIsShownOnlyWhileTheReviewIsStillCurrent)
{
    NativeCamerasPanel *panel = openPanel();
    QList<std::pair<double, double>> shown;
    QObject::connect(panel, &NativeCamerasPanel::showLocation, panel,
                     [&](double latitude, double longitude) {
                         shown.append({latitude, longitude});
                     });
    // A copy, since the panel drops its library later in the test and a reference into it would
    // dangle.
    const DashcamMedia media = panel->library()->media.first();
    ASSERT_TRUE(media.latitude && media.longitude);
    ASSERT_TRUE(openItem(panel, media.id));
    auto *show = panel->findChild<QPushButton *>(QStringLiteral("dashcam-show-location"));
    ASSERT_TRUE(show && show->isVisible());
    show->click();
    // The signal does not come with the click itself, because the session is checked first, so it
    // has to be awaited.
    ASSERT_TRUE(awaitCondition([&] { return !shown.isEmpty(); }, kLimit));
    EXPECT_DOUBLE_EQ(shown.first().first, *media.latitude);
    EXPECT_DOUBLE_EQ(shown.first().second, *media.longitude);

    // Another account signed in meanwhile: nothing is shown, the page
    // withdraws its library and says why.
    **session() = QStringLiteral("another-session");
    show->click();
    ASSERT_TRUE(awaitCondition([panel] { return panel->error().has_value(); }, kLimit));
    // Still the one entry from the first click: the refused request must not have sent a position
    // before its error appeared.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(*panel->error(), QStringLiteral("Your account changed. Reopen Cameras."));
    EXPECT_FALSE(panel->library().has_value());
    EXPECT_TRUE(leftovers().isEmpty());
}
