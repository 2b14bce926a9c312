/*
 * Builds real widget trees with theme hosts, buttons, cards, splashes, sheets and dialogs, and
 * checks how they look and react. A typical test sets the app-wide theme and wallpaper, puts a
 * widget under a CVThemeHost, then reads colours back through the CV functions or from the pixels
 * of a grab. The later tests send wheel, key and mouse events, or open sheets and dialogs through
 * a Navigator, where popping a route completes the task its opener holds. Exposure, focus and
 * routes settle through the event loop, so those tests wait for the condition they depend on
 * before they assert.
 */
#include "app/branding/brand_logo.h"
#include "app/widgets/brand_splash.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme_host.h"
#include "app/widgets/cv_wheel_guard.h"
#include "tests/app/config/theme_fixture.h"
#include "tests/support/async.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

using ThemeHost = ThemeTest;

// Comparing packed 8-bit channels avoids QColor's own equality, which also looks at the colour
// spec and finer channel values. A colour whose alpha was set as a fraction can then equal one
// written in hex.
QRgb rgbaOf(const QColor &colour)
{
    return colour.rgba();
}

// One host lives through every change here, so each step shows that existing content is updated
// without being rebuilt.
TEST_F(ThemeHost, followsTheAppWideChoiceAndKeepsItsContent)
{
    auto *content = new QWidget;
    CVThemeHost host(content);
    // Before a choice is set the theme comes from the platform's brightness, so the expected value
    // is worked out at run time and the test holds on light and dark desktops.
    const CVTheme platformDefault = platformBrightnessIsDark() ? CVTheme::dark : CVTheme::light;
    EXPECT_EQ(CV::of(content), platformDefault);

    platformTheme().setValue(CVTheme::light);
    EXPECT_EQ(CV::of(content), CVTheme::light);
    EXPECT_EQ(rgbaOf(host.palette().color(QPalette::Window)), 0xFFF4F6F8u);

    // Glass without a wallpaper: the theme says glass, everything draws dark.
    platformTheme().setValue(CVTheme::glass);
    EXPECT_EQ(CV::of(content), CVTheme::glass);
    EXPECT_FALSE(CV::glassIsRenderable(content));
    EXPECT_EQ(rgbaOf(CV::cardColour(content)), 0xFF343434u);
    // The tolerance covers alpha rounded to 8 bits: 0.35 becomes 89/255, about 0.349, which is
    // still within 0.003.
    EXPECT_NEAR(CV::cardShadow(content).shadow->colour.alphaF(), 0.35, 0.003);
    EXPECT_FALSE(host.paintingWallpaper());

    platformWallpaper().setValue(makeWallpaper());
    EXPECT_TRUE(CV::glassIsRenderable(content));
    // Renderable glass turns the card into white at alpha 0x26, that is 38/255 or about 15 per
    // cent, and the shadow of the dark fallback goes away.
    EXPECT_EQ(rgbaOf(CV::cardColour(content)), 0x26FFFFFFu);
    EXPECT_FALSE(CV::cardShadow(content).shadow);
    EXPECT_TRUE(host.paintingWallpaper());
    EXPECT_TRUE(host.scope()->wallpaperPainted());

    // Taking the wallpaper away has to undo renderability while the chosen theme is still glass.
    platformWallpaper().setValue(std::nullopt);
    EXPECT_FALSE(CV::glassIsRenderable(content));
    EXPECT_EQ(host.child(), content);
}

TEST_F(ThemeHost, aDependantPlacedBeforeItsAncestorsFollowsTheirScopeOnceShown)
{
    // The dependant moves into its container while the container has no
    // scope; only the container then moves under one.
    QWidget top;
    CVThemeScope *scope = CVThemeScope::attach(&top, {.theme = CVTheme::light});
    auto *container = new QWidget;
    auto *dependant = new QWidget(container);
    int rebuilds = 0;
    // The dependency is made when no ancestor has a scope, so it can't find one at construction
    // and has to pick it up later.
    new CVThemeDependency(dependant, [&rebuilds] { ++rebuilds; });
    container->setParent(&top);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    // How many rebuilds it takes to get on screen is left open, as long as there is one. The count
    // is kept as a baseline for the exact check below.
    const int afterShow = rebuilds;
    EXPECT_GE(afterShow, 1);
    scope->setData({.theme = CVTheme::dark});
    // Exactly one more rebuild per change: a second subscription left over from the reparenting
    // would make it two.
    EXPECT_EQ(rebuilds, afterShow + 1);
}

