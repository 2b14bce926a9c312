/*
 * Builds the launcher's home page: a header with the menu button, a scrolling column of buttons
 * and cards, and a sidebar surface around that column. m_inputs is the shared state. Setters store
 * a new value first and then call the rebuild and sync methods, which carry it to the widgets.
 * Whether the sidebar shows is held by m_sidebarState, and syncSidebar is the one place that
 * applies it to the surface and the menu button. The rebuild and sync methods use the widgets
 * without checking them, apart from the drawer, so the constructor calls them last.
 */
#include "app/launcher/launcher_screen.h"

#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"
#include "app/desktop/macos_chrome_metrics.h"
#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/launcher/launcher_option_card.h"
#include "app/launcher/launcher_texts.h"
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/navigation/navigation_page.h"
#include "app/navigation/workspace_native_sidebar_surface.h"
#include "app/navigation/workspace_sidebar_quick_action.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// This width includes the side gaps, so the cards get at most 600 - 2 * 22 = 556.
constexpr int kContentWidth = 600;
constexpr int kSideGap = 22;
constexpr int kLogoHeight = 76;
constexpr int kGridGap = 12;
constexpr int kSidebarWidth = 264;

// In the light theme without glass the home lies on the brand gradient, and
// what is drawn straight on the page is white.
bool drawnOnBrandGround(const QWidget *context)
{
    return !CV::glassIsRenderable(context) && CV::of(context) == CVTheme::light;
}

QColor groundColour(const QWidget *context)
{
    return drawnOnBrandGround(context) ? QColor(Qt::white) : CV::ink(context);
}

// On the gradient the line is white at 18 percent, so the colours behind it show through.
// Elsewhere, glass included, it is the theme's border colour.
QColor hairlineColour(const QWidget *context)
{
    if (!drawnOnBrandGround(context))
        return CV::border(context);
    QColor colour = Qt::white;
    colour.setAlphaF(0.18);
    return colour;
}