TEST_F(ThemeHost, onlyTheOutermostPaintingHostPaintsTheWallpaper)
{
    useTheme(CVTheme::glass, true);
    auto *leaf = new QWidget;
    // The second argument says whether a host may paint the wallpaper. The inner host may, but
    // gives way because the outer one above it already does.
    auto *inner = new CVThemeHost(leaf, true);
    CVThemeHost outer(inner);
    outer.resize(320, 200);
    EXPECT_TRUE(outer.paintingWallpaper());
    EXPECT_FALSE(inner->paintingWallpaper());
    // The scope reports a wallpaper painted by any host above, not just its own, and so the leaf
    // can still draw glass.
    EXPECT_TRUE(inner->scope()->wallpaperPainted());
    EXPECT_TRUE(CV::glassIsRenderable(leaf));

    // The wallpaper shows under its veil: opaque, and darker than the file.
    const QImage painted = outer.grab().toImage();
    const QColor centre = painted.pixelColor(160, 100);
    EXPECT_EQ(centre.alpha(), 255);
    // Red and blue together reach at most 510, so a sum above 60 rules out a black centre where
    // the veil would hide the wallpaper altogether.
    EXPECT_GT(centre.blue() + centre.red(), 60);

    // A host that does not paint (a sheet's) leaves the wallpaper to others.
    CVThemeHost sheet(new QWidget, false);
    EXPECT_FALSE(sheet.paintingWallpaper());
    // The theme is still glass in this scope. Only the record that a wallpaper has been painted is
    // missing, because no host above this one paints.
    EXPECT_TRUE(sheet.scope()->glass());
    EXPECT_FALSE(sheet.scope()->wallpaperPainted());
}

// The host begins as the outermost one and paints. Reparenting alone must make it look at its
// ancestors again, since neither theme nor wallpaper changes.
TEST_F(ThemeHost, movingAHostUnderAPaintingHostStopsItsOwnWallpaper)
{
    useTheme(CVTheme::glass, true);
    auto *moved = new CVThemeHost(new QWidget, true);
    EXPECT_TRUE(moved->paintingWallpaper());
    CVThemeHost outer(new QWidget);
    moved->setParent(outer.child());
    EXPECT_FALSE(moved->paintingWallpaper());
    EXPECT_TRUE(moved->scope()->wallpaperPainted());
}

// The app-wide theme is glass with a wallpaper, so a dark result can only come from the theme
// forced on the splash. Colours are read at the logo, a descendant of the splash, to show that the
// forced theme reaches its children.
TEST_F(ThemeHost, forcedSplashThemeDrawsWithoutGlass)
{
    useTheme(CVTheme::glass, true);
    auto *dark = new BrandSplash(CVTheme::dark);
    CVThemeHost host(dark);
    EXPECT_FALSE(CV::glassIsRenderable(dark->logo()));
    EXPECT_EQ(CV::of(dark->logo()), CVTheme::dark);
    EXPECT_EQ(rgbaOf(CV::surface(dark->logo())), 0xFF232323u);
    EXPECT_EQ(dark->indicator()->colour(), QColor(Qt::white));
}

TEST_F(ThemeHost, lightSplashDrawsTheLogoAsASilhouetteInTheLinkColour)
{
    BrandSplash splash(CVTheme::light);
    splash.resize(480, 320);
    EXPECT_EQ(splash.indicator()->colour(), CV::linkOnPaper());
    ASSERT_TRUE(splash.logo()->isLoaded());
    // The logo's own colours are white and the accent; as a silhouette every
    // covered pixel is the link colour (or, at the edges, blends into the page).
    const QImage logo = splash.logo()->grab().toImage();
    // QRect's right and bottom are the last pixels inside the rectangle, hence the inclusive loop
    // bounds below.
    const QRect area = splash.logo()->logoRect();
    const QRgb page = CV::surface(splash.logo()).rgb();
    int silhouette = 0;
    int white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = logo.pixelColor(x, y).rgb();
            silhouette += pixel == CV::linkOnPaper().rgb();
            // White counts only where the page itself isn't white, otherwise plain background
            // inside the logo's rectangle would be taken for the logo's own white.
            white += pixel == qRgb(255, 255, 255) && pixel != page;
        }
    }
    // The link colour must cover over a tenth of the rectangle. For an area of 200 by 50 pixels
    // that means more than 1000 of them, too many to be stray edge pixels.
    EXPECT_GT(silhouette, area.width() * area.height() / 10);
    EXPECT_EQ(white, 0);
}

// The splash has no theme host above it here, so it must follow the app-wide value by itself, also
// when that changes after construction.
TEST_F(ThemeHost, splashFollowsTheAppWideThemeWhenNoneIsForced)
{
    platformTheme().setValue(CVTheme::dark);
    BrandSplash splash;
    EXPECT_EQ(splash.indicator()->colour(), QColor(Qt::white));
    platformTheme().setValue(CVTheme::light);
    EXPECT_EQ(splash.indicator()->colour(), CV::linkOnPaper());
}

// One case of the button table: the theme and wallpaper to set up, the button's own colour and
// state, and the two colours expected from them.
struct ButtonRow
{
    const char *name;
    CVTheme theme;
    bool wallpaper;
    // Without a value the button keeps its default colour, which is the brand accent while it is
    // enabled.
    std::optional<QColor> colour;
    bool enabled;
    QColor background;
    QColor foreground;
};

// Takes the colour by value, so the caller's copy keeps its alpha.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// An opaque colour decides its own text colour, while a translucent one takes it from the theme:
// the same colour gets dark text on light and white text on glass. Disabled buttons ignore the
// accent, and glass without a wallpaper falls back to the dark theme's disabled colours.
TEST_F(ThemeHost, buttonColoursFollowThemeColourAndState)
{
    // Alpha 0x80 is 128/255, about half, so what lies behind the button shows through.
    const QColor translucent = QColor::fromRgba(0x80C0392B);
    const ButtonRow rows[] = {
        {"default", CVTheme::light, false, std::nullopt, true, CV::brandAccent(),
         CV::onColour(CV::brandAccent())},
        {"opaque colour", CVTheme::dark, false, QColor::fromRgba(0xFFFFFFFF), true,
         QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFF1C2733)},
        {"translucent on light", CVTheme::light, false, translucent, true, translucent,
         QColor::fromRgba(0xFF1C2733)},
        {"translucent on glass", CVTheme::glass, true, translucent, true, translucent, Qt::white},
        {"disabled light", CVTheme::light, false, std::nullopt, false, QColor::fromRgba(0xFFCBD3DA),
         withAlpha(QColor::fromRgba(0xFF1C2733), 0.38)},
        {"disabled dark", CVTheme::dark, false, std::nullopt, false, QColor::fromRgba(0xFF3C3C3C),
         QColor::fromRgba(0xFF7C858E)},
        {"disabled glass", CVTheme::glass, true, std::nullopt, false, withAlpha(Qt::black, 0.28),
         withAlpha(Qt::white, 0.5)},
        {"disabled glass without wallpaper", CVTheme::glass, false, std::nullopt, false,
         QColor::fromRgba(0xFF3C3C3C), QColor::fromRgba(0xFF7C858E)},
    };
    // Each row builds its own button and host. The host goes out of scope at the end of the pass,
    // so no widget from one row sees the next row's theme.
    for (const ButtonRow &row : rows) {
        SCOPED_TRACE(row.name);
        useTheme(row.theme, row.wallpaper);
        auto *button = new CVButton(QStringLiteral("Sign In"));
        // A button is enabled through its action, not through setEnabled, so leaving the action
        // out is what makes the disabled rows disabled.
        if (row.enabled)
            button->setOnPressed([] {});
        button->setColour(row.colour);
        CVThemeHost host(button);
        EXPECT_EQ(button->isEnabled(), row.enabled);
        EXPECT_EQ(rgbaOf(button->backgroundColour()), rgbaOf(row.background));
        EXPECT_EQ(rgbaOf(button->foregroundColour()), rgbaOf(row.foreground));
    }
}