QFont pixelSizedFont(int size, int weight)
{
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Calling an empty std::function throws, so an action that was not supplied makes the tap do
// nothing.
void run(const std::function<void()> &action)
{
    if (action)
        action();
}

// A text button drawn straight on the page: an icon and a label in the
// ground colour.
class GroundButton : public QAbstractButton
{
public:
    // The label is stored as the button's text, which sizeHint and paintEvent both measure. The
    // action moves into the connection and lives as long as the button.
    GroundButton(const QString &icon, const QString &label, std::function<void()> action,
                 QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint when the pointer enters or leaves. paintEvent tests underMouse, so
        // without it the tint could lag behind.
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this,
                [action = std::move(action)] { run(action); });
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(pixelSizedFont(15, 600));
        // Of the 48 extra, 28 are the icon and its gap, which leaves 10 free on each side.
        return {metrics.horizontalAdvance(text()) + 48, 48};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = groundColour(this);
        colour.setAlphaF(0.92);
        // Keyboard focus gets the same tint as hover. QAbstractButton draws nothing itself, so
        // focus would otherwise be invisible.
        if (underMouse() || hasFocus()) {
            QColor hover = colour;
            hover.setAlphaF(0.10);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 10, 10);
        }
        const QFontMetrics metrics(pixelSizedFont(15, 600));
        // Icon, gap and label are centred as one block. With a label of 72 in a button 200 wide,
        // the block is 100, the icon starts at 50 and the text at 78.
        const int width = 28 + metrics.horizontalAdvance(text());
        const int left = (this->width() - width) / 2;
        paintCVIcon(painter, QRectF(left, (height() - 20) / 2.0, 20, 20), m_icon, colour, 20);
        painter.setFont(pixelSizedFont(15, 600));
        painter.setPen(colour);
        painter.drawText(QRect(left + 28, 0, width - 28, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
};

// An outlined button on the page: a hairline border, the icon (with an
// optional count badge) and the label in the ground colour.
class OutlinedButton : public QAbstractButton
{
public:
    OutlinedButton(const QString &icon, const QString &label, std::function<void()> action,
                   QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Both buttons in the search row expand, so they share its width, and one alone fills the
        // row when the other is hidden.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this,
                [action = std::move(action)] { run(action); });
    }

    // No value removes the badge and its description. A badge of "3" is described as "3 unread".
    // An equal value returns early and causes no repaint.
    void setBadge(std::optional<QString> badge)
    {
        if (m_badge == badge)
            return;
        m_badge = std::move(badge);
        setAccessibleDescription(m_badge ? *m_badge + QStringLiteral(" unread") : QString());
        update();
    }
    const std::optional<QString> &badge() const { return m_badge; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(pixelSizedFont(14, 600));
        return {metrics.horizontalAdvance(text()) + 64, 44};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = groundColour(this);
        // The half pixel inset puts the one pixel border on pixel centres, so it is drawn sharp
        // and stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (underMouse() || hasFocus()) {
            QColor hover = colour;
            hover.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(box, 12, 12);
        }
        painter.setPen(QPen(hairlineColour(this), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 12, 12);
        const QFont font = pixelSizedFont(14, 600);
        const int labelWidth = QFontMetrics(font).horizontalAdvance(text());
        const int left = (width() - 28 - labelWidth) / 2;
        const QRectF icon(left, (height() - 20) / 2.0, 20, 20);
        paintCVIcon(painter, icon, m_icon, colour, 20);
        // Painted after the icon, because the pill overlaps its top right corner.
        if (m_badge)
            paintBadge(painter, icon);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(left + 28, 0, labelWidth + 2, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    // Needs m_badge to be set; paintEvent checks that first. The pill is 16 high and at least 16
    // wide, so a short text gives a circle: 6 wide plus 8 is 14, raised to 16. A text 18 wide
    // gives 26, and the pill grows to the right.
    void paintBadge(QPainter &painter, const QRectF &icon) const
    {
        const QFont font = pixelSizedFont(10, 700);
        const qreal width
            = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(*m_badge) + 8);
        const QRectF pill(icon.right() - 8, icon.top() - 6, width, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xC0, 0x39, 0x2B));
        painter.drawRoundedRect(pill, 8, 8);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, *m_badge);
    }

    QString m_icon;
    std::optional<QString> m_badge;
};

// The header's menu button: the icon in the ground colour, on a tint of it
// while the sidebar shows.
class MenuButton : public CVIconButton
{
public:
    explicit MenuButton(QWidget *parent)
        : CVIconButton(QStringLiteral("menu"), QStringLiteral("Show menu"), QSize(40, 40), 20,
                       parent)
    { }

    // The label names what the next click does, so it is "Hide menu" while the menu shows.
    void setOpen(bool open)
    {
        setLabel(open ? QStringLiteral("Hide menu") : QStringLiteral("Show menu"));
        setOn(open);
    }

protected:
    QColor iconColour() const override { return groundColour(this); }
};

// The colour is looked up at each paint, so the line follows a theme change once it is repainted.
class Hairline : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), hairlineColour(this));
    }
};

QWidget *hairline(QWidget *parent)
{
    auto *line = new Hairline(parent);
    line->setFixedHeight(1);
    return line;
}