TEST_F(ThemeHost, buttonRunsItsActionOnlyWhenItHasOne)
{
    int presses = 0;
    CVButton button(QStringLiteral("Continue"), [&presses] { ++presses; });
    button.resize(240, button.sizeHint().height());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // An empty function takes the action away again, so the second click must leave the count at
    // 1.
    button.setOnPressed({});
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST_F(ThemeHost, cardReactsOnlyWithATapAction)
{
    CVCard card(new QWidget);
    card.resize(200, 120);
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    // There is no action to run yet; the press only has to pass without harm.
    QTest::mouseClick(&card, Qt::LeftButton);

    int taps = 0;
    card.setOnTap([&taps] { ++taps; });
    // The tap action also makes the card focusable, which lets Return work as a second way to
    // trigger it: one click and one key press give two taps.
    EXPECT_EQ(card.focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(&card, Qt::LeftButton);
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(taps, 2);

    // Presses in the margin are outside the card.
    card.setMargin(QMargins(20, 20, 20, 20));
    // With a margin of 20 the card's visible part starts at (20, 20), so a press at (5, 5) lands
    // on the widget but not on the card.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taps, 2);
}

TEST_F(ThemeHost, cardPaintsItsColourInsideItsMargin)
{
    platformTheme().setValue(CVTheme::dark);
    auto *card = new CVCard;
    card->setMargin(QMargins(12, 12, 12, 12));
    auto *page = new QWidget;
    // The page fills itself with its palette's background, which gives the margin a known colour
    // that differs from the card's.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    CVThemeHost host(page);
    host.resize(240, 160);
    // The grab lays out and renders the tree without showing a window. The card's margin is 12, so
    // x = 120 is well inside it and x = 2 is ten pixels to the left of its edge.
    const QImage image = host.grab().toImage();
    EXPECT_EQ(image.pixelColor(120, 80).rgb(), QColor::fromRgba(0xFF343434).rgb());
    // Outside the card, the page colour (the shadow is faint there).
    EXPECT_NE(image.pixelColor(2, 80).rgb(), QColor::fromRgba(0xFF343434).rgb());
}

TEST_F(ThemeHost, pressesInsideHostsAreReportedOncePerPress)
{
    QSignalSpy presses(&CVPointerActivity::instance(), &CVPointerActivity::pressed);
    auto *leaf = new QWidget;
    // Two nested hosts both enclose the leaf, so a report from each of them would count one press
    // twice.
    CVThemeHost outer(new CVThemeHost(leaf, false));
    outer.resize(200, 200);
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
    QTest::mouseClick(leaf, Qt::LeftButton);
    EXPECT_EQ(presses.count(), 1);
    QTest::mouseClick(leaf, Qt::LeftButton);
    EXPECT_EQ(presses.count(), 2);

    // This window has no theme host, so its press must leave the count at 2.
    QWidget outside;
    outside.resize(100, 100);
    outside.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outside));
    QTest::mouseClick(&outside, Qt::LeftButton);
    EXPECT_EQ(presses.count(), 2);
}