// A line on the page in the ground colour: a cloud-off icon and its text.
class GroundNotice : public QWidget
{
public:
    GroundNotice(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setAccessibleName(text);
        setFixedHeight(24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = groundColour(this);
        paintCVIcon(painter, QRectF(0, 2, 20, 20), QStringLiteral("cloud_off"), colour, 20);
        painter.setFont(pixelSizedFont(14, 500));
        painter.setPen(colour);
        painter.drawText(rect().adjusted(28, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// A widget and a gap below it, hidden together.
QWidget *withGapBelow(QWidget *child, QWidget *parent, Qt::Alignment alignment = {})
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, kGridGap);
    // Adding the child makes the box its parent. syncControls depends on this: it hides the resume
    // button's parent, so the gap goes with the button.
    layout->addWidget(child, 0, alignment);
    return box;
}

} // namespace

LauncherScreen::LauncherScreen(LauncherInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("LauncherScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_header = new QWidget(this);
    m_headerLayout = new QHBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_menuButton = new MenuButton(nullptr);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] { toggleSidebar(); });
    // The button sits in a wrapper of its own. syncSidebar reaches it as the button's parent and
    // hides the two together.
    m_headerLayout->addWidget(new MacosInteractiveRegion(m_menuButton), 0, Qt::AlignVCenter);
    m_headerLayout->addWidget(new MacosDragRegion, 1);
    page->addWidget(m_header);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, the scroll area and the home widget are all left unfilled, so the ground that
    // paintEvent draws on the screen shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->setWidget(buildHome());
    // Must come after setWidget, which switches automatic background filling on for the widget it
    // is given.
    m_scroll->widget()->setAutoFillBackground(false);

    // The sidebar is passed as a function that builds it, not as a finished widget. m_drawer is
    // set when that function runs, which is why syncDrawer checks for null.
    m_surface = new WorkspaceNativeSidebarSurface(
        m_scroll, [this] { return buildSidebar(); }, this);
    m_surface->setOnDismiss([this] { dismissSidebar(); });
    page->addWidget(m_surface, 1);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(260);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the animation moves the scroll bar. _scrollToTop sets the start and end values.
    connect(
        m_scrollAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    // These calls fill widgets created above: the cards go into the grids from buildHome, and
    // syncSidebar needs both the surface and the menu button.
    rebuildCards();
    syncControls();
    syncHeader();
    syncSidebar();
}

LauncherScreen::~LauncherScreen() = default;

// Returns a widget without a parent; the scroll area takes it over in setWidget. The members set
// here must exist before rebuildCards or syncControls runs.
QWidget *LauncherScreen::buildHome()
{
    auto *home = new QWidget;
    auto *centre = new QHBoxLayout(home);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(home);
    column->setMaximumWidth(kContentWidth);
    centre->addStretch(1);
    // With 100 against 1 on each side the column takes nearly all the width until it reaches its
    // maximum. In a page 1000 wide it gets 600, with 200 left on each side.
    centre->addWidget(column, 100);
    centre->addStretch(1);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(kSideGap, 0, kSideGap, 10);
    layout->setSpacing(0);
    auto *logo
        = new BrandLogo(Brand::current().logoAsset, QSize(kContentWidth, kLogoHeight), column);
    logo->setFixedHeight(kLogoHeight);
    logo->setContentsMargins(16, 0, 16, 0);
    logo->setAccessibleName(Brand::current().displayName);
    // Spare height is divided by the three stretches 2, 1 and 2: of 100 spare pixels, 40 go above
    // the logo, 20 below it and 40 below the cards.
    layout->addStretch(2);
    layout->addSpacing(24);
    layout->addWidget(logo);
    layout->addSpacing(24);
    layout->addStretch(1);

    m_offlineNotice = withGapBelow(
        new GroundNotice(
            QStringLiteral(
                "You're offline. Platform pages open again once the connection is back."),
            nullptr),
        column);
    layout->addWidget(m_offlineNotice);

    auto *searchRow = new QWidget;
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(kGridGap);
    // The action is read from m_inputs at the click, not copied here, so setInputs can replace it
    // without touching the button. The other buttons of this page work the same way.
    m_searchButton = new OutlinedButton(
        QStringLiteral("search"), QStringLiteral("Search"), [this] { run(m_inputs.search); },
        searchRow);
    m_inboxButton = new OutlinedButton(
        QStringLiteral("notifications_none"), QStringLiteral("Inbox"),
        [this] { run(m_inputs.inbox); }, searchRow);
    searchLayout->addWidget(m_searchButton);
    searchLayout->addWidget(m_inboxButton);
    m_searchRow = withGapBelow(searchRow, column);
    layout->addWidget(m_searchRow);

    m_resumeButton = new GroundButton(
        QStringLiteral("tab"), QStringLiteral("Resume web tabs"), [this] { run(m_inputs.resume); },
        nullptr);
    layout->addWidget(withGapBelow(m_resumeButton, column, Qt::AlignHCenter));

    m_mainGrid = new LauncherOptionsGrid(column);
    layout->addWidget(m_mainGrid);
    layout->addSpacing(kGridGap);
    // A grid of its own makes this group start on a new row. In two columns, a fifth card in the
    // main grid fills its row instead of pairing with a card from here.
    m_secondGrid = new LauncherOptionsGrid(column);
    layout->addWidget(m_secondGrid);
    layout->addStretch(2);

    layout->addWidget(new GroundButton(
        QStringLiteral("person_outline"), QStringLiteral("My profile"),
        [this] { run(m_inputs.profile); }, column));
    layout->addSpacing(6);
    layout->addWidget(hairline(column));
    layout->addSpacing(6);
    layout->addWidget(new GroundButton(
        QStringLiteral("logout"), QStringLiteral("Log out"), [this] { run(m_inputs.logOut); },
        column));
    return home;
}

QWidget *LauncherScreen::buildSidebar()
{
    // The menu under a hairline that parts it from the header.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(hairline(box));
    m_drawer = new MobileWorkspaceDrawer(drawerInputs(), box);
    connect(m_drawer, &MobileWorkspaceDrawer::retryRequested, this,
            [this] { run(m_inputs.retryCatalog); });
    connect(m_drawer, &MobileWorkspaceDrawer::closeRequested, this, [this] { dismissSidebar(); });
    // Page, brand and quick action taps all go through runFromSidebar, which closes the menu first
    // on a narrow screen.
    connect(m_drawer, &MobileWorkspaceDrawer::pageOpened, this, [this](const NavigationPage &page) {
        // Copied because the reference comes from the drawer, and runFromSidebar may hand the
        // drawer new inputs before the action uses the page.
        const NavigationPage chosen = page;
        runFromSidebar([this, chosen] {
            if (m_inputs.openPage)
                m_inputs.openPage(chosen);
        });
    });
    connect(m_drawer, &MobileWorkspaceDrawer::brandTapped, this,
            [this] { runFromSidebar(m_inputs.dashboard); });
    layout->addWidget(m_drawer, 1);
    m_sidebar = box;
    return box;
}

// Makes a fresh set of inputs from m_inputs and the current theme, for building the drawer and for
// updating it. A value added here that can change while the drawer exists also needs a comparison
// in syncDrawer, or the update will not reach the menu.
MobileWorkspaceDrawerInputs LauncherScreen::drawerInputs() const
{
    MobileWorkspaceDrawerInputs inputs;
    inputs.catalog = m_inputs.catalog;
    inputs.loading = m_inputs.catalogLoading;
    inputs.errorMessage = m_inputs.catalogError;
    inputs.sessionLabel = QStringLiteral("You");
    inputs.theme = CV::of(this);
    inputs.showBrand = true;
    inputs.brandTappable = true;
    inputs.surfaceKey = QStringLiteral("desktop-home-sidebar");
    // The catalogue may come from a page of the workspace; here no page of it
    // is the one in front.
    inputs.noCurrentPage = true;
    inputs.expansion = m_inputs.sidebarExpansion;
    // The home is where the user is: its quick action is the marked one.
    LauncherScreen *self = const_cast<LauncherScreen *>(this);
    // The actions hold a plain pointer to this screen, so they must not be called after it is
    // gone. Dash and Apps read m_inputs when tapped, and the true or false at the end of an entry
    // marks the current one.
    inputs.quickActions = {
        {QStringLiteral("desktop-sidebar-quick-home"), QStringLiteral("Home"),
         QStringLiteral("App home"), QStringLiteral("home"),
         [self] { self->runFromSidebar([self] { self->_scrollToTop(); }); }, true},
        {QStringLiteral("desktop-sidebar-quick-dash"), QStringLiteral("Dash"),
         QStringLiteral("Dashboard"), QStringLiteral("speed"),
         [self] { self->runFromSidebar(self->m_inputs.dashboard); }, false},
        {QStringLiteral("desktop-sidebar-quick-apps"), QStringLiteral("Apps"),
         QStringLiteral("All apps"), QStringLiteral("grid_view"),
         [self] { self->runFromSidebar(self->m_inputs.apps); }, false},
    };
    return inputs;
}

// The new inputs must be stored first, since each call below reads m_inputs. The offline state is
// kept apart in m_offline and is not reset. The header depends on the window, not on the inputs,
// so it is left alone.
void LauncherScreen::setInputs(LauncherInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuildCards();
    syncControls();
    syncSidebar();
}

// Only the resume button depends on this action, so the cards and the sidebar are not touched.
void LauncherScreen::setResumeAction(std::function<void()> resume)
{
    m_inputs.resume = std::move(resume);
    syncControls();
}

// The cards are checked too, because the texts of the Pre-starts card are worked out with the
// connection state.
void LauncherScreen::setOffline(bool offline)
{
    m_offline = offline;
    m_offlineNotice->setVisible(offline);
    rebuildCards();
}

// Asks whether the notice would show if this screen did, so the answer is right even before the
// window is visible.
bool LauncherScreen::showsOffline() const
{
    return m_offlineNotice->isVisibleTo(this);
}

void LauncherScreen::rebuildCards()
{
    // The last argument is true while online, hence the negation. The time is passed in as well,
    // so a later call with the same inputs may give other texts.
    const OfflineOptionTexts offline
        = offlineOptionTexts(m_inputs.offlineStatus, QDateTime::currentDateTimeUtc(), !m_offline);
    // The key holds what decides the look of the cards: which optional ones exist and the texts of
    // the Pre-starts card. The separator keeps neighbouring fields apart, so a text moving from
    // the footnote to the error badge changes the key. Anything new that alters a card must be
    // added here, or the old cards stay.
    const QString key = QStringList {
        QString::number(bool(m_inputs.assetControl)),
        QString::number(bool(m_inputs.maintenance)),
        QString::number(bool(m_inputs.savedTabs)),
        QString::number(bool(m_inputs.theme)),
        offline.subtitle,
        offline.footnote.value_or(QString()),
        offline.errorBadge.value_or(QString()),
        offline.firstWarning.value_or(QString()),
        offline.secondWarning.value_or(QString()),
    }.join(QChar(0x1F));
    // An unchanged key keeps the existing cards, which setOptions would delete. The key is never
    // empty, since it contains separators, so an empty m_cardsKey cannot match it.
    if (key == m_cardsKey)
        return;
    m_cardsKey = key;

    // Each card runs the action it is given now, so new inputs need no new
    // cards.
    const auto action = [this](std::function<void()> LauncherInputs::*member) {
        return [this, member] { run(m_inputs.*member); };
    };
    QList<LauncherOption> main {
        {QStringLiteral("speed"), QStringLiteral("Dashboard"),
         QStringLiteral("Fleet status and alerts"), action(&LauncherInputs::dashboard)},
        {QStringLiteral("map"), QStringLiteral("Live Map"),
         QStringLiteral("Live locations and asset status"), action(&LauncherInputs::liveMap)},
    };
    // Asset Control, Maintenance, Saved tabs and Theme exist only while their action is set. The
    // other cards are always there, and run ignores a tap when their action is empty.
    if (m_inputs.assetControl)
        main.append({QStringLiteral("precision_manufacturing"), QStringLiteral("Asset Control"),
                     QStringLiteral("Browse your fleet and asset details"),
                     action(&LauncherInputs::assetControl)});
    if (m_inputs.maintenance)
        main.append({QStringLiteral("build_circle"), QStringLiteral("Maintenance"),
                     QStringLiteral("Work orders, parts and servicing"),
                     action(&LauncherInputs::maintenance)});
    main.append({QStringLiteral("apps"), Brand::current().displayName + QStringLiteral(" Apps"),
                 QStringLiteral("All platform apps and tools"), action(&LauncherInputs::apps)});
    // The values follow the field order of LauncherOption. The last four fields share one type, so
    // swapping them would compile and put a text in the wrong place.
    main.append({QStringLiteral("assignment"), QStringLiteral("Pre-starts"), offline.subtitle,
                 action(&LauncherInputs::prestarts), offline.footnote, offline.errorBadge,
                 offline.firstWarning, offline.secondWarning});
    m_mainGrid->setOptions(main);

    QList<LauncherOption> second;
    if (m_inputs.savedTabs)
        second.append({QStringLiteral("bookmarks"), QStringLiteral("Saved tabs"),
                       QStringLiteral("Your pages and tab sets"),
                       action(&LauncherInputs::savedTabs)});
    second.append({QStringLiteral("settings_input_antenna"), QStringLiteral("Install tracker"),
                   QStringLiteral("Set up and test a tracker"),
                   action(&LauncherInputs::installTracker)});
    if (m_inputs.theme)
        second.append({QStringLiteral("palette"), QStringLiteral("Theme"),
                       QStringLiteral("Light, dark or glass"), action(&LauncherInputs::theme)});
    m_secondGrid->setOptions(second);
}

void LauncherScreen::syncControls()
{
    const bool search = bool(m_inputs.search);
    const bool inbox = bool(m_inputs.inbox);
    // The row is hidden as a whole when neither button has an action, which removes the gap below
    // it as well.
    m_searchRow->setVisible(search || inbox);
    m_searchButton->setVisible(search);
    m_inboxButton->setVisible(inbox);
    // The cast relies on buildHome having created this button as an OutlinedButton.
    static_cast<OutlinedButton *>(m_inboxButton)->setBadge(inboxBadgeText(m_inputs.inboxCount));
    m_resumeButton->parentWidget()->setVisible(bool(m_inputs.resume));
    m_offlineNotice->setVisible(m_offline);
}

// With active window chrome the header takes its height and keeps clear of its insets at both
// ends. Otherwise it has the default height and no insets.
void LauncherScreen::syncHeader()
{
    const MacosChromeMetrics metrics = MacosChromeMetrics::of(this);
    const bool chrome = metrics.active();
    m_header->setFixedHeight(chrome ? int(metrics.height())
                                    : int(MacosChromeMetrics::kDefaultHeight));
    const int leading = chrome ? int(metrics.leadingInset()) : 0;
    const int trailing = chrome ? int(metrics.trailingInset()) : 0;
    m_headerLayout->setContentsMargins(leading, 0, trailing, 0);
}

bool LauncherScreen::sidebarLayout() const
{
    return m_inputs.desktopSidebar;
}

// The answer depends on the layout, the width and the stored state together, so it can change on a
// resize without any click.
bool LauncherScreen::sidebarVisible() const
{
    return m_sidebarState.isVisible(sidebarLayout(), width());
}

bool LauncherScreen::sidebarDocked() const
{
    return m_surface->sidebarGeometry().docked;
}

MobileWorkspaceDrawer *LauncherScreen::drawer() const
{
    return m_drawer;
}

QAbstractButton *LauncherScreen::menuButton() const
{
    return m_menuButton;
}

void LauncherScreen::toggleSidebar()
{
    m_sidebarState.toggle(sidebarLayout(), width());
    syncSidebar();
}

// The closing is stored as the user's choice instead of just hiding the surface: syncSidebar takes
// the visibility from m_sidebarState and would otherwise work from the old state.
void LauncherScreen::dismissSidebar()
{
    m_sidebarState.setUserChoice(false);
    syncSidebar();
}

void LauncherScreen::runFromSidebar(const std::function<void()> &action)
{
    // On a narrow screen the menu is closed before the action runs, so whatever the action opens
    // does not start with the menu still marked as shown. On a wide screen the menu stays.
    if (LauncherSidebarState::isNarrow(width())) {
        m_sidebarState.setUserChoice(false);
        syncSidebar();
    }
    run(action);
}

void LauncherScreen::syncSidebar()
{
    const bool visible = sidebarVisible();
    // Noted before shownBefore is read below, so the very first showing already counts for
    // setKeepAlive.
    if (visible)
        m_sidebarState.noteShown();
    m_menuButton->parentWidget()->setVisible(sidebarLayout());
    static_cast<MenuButton *>(m_menuButton)->setOpen(visible);
    m_surface->setTheme(CV::of(this));
    m_surface->setKeepAlive(m_sidebarState.shownBefore());
    m_surface->setSidebarVisible(visible);
    // Comes last, because the surface may have built the drawer during the calls above.
    syncDrawer();
}

void LauncherScreen::syncDrawer()
{
    if (!m_drawer)
        return;
    // Only what the menu shows can change; handing it the same again would
    // rebuild its buttons, perhaps under the click that got us here.
    const MobileWorkspaceDrawerInputs &shown = m_drawer->inputs();
    // The quick actions are left out of the comparison because they look up their targets when
    // tapped. The theme is compared because drawerInputs reads it from the screen, not from
    // m_inputs.
    if (shown.catalog == m_inputs.catalog && shown.loading == m_inputs.catalogLoading
        && shown.errorMessage == m_inputs.catalogError && shown.theme == CV::of(this)
        && shown.expansion == m_inputs.sidebarExpansion)
        return;
    m_drawer->setInputs(drawerInputs());
}

// Does nothing when the page is already at the top. Otherwise a running animation is stopped and a
// new one starts from the present position, so a second tap at 480 goes on from 480 to the top
// without a jump.
void LauncherScreen::_scrollToTop()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (bar->value() <= bar->minimum())
        return;
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(bar->minimum());
    m_scrollAnimation->start();
}

void LauncherScreen::paintEvent(QPaintEvent *)
{
    // With glass nothing is painted, so what lies behind the screen stays visible.
    if (CV::glassIsRenderable(this))
        return;
    QPainter painter(this);
    if (CV::of(this) == CVTheme::light)
        painter.fillRect(rect(), CV::gradient().across(rect()));
    else
        painter.fillRect(rect(), CV::surface(this));
}

void LauncherScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Across 760 the default changes, unless the user chose.
    syncSidebar();
}

void LauncherScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Read again here because the constructor may run before the screen is in its final window,
    // where the chrome metrics can differ.
    syncHeader();
}

namespace {

// Zero, one and several waiting pre-starts each have their own wording. Only the plural text
// contains the number: 3 gives "3 completed pre-starts are still saved on this device".
QString logoutMessage(int pendingCount)
{
    if (pendingCount == 0) {
        return QStringLiteral("You will need to sign in again to use %1 on this device.")
            .arg(Brand::current().displayName);
    }
    if (pendingCount == 1) {
        return QStringLiteral(
            "One completed pre-start is still saved on this device and has not uploaded yet. It "
            "stays on the device and will upload once there is signal, but nobody can see it "
            "until then.");
    }
    return QStringLiteral(
               "%1 completed pre-starts are still saved on this device and have not uploaded "
               "yet. They stay on the device and will upload once there is signal, but nobody "
               "can see them until then.")
        .arg(pendingCount);
}

} // namespace

// Passes on the dialog's task without being a coroutine itself, so the message and button label
// are fixed from pendingCount at the call. A count that changes while the dialog is open does not
// alter them. Nothing is logged out here; the caller acts on the result.
QCoro::Task<bool> confirmLogout(QWidget *context, int pendingCount)
{
    return showCVConfirmDialog(context,
                               {
                                   .title = QStringLiteral("Log out?"),
                                   .message = logoutMessage(pendingCount),
                                   .confirmLabel = pendingCount == 0
                                       ? QStringLiteral("Log out")
                                       : QStringLiteral("Log out anyway"),
                               });
}