// What no theme host holds (the host's menus, a scroll bar under a style
// sheet) takes the application's palette: it follows the chosen theme, and
// goes back to the desktop's without a choice.
TEST_F(ThemeHost, theApplicationPaletteFollowsTheChosenTheme)
{
    // Taken before the host and any choice exist, so that the last check can compare with the
    // untouched palette.
    const QPalette desktop = QApplication::palette();
    CVThemeHost host(new QWidget);
    platformTheme().setValue(CVTheme::dark);
    // The menu and the scroll area are created under dark and kept through the switch to light, so
    // both new and existing widgets are covered.
    QMenu menu;
    QScrollArea styled;
    styled.setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    for (const QWidget *loose :
         std::initializer_list<const QWidget *> {&menu, styled.verticalScrollBar()})
        EXPECT_LT(loose->palette().color(QPalette::Window).lightness(), 128);
    platformTheme().setValue(CVTheme::light);
    EXPECT_TRUE(
        awaitCondition([&] { return menu.palette().color(QPalette::Window).lightness() > 128; }));
    platformTheme().setValue(std::nullopt);
    EXPECT_EQ(QApplication::palette(), desktop);
}

// A wheel over a form's control, as a mouse sends it.
void wheelDown(QWidget *target)
{
    const QPointF at(5, 5);
    // An angle of -120 is one notch of an ordinary wheel towards the user. There is no pixel delta
    // and no scroll phase, which a touchpad would supply.
    QWheelEvent wheel(at, target->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// A long form: scrolling over its controls scrolls the form and changes
// none of them, whether one of them has the keyboard focus or not.
TEST_F(ThemeHost, theWheelScrollsAFormPastItsControlsFocusedOrNot)
{
    auto *scroll = new QScrollArea;
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    auto *spin = new QSpinBox;
    spin->setValue(50);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setValue(50);
    auto *date = new QDateEdit(QDate(2024, 5, 1));
    const QList<QWidget *> controls {combo, spin, slider, date};
    for (QWidget *control : controls)
        column->addWidget(control);
    // The extra space makes the form far taller than the 300 pixel host, so there is always room
    // to scroll down.
    column->addSpacing(2000);
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    CVThemeHost host(scroll);
    host.resize(300, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Collects the four values as variants, so one comparison covers controls of different types.
    const auto values = [&] {
        return QList<QVariant> {combo->currentIndex(), spin->value(), slider->value(),
                                date->date()};
    };
    const QList<QVariant> before = values();
    for (const bool focused : {false, true}) {
        for (QWidget *control : controls) {
            // Starting from the top each time means a positive position can only come from the
            // wheel sent in this pass, not from an earlier control.
            scroll->verticalScrollBar()->setValue(0);
            if (focused) {
                control->setFocus();
                ASSERT_TRUE(awaitCondition([&] { return control->hasFocus(); }));
            }
            wheelDown(control);
            EXPECT_GT(scroll->verticalScrollBar()->value(), 0)
                << control->metaObject()->className() << (focused ? " focused" : "");
        }
    }
    // Compared once after all eight wheels, four controls without and with focus set by the test.
    EXPECT_EQ(values(), before) << "the wheel changed a value on its way past";

    // The keyboard still changes the focused one.
    spin->setFocus();
    ASSERT_TRUE(awaitCondition([&] { return spin->hasFocus(); }));
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 51);

    // Outside a scrolled view or a dialog the wheel works as Qt's own does.
    auto *loose = new QComboBox;
    loose->addItems({QStringLiteral("a"), QStringLiteral("b")});
    CVThemeHost plain(loose);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    // The guard applies to inputs inside a scrolled view. The view's own scroll bar is exempt,
    // since it is the one that has to act on the wheel.
    EXPECT_FALSE(CVWheelGuard::passesWheelOn(loose));
    EXPECT_TRUE(CVWheelGuard::passesWheelOn(combo));
    EXPECT_FALSE(CVWheelGuard::passesWheelOn(scroll->verticalScrollBar()));
}

// A dialog without a scrolled view of its own: the wheel over its inputs
// changes nothing, focused or not.
TEST_F(ThemeHost, theWheelChangesNoInputOfADialog)
{
    QDialog dialog;
    auto *column = new QVBoxLayout(&dialog);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("North depot"), QStringLiteral("South depot"),
                     QStringLiteral("West depot")});
    auto *spin = new QSpinBox;
    spin->setValue(5);
    column->addWidget(combo);
    column->addWidget(spin);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    combo->setFocus();
    ASSERT_TRUE(awaitCondition([&] { return combo->hasFocus(); }));
    wheelDown(combo);
    // Focus is still on the combo box, so this wheel covers the unfocused case.
    wheelDown(spin);
    // Both values have room to move: a notch that got through could take the combo box from 0 to 1
    // and the spin box from 5 to 4.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 5);
}

// The same dialog as the navigator shows it over a page.
TEST_F(ThemeHost, theWheelChangesNoInputOfANavigatorDialog)
{
    Navigator navigator;
    auto *page = new QWidget;
    QCoro::Task<QVariant> root = navigator.push(new Route(QStringLiteral("/"), page));
    navigator.resize(400, 400);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    // The dialog owns the combo box and destroys it on closing; the QPointer turns null then
    // instead of dangling.
    QPointer<QComboBox> combo;
    QCoro::Task<QVariant> shown = showCVDialog(page, [&combo](QWidget *parent) {
        combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("Engine hours"), QStringLiteral("Calendar days")});
        return combo.data();
    });
    // The pointer is tested before visibility because it stays null until the builder has run.
    ASSERT_TRUE(awaitCondition([&] { return combo && combo->isVisible(); }));
    EXPECT_TRUE(CVWheelGuard::passesWheelOn(combo));
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 0);
    Navigator::of(combo)->pop();
    // Waits for the dialog's task to finish before the navigator and the captured pointer go out
    // of scope.
    awaitTask(std::move(shown));
}

// A navigator in a window, with one page to open sheets and dialogs from.
struct NavigatorWindow
{
    Navigator navigator;
    QWidget *page = new QWidget;
    // Must stay the last member: members are initialised in declaration order, and this one pushes
    // a route that needs both navigator and page.
    QCoro::Task<QVariant> root;

    explicit NavigatorWindow(QSize size)
        : root(navigator.push(new Route(QStringLiteral("/"), page)))
    {
        navigator.resize(size);
        navigator.show();
    }
};

TEST_F(ThemeHost, sheetDrawsALineAboveItsActionsOnlyWhileItsContentScrolls)
{
    platformTheme().setValue(CVTheme::light);
    NavigatorWindow window(QSize(420, 640));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.navigator));
    QPointer<QWidget> content;
    QPointer<CVButton> action;
    auto sheet = showCVSheet(
        window.page,
        [&content](QWidget *parent) {
            EXPECT_NE(CVThemeScope::of(parent), nullptr);
            content = new QWidget(parent);
            // At 1200 pixels the content can't fit a 640 pixel window, so the sheet has to scroll
            // it.
            content->setMinimumHeight(1200);
            return content.data();
        },
        [&action](QWidget *parent) {
            action = new CVButton(QStringLiteral("Done"), {}, parent);
            // The raw pointer is fine to capture because the button holds this function and so
            // outlives it. The 7 passed to pop is the value the sheet's task completes with.
            action->setOnPressed([action = action.data()] { Navigator::of(action)->pop(7); });
            return action.data();
        });
    ASSERT_TRUE(awaitCondition([&] { return action && action->isVisible(); }));

    // Samples the middle pixel of the top row of the actions' parent, where the separator is drawn
    // in this colour under the light theme.
    const auto lineShows = [&action] {
        QWidget *actions = action->parentWidget();
        const QImage image = actions->grab().toImage();
        return image.pixelColor(image.width() / 2, 0).rgb() == QColor::fromRgba(0xFFD5DCE2).rgb();
    };
    EXPECT_TRUE(awaitCondition(lineShows));
    // Never deeper than its share of the navigator.
    QWidget *sheetHost = action;
    // Climbs from the button to the nearest theme host, which encloses the sheet and so gives its
    // full height.
    while (sheetHost && !qobject_cast<CVThemeHost *>(sheetHost))
        sheetHost = sheetHost->parentWidget();
    ASSERT_NE(sheetHost, nullptr);
    // For a navigator 640 high the limit is 640 * 9 / 16 = 360.
    EXPECT_LE(sheetHost->height(), 640 * 9 / 16);
    // The surface fills the whole sheet, not only around its rounded top.
    const QImage surface = sheetHost->grab().toImage();
    EXPECT_EQ(surface.pixelColor(surface.width() / 2, surface.height() / 2).rgb(),
              qRgb(255, 255, 255));

    // At 40 pixels everything fits, so the line has to vanish while the sheet stays open.
    content->setMinimumHeight(40);
    EXPECT_TRUE(awaitCondition([&] { return !lineShows(); }));

    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(sheet)).toInt(), 7);
}

// A page that reads its keys app-wide, as the live map does: it takes every
// Escape pressed in its window.
class EscapeEatingPage : public QObject
{
public:
    explicit EscapeEatingPage(QWidget *window)
        : m_window(window)
    {
        // A filter on the application sees events before their receivers do. QObject takes the
        // filter out when the page is destroyed.
        qApp->installEventFilter(this);
    }

    int eaten = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key events also pass through here on their way to the QWindow. The cast gives null for
        // that, so a press is counted only at a widget.
        auto *widget = qobject_cast<QWidget *>(watched);
        // The type is tested first, which is what makes the cast to QKeyEvent valid further along
        // the condition.
        if (event->type() != QEvent::KeyPress || !widget || widget->window() != m_window
            || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        ++eaten;
        return true;
    }

private:
    QWidget *m_window;
};

TEST_F(ThemeHost, escapeClosesASheetWhateverThePageBeneathDoesWithTheKey)
{
    platformTheme().setValue(CVTheme::light);
    NavigatorWindow window(QSize(420, 640));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.navigator));
    // Installed before the sheet opens. Qt runs the newest application filter first, so this order
    // matters if the sheet adds one.
    EscapeEatingPage page(&window.navigator);
    QPointer<CVButton> action;
    auto sheet = showCVSheet(
        window.page, [](QWidget *parent) { return new QLabel(QStringLiteral("Due"), parent); },
        [&action](QWidget *parent) {
            action = new CVButton(QStringLiteral("Continue"), {}, parent);
            return action.data();
        });
    ASSERT_TRUE(awaitCondition([&] { return action && action->isVisible(); }));

    // As the window system delivers it: to the window's focus widget.
    QTest::keyClick(window.navigator.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(awaitCondition([&] { return sheet.isReady(); }));
    // Escape closes the sheet without a value, so its task yields a null variant.
    EXPECT_TRUE(awaitTask(std::move(sheet)).isNull());
    // Zero means the key never got as far as the page's filter, not merely that the sheet closed
    // as well.
    EXPECT_EQ(page.eaten, 0);
}

TEST_F(ThemeHost, dialogCompletesWithTheValueItIsClosedWith)
{
    useTheme(CVTheme::glass, true);
    NavigatorWindow window(QSize(640, 480));
    QPointer<CVButton> ok;
    CVThemeHost *host = nullptr;
    auto dialog = showCVDialog(window.page, [&](QWidget *parent) {
        // The builder's parent sits directly inside the dialog's theme host. The pointer is only
        // used while the dialog is open.
        host = qobject_cast<CVThemeHost *>(parent->parentWidget());
        ok = new CVButton(QStringLiteral("OK"), {}, parent);
        ok->setOnPressed(
            [button = ok.data()] { Navigator::of(button)->pop(QStringLiteral("ok")); });
        return ok.data();
    });
    ASSERT_TRUE(awaitCondition([&] { return ok && ok->isVisible(); }));
    ASSERT_NE(host, nullptr);
    // Unlike the non-painting host tested earlier, a dialog's host paints the wallpaper itself.
    EXPECT_TRUE(host->paintingWallpaper());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(dialog)).toString(), QStringLiteral("ok"));
}

} // namespace
