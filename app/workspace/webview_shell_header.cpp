/*
 * Lays out the workspace's header row and decides which of its buttons give way to a More menu
 * when the tabs need room. setModel() stores the whole state and apply() writes it to the widgets:
 * it rebuilds the action buttons, folds, then sets visibility and colours from the result. Folded
 * buttons are kept in m_folded as string ids, which the menu turns back into a label, an icon and
 * an action. Resizing, a new tab strip and changed window metrics use the same fold and apply
 * steps, and presses leave through the callbacks.
 */
#include "app/workspace/webview_shell_header.h"

#include "app/widgets/cv.h"

#include "app/desktop/macos_chrome_scope_p.h"
#include "app/desktop/macos_hit_region.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/workspace/webview_tab_colours.h"
#include "app/workspace/webview_tabs_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <numeric>

namespace {

constexpr int kIconSize = 20;
constexpr int kTopStripHeight = 6;
// Counted by foldables() as room won when the home group folds, so it has to stay equal to the
// width the constructor gives m_homeDivider, 16.
constexpr int kHomeDividerWidth = 16;
const auto kHomeId = QStringLiteral("home");
const auto kSearchId = QStringLiteral("search");
const auto kInboxId = QStringLiteral("inbox");
// Ids of unlike buttons share the one list m_folded, and the prefixes keep them apart: an action
// whose kind is "home" becomes "kind:home" and cannot be taken for the home button.
const auto kKindPrefix = QStringLiteral("kind:");
const auto kChromePrefix = QStringLiteral("chrome:");
const auto kStripPrefix = QStringLiteral("strip:");

// foldedChromeAction() reverses this by cutting the prefix and looking the name up, so the id has
// to hold the name unchanged.
QString chromeId(DesktopWebChromeAction action)
{
    return kChromePrefix + desktopWebChromeActionName(action);
}

// The page's actions in the order they fold: the account last of all.
constexpr DesktopWebChromeAction kChromeFoldOrder[] = {
    DesktopWebChromeAction::ai,
    DesktopWebChromeAction::navigation,
    DesktopWebChromeAction::notifications,
};

// A 40-point icon button drawn in the header's foreground colour.
CVIconButton *headerButton(const QString &icon, const QString &tooltip)
{
    const QSize size(WebviewShellHeader::kButtonSize, WebviewShellHeader::kButtonSize);
    return new CVIconButton(icon, tooltip, size, kIconSize);
}

// The account's inbox: the outlined bell with the count of what needs
// attention.
class InboxButton : public CVIconButton
{
public:
    InboxButton()
        : CVIconButton(QStringLiteral("notifications_none"), QStringLiteral("My notifications"),
                       QSize(WebviewShellHeader::kButtonSize, WebviewShellHeader::kButtonSize),
                       kIconSize)
    {
        setObjectName(QStringLiteral("workspace-inbox"));
    }

    // A count below 1, negative included, gives the plain label; 3 gives "My notifications (3 need
    // attention)". The badge text is worked out here and kept, so painting has only to draw it.
    void setCount(int count)
    {
        const QString label = count < 1
            ? QStringLiteral("My notifications")
            : QStringLiteral("My notifications (%1 need attention)").arg(count);
        setLabel(label);
        setAccessibleName(label);
        m_badge = DesktopWebChromeActions::badgeText(count);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        CVIconButton::paintEvent(event);
        if (m_badge.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DesktopWebChromeActions::paintBadge(painter, QRectF(rect()), m_badge, font());
    }

private:
    QString m_badge;
};

// A thin vertical line between groups of actions.
class HeaderDivider : public QWidget
{
public:
    HeaderDivider(int width, int height, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_lineHeight(height)
    {
        // Spans the full header height so the row needs no alignment; paintEvent() centres the
        // shorter line in it. In a height of 40, a line of 20 would start at 10.
        setFixedSize(width, WebviewShellHeader::kHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setColour(const QColor &colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double top = (height() - m_lineHeight) / 2.0;
        painter.fillRect(QRectF(width() / 2.0 - 0.5, top, 1, m_lineHeight), m_colour);
    }

private:
    int m_lineHeight;
    QColor m_colour;
};

} // namespace

WebviewShellHeader::WebviewShellHeader(QWidget *parent)
    : QWidget(parent)
    , m_dependency(std::make_unique<ChromeScopeDependency>())
{
    setObjectName(QStringLiteral("macos-web-header"));
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_leadingGap = new QWidget(this);
    m_leadingGap->setFixedSize(0, kHeight);
    m_row->addWidget(m_leadingGap);

    // A light tint of its colour while the sidebar shows.
    m_sidebarToggle = headerButton(QStringLiteral("menu"), QStringLiteral("Show menu"));
    m_sidebarToggle->setCheckable(true);
    m_sidebarToggle->setOnWhenChecked(true);
    m_sidebarToggle->setObjectName(QStringLiteral("workspace-native-sidebar-toggle"));
    m_sidebarToggleRegion = new MacosInteractiveRegion(m_sidebarToggle, this);
    m_row->addWidget(m_sidebarToggleRegion);
    connect(m_sidebarToggle, &QAbstractButton::clicked, this, [this] {
        // The state, not the click, decides whether it shows.
        m_sidebarToggle->setChecked(m_model.sidebarVisible);
        if (onToggleSidebar)
            onToggleSidebar();
    });

    m_back = headerButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("workspace-back"));
    m_backRegion = new MacosInteractiveRegion(m_back, this);
    m_row->addWidget(m_backRegion);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (onBack)
            onBack();
    });

    m_splitTitle = new QLabel;
    m_splitTitle->setObjectName(QStringLiteral("workspace-split-title"));
    m_splitTitle->setContentsMargins(12, 0, 12, 0);
    QFont titleFont = m_splitTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    m_splitTitle->setFont(titleFont);
    // No minimum and an ignored size hint keep a long title from widening the header. The region
    // around the label takes the spare width instead.
    m_splitTitle->setMinimumWidth(0);
    m_splitTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_splitTitleRegion = new MacosDragRegion(m_splitTitle, this);
    m_splitTitleRegion->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_row->addWidget(m_splitTitleRegion, 1);

    m_merge = headerButton(QStringLiteral("merge_type"), QStringLiteral("Merge panes"));
    m_merge->setObjectName(QStringLiteral("workspace-merge-panes"));
    m_mergeRegion = new MacosInteractiveRegion(m_merge, this);
    m_row->addWidget(m_mergeRegion);
    connect(m_merge, &QAbstractButton::clicked, this, [this] {
        if (onMerge)
            onMerge();
    });

    m_stripHolder = new QWidget(this);
    m_stripHolder->setObjectName(QStringLiteral("workspace-strip-holder"));
    auto *stripLayout = new QHBoxLayout(m_stripHolder);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    m_row->addWidget(m_stripHolder, 1);

    m_gap = new MacosDragRegion(nullptr, this);
    m_gap->setFixedSize(8, kHeight);
    m_row->addWidget(m_gap);

    // Left to right: home, the kinds' actions (built in), the account's
    // search and inbox, then the shown tab's buttons.
    auto *actions = new QWidget;
    m_actionsRow = new QHBoxLayout(actions);
    m_actionsRow->setContentsMargins(0, 0, 0, 0);
    m_actionsRow->setSpacing(0);
    m_homeDivider = new HeaderDivider(16, 20);
    m_homeDivider->setObjectName(QStringLiteral("workspace-home-divider"));
    m_actionsRow->addWidget(m_homeDivider);
    m_home = headerButton(QStringLiteral("home"), QStringLiteral("App home"));
    m_actionsRow->addWidget(m_home);
    connect(m_home, &QAbstractButton::clicked, this, [this] {
        if (onAppHome)
            onAppHome();
    });
    m_search = headerButton(QStringLiteral("search"), QStringLiteral("Search my account"));
    m_search->setObjectName(QStringLiteral("workspace-search"));
    m_actionsRow->addWidget(m_search);
    connect(m_search, &QAbstractButton::clicked, this, [this] {
        if (onSearch)
            onSearch();
    });
    m_inbox = new InboxButton;
    m_actionsRow->addWidget(m_inbox);
    connect(m_inbox, &QAbstractButton::clicked, this, [this] {
        if (onInbox)
            onInbox();
    });
    m_chrome = new DesktopWebChromeActions;
    m_actionsRow->addWidget(m_chrome);
    m_chrome->onAction = [this](DesktopWebChromeAction action) { chromeActionPressed(action); };
    m_nativeProfile = new DesktopNativeProfileButton;
    m_chrome->setNativeAccount(m_nativeProfile);
    m_more = headerButton(QStringLiteral("more_horiz"), QStringLiteral("More"));
    m_more->setObjectName(QStringLiteral("workspace-more"));
    m_more->hide();
    m_actionsRow->addWidget(m_more);
    connect(m_more, &QAbstractButton::clicked, this, &WebviewShellHeader::showMoreMenu);
    m_actionsRegion = new MacosInteractiveRegion(actions, this);
    m_row->addWidget(m_actionsRegion);

    m_trailingRegion = new MacosDragRegion(nullptr, this);
    m_trailingRegion->setFixedHeight(kHeight);
    m_row->addWidget(m_trailingRegion);

    // Over the whole row: the top edge drags the window even above controls,
    // as the system's own title bar does. Presses still reach the controls.
    m_topStrip = new MacosDragRegion(nullptr, this);
    m_topStrip->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Comes last because apply() touches the widgets made above, the top strip included, and reads
    // the metrics that followMetrics() subscribes to.
    followMetrics();
    apply();
}

WebviewShellHeader::~WebviewShellHeader() = default;

QSize WebviewShellHeader::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), kHeight);
}

void WebviewShellHeader::setModel(const WebviewShellHeaderModel &model)
{
    if (model == m_model)
        return;
    m_model = model;
    apply();
}

void WebviewShellHeader::setTabStrip(QWidget *strip)
{
    if (strip == m_strip)
        return;
    // The old strip is handed back only if it still sits in the holder; one that has since moved
    // to another parent is left where it is. It is hidden and given to the header's own parent,
    // not deleted.
    if (m_strip && m_strip->parentWidget() == m_stripHolder) {
        m_strip->hide();
        m_strip->setParent(parentWidget());
    }
    if (auto *bar = qobject_cast<WebviewTabsBar *>(m_strip.data()))
        disconnect(bar, &WebviewTabsBar::roomWantedChanged, this, nullptr);
    // Set before apply(), whose fold() measures m_strip, so the buttons are folded for the new
    // strip before it enters the holder. A null strip leaves the holder empty and folds nothing.
    m_strip = strip;
    if (auto *bar = qobject_cast<WebviewTabsBar *>(strip))
        connect(bar, &WebviewTabsBar::roomWantedChanged, this, &WebviewShellHeader::apply);
    apply();
    if (!strip)
        return;
    m_stripHolder->layout()->addWidget(strip);
    strip->show();
}

void WebviewShellHeader::setAccountSyncIndicator(QWidget *indicator)
{
    // The region goes with the indicator it holds.
    delete m_accountSyncRegion;
    m_accountSync = indicator;
    if (!indicator)
        return;
    m_accountSyncRegion = new MacosInteractiveRegion(indicator, this);
    // The position is looked up from the actions region, which puts the indicator just left of it
    // however the row has been filled. apply() then hands it its colour and label and folds again,
    // since it takes room from the tabs.
    m_row->insertWidget(m_row->indexOf(m_actionsRegion), m_accountSyncRegion);
    apply();
}

// Finds a button by its tooltip text. Among home, search and the kinds the first match decides: if
// it is hidden, as a folded one is, or disabled, the answer is null and the search stops.
QAbstractButton *WebviewShellHeader::action(const QString &tooltip) const
{
    const auto applies = [](QAbstractButton *button) {
        return button && !button->isHidden() && button->isEnabled() ? button : nullptr;
    };
    if (m_home->toolTip() == tooltip)
        return applies(m_home);
    if (m_search->toolTip() == tooltip)
        return applies(m_search);
    for (QAbstractButton *button : m_actions) {
        if (button->toolTip() == tooltip)
            return applies(button);
    }
    QAbstractButton *ai = m_chrome->button(DesktopWebChromeAction::ai);
    if (m_model.chrome.native && ai && ai->toolTip() == tooltip)
        return ai;
    return nullptr;
}

void WebviewShellHeader::buildActions()
{
    if (m_model.actions == m_builtActions)
        return;
    // Deleted later: the pressed button may be the one whose click led here.
    for (CVIconButton *button : std::as_const(m_actions)) {
        // Deletion waits for the event loop, so the old button is hidden at once, which also takes
        // it out of the layout until then.
        button->hide();
        button->deleteLater();
    }
    m_actions.clear();
    m_builtActions = m_model.actions;
    // The insert position is looked up anew for each action, so they keep the list's order: plain
    // a and b with a trailing c give home, a, b, search, inbox, the page's buttons, c, More.
    for (const WebviewShellHeaderAction &action : std::as_const(m_builtActions)) {
        auto *button = headerButton(action.icon, action.label);
        // The kind doubles as the object name, and fold ids are built from it. Two actions of one
        // kind would share an id and be hidden together.
        button->setObjectName(action.kind);
        button->setEnabled(action.enabled);
        if (action.highlighted) {
            // A light tint of the header's own colour.
            QColor tint = m_model.foreground;
            tint.setAlphaF(0.18f);
            QPalette palette = button->palette();
            palette.setColor(QPalette::Window, tint);
            button->setPalette(palette);
            button->setAutoFillBackground(true);
        }
        // After home and the kinds built before it; a window's own control
        // after the page's buttons.
        m_actionsRow->insertWidget(m_actionsRow->indexOf(action.trailing ? m_more : m_search),
                                   button);
        m_actions.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, kind = action.kind] {
            if (onAction)
                onAction(kind);
        });
    }
}

// Subscribes again on a notice before applying, so the header goes on following the metrics after
// a change. apply() itself just reads the current values.
void WebviewShellHeader::followMetrics()
{
    m_dependency->follow(this, this, [this] {
        followMetrics();
        apply();
    });
}

void WebviewShellHeader::apply()
{
    const MacosChromeMetrics metrics = m_dependency->metrics();
    // Both insets are set before fold() runs, as it subtracts the width of these two widgets from
    // the room for buttons. Inactive metrics give no inset.
    m_leadingGap->setFixedWidth(metrics.active() ? qRound(metrics.leadingInset()) : 0);
    m_trailingRegion->setFixedWidth(metrics.active() ? qRound(metrics.trailingInset()) : 0);

    // In its place while the shown tab has no sidebar (a page loading, a
    // session ended): the back button and the tabs after it stay put.
    m_sidebarToggle->setEnabled(m_model.sidebarAvailable);
    m_sidebarToggle->setChecked(m_model.sidebarVisible);
    m_sidebarToggle->setLabel(m_model.sidebarVisible ? QStringLiteral("Hide menu")
                                                     : QStringLiteral("Show menu"));
    m_sidebarToggle->setColour(m_model.foreground);

    const bool narrow = width() < DesktopWebChromeActions::kNarrowWindow;
    // Order matters: fold() measures the buttons that buildActions() made, and the visibility
    // settings below read the m_folded list that fold() fills.
    buildActions();
    fold(narrow);
    m_search->setVisible(m_model.search && !m_folded.contains(kSearchId));
    m_search->setColour(m_model.foreground);
    m_inbox->setVisible(m_model.inbox && !m_folded.contains(kInboxId));
    m_inbox->setColour(m_model.foreground);
    // The cast relies on the constructor having put an InboxButton in m_inbox.
    static_cast<InboxButton *>(m_inbox)->setCount(m_model.unreadCount);

    m_back->setIconName(m_model.back.goesHome ? QStringLiteral("home")
                                              : QStringLiteral("arrow_back"));
    m_back->setLabel(m_model.back.label);
    m_back->setEnabled(m_model.back.enabled);

    const bool split = m_model.split();
    m_splitTitleRegion->setVisible(split);
    m_mergeRegion->setVisible(split);
    m_splitTitle->setText(QString::number(m_model.paneCount) + QStringLiteral(" panes · ")
                          + m_model.title);
    QPalette palette = m_splitTitle->palette();
    palette.setColor(QPalette::WindowText, m_model.foreground);
    m_splitTitle->setPalette(palette);
    // In Qt, QWIDGETSIZE_MAX lifts the fixed width again. With the stretch set to match, the strip
    // has a set width beside the split title and otherwise takes the spare room.
    m_stripHolder->setFixedWidth(split ? kSplitStripWidth : QWIDGETSIZE_MAX);
    m_row->setStretchFactor(m_stripHolder, split ? 0 : 1);

    DesktopWebChromeActionsModel chrome = m_model.chrome;
    chrome.foreground = m_model.foreground;
    chrome.narrow = narrow;
    // Ids with the chrome prefix are turned back into actions for m_chrome, which holds those
    // buttons; the header hides its own buttons by looking their ids up in m_folded.
    for (const QString &id : std::as_const(m_folded)) {
        if (id.startsWith(kChromePrefix)) {
            if (const auto action = desktopWebChromeActionFromName(id.mid(kChromePrefix.size())))
                chrome.folded.append(*action);
        }
    }
    m_chrome->setModel(chrome);
    m_home->setVisible(m_model.appHome && !m_folded.contains(kHomeId));
    bool kindShown = false;
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        CVIconButton *button = m_actions.at(i);
        const bool shown = !m_folded.contains(kKindPrefix + button->objectName());
        button->setVisible(shown);
        // The divider opens the features' group; a window's control is apart.
        kindShown = kindShown || (shown && !m_builtActions.at(i).trailing);
    }
    // isVisibleTo() tells whether home would show once the header does. isVisible() would be false
    // while the window is still hidden.
    m_homeDivider->setVisible(m_home->isVisibleTo(this) || kindShown);
    m_more->setVisible(!m_folded.isEmpty());
    m_more->setColour(m_model.foreground);
    static_cast<HeaderDivider *>(m_homeDivider)->setColour(CV::withAlpha(m_model.foreground, 0.3));
    m_home->setColour(m_model.foreground);
    for (CVIconButton *button : std::as_const(m_actions))
        button->setColour(m_model.foreground);
    m_back->setColour(m_model.foreground);
    m_merge->setColour(m_model.foreground);
    if (m_accountSync) {
        m_accountSync->setProperty("colour", m_model.foreground);
        m_accountSync->setProperty("accountLabel", m_model.accountLabel);
    }
    placeTopStrip();
    update();
}

// The strip belongs to no layout, so its geometry follows the width by hand. It is raised each
// time because a widget added later, such as the sync region, would otherwise lie over it. Insets
// wider than the header give a width of 0: 100 - 80 - 40 is clamped from -20.
void WebviewShellHeader::placeTopStrip()
{
    const MacosChromeMetrics metrics = m_dependency->metrics();
    const int leading = metrics.active() ? qRound(metrics.leadingInset()) : 0;
    const int trailing = metrics.active() ? qRound(metrics.trailingInset()) : 0;
    m_topStrip->setGeometry(leading, 0, std::max(0, width() - leading - trailing), kTopStripHeight);
    m_topStrip->raise();
}

bool WebviewShellHeader::event(QEvent *event)
{
    // A new parent may bring other window metrics, and so may being shown, so the subscription is
    // renewed before apply() reads them.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        followMetrics();
        apply();
    }
    return QWidget::event(event);
}

void WebviewShellHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_model.background);
}

void WebviewShellHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < DesktopWebChromeActions::kNarrowWindow;
    // Copied because fold() clears and refills m_folded. If neither the narrow flag nor the folded
    // ids differ, moving the top strip is enough and the full apply() is spared.
    const QStringList folded = m_folded;
    fold(narrow);
    if (narrow != m_chrome->model().narrow || folded != m_folded) {
        apply();
        // The row was laid out for the old folding before this handler ran:
        // lay it out again now, so that the strip never spends a turn of the
        // event loop at a width it is not going to keep.
        m_row->activate();
    } else {
        placeTopStrip();
    }
}

// Returns how many items, taken from the front of the list, must go for the tabs to get the wanted
// width. With 500 available, 400 wanted, widths 40, 56, 40 and More 40: unfolded leaves 364;
// folding one still leaves 364, because More takes its place; folding two leaves 420, so the
// answer is 2.
int webviewHeaderFoldCount(int available, int wanted, const QList<int> &widths, int moreWidth)
{
    int shown = std::accumulate(widths.cbegin(), widths.cend(), 0);
    if (available - shown >= wanted)
        return 0;
    shown += moreWidth;
    for (qsizetype count = 1; count <= widths.size(); ++count) {
        shown -= widths.at(count - 1);
        if (available - shown >= wanted)
            return int(count);
    }
    // Even folding everything was not enough, so all go. An empty list gives 0, and More is then
    // not needed.
    return int(widths.size());
}

// Lists what may fold, first to go first, with the width each gives back. fold() takes ids from
// the front, so the order here is the priority.
QList<WebviewShellHeader::Foldable> WebviewShellHeader::foldables(bool narrow) const
{
    QList<Foldable> items;
    // The kinds' actions from the last, then home; the divider before them
    // goes with whichever of them folds last.
    for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it)
        items.append({kKindPrefix + (*it)->objectName(), kButtonSize});
    if (m_model.appHome)
        items.append({kHomeId, kButtonSize});
    // With two kinds and home, the widths come out as 40, 40 and 56: the divider's 16 is won back
    // when the last of the group goes.
    if (!items.isEmpty())
        items.last().width += kHomeDividerWidth;
    if (m_model.search)
        items.append({kSearchId, kButtonSize});
    const QList<DesktopWebChromeAction> placed = m_chrome->placedActions();
    for (DesktopWebChromeAction action : kChromeFoldOrder) {
        if (placed.contains(action))
            items.append({chromeId(action), DesktopWebChromeActions::buttonWidth(action, narrow)});
    }
    if (m_model.inbox)
        items.append({kInboxId, kButtonSize});
    if (placed.contains(DesktopWebChromeAction::account))
        items.append(
            {chromeId(DesktopWebChromeAction::account),
             DesktopWebChromeActions::buttonWidth(DesktopWebChromeAction::account, narrow)});
    // The page's divider goes with the last of its buttons.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->id.startsWith(kChromePrefix)) {
            it->width += DesktopWebChromeActions::frameWidth();
            break;
        }
    }
    // The strip's own buttons after every action of the page: they belong
    // with the tabs.
    for (const CVIconButton *button : stripButtons())
        items.append({kStripPrefix + button->objectName(), stripButtonWidth(button)});
    return items;
}

QList<CVIconButton *> WebviewShellHeader::stripButtons() const
{
    const auto *bar = qobject_cast<const WebviewTabsBar *>(m_strip.data());
    return bar && !m_model.split() ? bar->foldableButtons() : QList<CVIconButton *> {};
}

int WebviewShellHeader::stripButtonWidth(const CVIconButton *button)
{
    // Widths come from constants, not from the widgets, so the result does not depend on whether
    // the button is hidden at the moment. A name other than the saved-tabs one gets the reopen
    // width.
    return button->objectName() == QLatin1String("webview-tabs-saved")
        ? kWebviewSavedTabsButtonWidth
        : kWebviewReopenButtonWidth;
}

void WebviewShellHeader::fold(bool narrow)
{
    auto *bar = qobject_cast<WebviewTabsBar *>(m_strip.data());
    // Starts afresh each time. Clearing before the early return below means that a split view, or
    // a strip that is no WebviewTabsBar, ends with nothing folded and no More button.
    m_folded.clear();
    if (bar)
        bar->foldButtons(0);
    if (m_model.split() || !bar)
        return;
    // What stays whatever folds: the insets, the menu and back buttons, the
    // gap before the actions, the sync indicator.
    const auto occupied = [this](const QWidget *widget) {
        // A plain widget without a layout has a size hint of -1, so the minimum width is what
        // counts for the fixed gaps; for the button regions the hint may be larger.
        if (!widget || widget->isHidden())
            return 0;
        return std::max(widget->minimumWidth(), widget->sizeHint().width());
    };
    int fixed = 0;
    for (const QWidget *widget : {m_leadingGap, static_cast<QWidget *>(m_sidebarToggleRegion),
                                  m_backRegion, m_gap, static_cast<QWidget *>(m_trailingRegion)})
        fixed += occupied(widget);
    if (m_accountSyncRegion)
        fixed += occupied(m_accountSyncRegion);
    const QList<Foldable> items = foldables(narrow);
    QList<int> widths;
    for (const Foldable &item : items)
        widths.append(item.width);
    const int count
        = webviewHeaderFoldCount(width() - fixed, bar->readableWidth(), widths, kButtonSize);
    qsizetype stripFolded = 0;
    for (int i = 0; i < count; ++i) {
        m_folded.append(items.at(i).id);
        // The strip's ids come last in items, so they are counted here and the bar gets a number
        // instead of names. This relies on foldableButtons() giving them in the order
        // foldButtons() folds them.
        stripFolded += items.at(i).id.startsWith(kStripPrefix);
    }
    bar->foldButtons(stripFolded);
}

QStringList WebviewShellHeader::shownInMenu() const
{
    // Left to right, as the header shows them unfolded.
    QStringList order {kHomeId};
    for (const CVIconButton *button : m_actions)
        order.append(kKindPrefix + button->objectName());
    order.append({kSearchId, kInboxId});
    for (DesktopWebChromeAction action : m_chrome->placedActions())
        order.append(chromeId(action));
    const QList<CVIconButton *> strip = stripButtons();
    // Walked backwards because stripButtons() gives the order in which they fold, first to go
    // first.
    for (auto it = strip.crbegin(); it != strip.crend(); ++it)
        order.append(kStripPrefix + (*it)->objectName());
    QStringList shown;
    // m_folded is in fold order, so the visual order is filtered by it instead: folded b, a, home
    // are listed as home, a, b.
    for (const QString &id : std::as_const(order)) {
        if (m_folded.contains(id))
            shown.append(id);
    }
    return shown;
}

const CVIconButton *WebviewShellHeader::foldedButton(const QString &id) const
{
    if (id == kHomeId)
        return m_home;
    if (id == kSearchId)
        return m_search;
    if (id == kInboxId)
        return m_inbox;
    for (const CVIconButton *button : m_actions) {
        if (id == kKindPrefix + button->objectName())
            return button;
    }
    for (const CVIconButton *button : stripButtons()) {
        if (id == kStripPrefix + button->objectName())
            return button;
    }
    return nullptr;
}

std::optional<DesktopWebChromeAction> WebviewShellHeader::foldedChromeAction(const QString &id)
{
    if (!id.startsWith(kChromePrefix))
        return std::nullopt;
    return desktopWebChromeActionFromName(id.mid(kChromePrefix.size()));
}

QString WebviewShellHeader::foldedLabel(const QString &id) const
{
    if (const CVIconButton *button = foldedButton(id))
        return button->toolTip();
    if (const auto action = foldedChromeAction(id))
        return m_chrome->label(*action);
    return {};
}

void WebviewShellHeader::showMoreMenu()
{
    if (m_moreMenu)
        m_moreMenu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("workspace-more-menu"));
    // popup() returns while the menu is still open, so the menu deletes itself on closing instead
    // of being destroyed here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPalette palette = detail::popupPalette(m_model.theme);
    menu->setPalette(palette);
    const QColor text = palette.color(QPalette::Text);
    for (const QString &id : shownInMenu()) {
        QString icon;
        bool enabled = true;
        if (const CVIconButton *button = foldedButton(id)) {
            icon = button->iconName();
            enabled = button->isEnabled();
        } else if (const auto action = foldedChromeAction(id)) {
            icon = DesktopWebChromeActions::iconName(*action);
            enabled = m_chrome->offers(*action);
        }
        QAction *item = menu->addAction(cvIcon(icon, text, 18), foldedLabel(id));
        item->setEnabled(enabled);
        // The id is captured rather than the button, since a rebuild while the menu is open may
        // delete the button; the id of a kind that is gone then does nothing.
        connect(item, &QAction::triggered, this, [this, id] { runFolded(id); });
    }
    m_moreMenu = menu;
    // Lines the menu's right edge up with the right edge of More: with that edge at 900 and a menu
    // 220 wide, the left edge is asked for at 680.
    menu->popup(m_more->mapToGlobal(QPoint(m_more->width(), m_more->height()))
                - QPoint(menu->sizeHint().width(), 0));
}

void WebviewShellHeader::runFolded(const QString &id)
{
    // The saved-tabs menu drops from where the menu was, as the account's does.
    if (id == kStripPrefix + QStringLiteral("webview-tabs-saved")) {
        if (auto *bar = qobject_cast<WebviewTabsBar *>(m_strip.data()))
            bar->openSavedTabsMenu(m_more->mapToGlobal(QPoint(0, m_more->height())));
        return;
    }
    // Covers home, search, inbox, the kinds and what is left of the strip's buttons. In Qt,
    // click() works on a hidden button but does nothing on a disabled one.
    if (const CVIconButton *button = foldedButton(id)) {
        // As a press of the button would: its own handler runs.
        const_cast<CVIconButton *>(button)->click();
        return;
    }
    const auto action = foldedChromeAction(id);
    if (!action)
        return;
    // The account menu of a native screen drops from where its button went.
    if (*action == DesktopWebChromeAction::account && m_model.chrome.native) {
        m_nativeProfile->_openMenu(m_more);
        return;
    }
    chromeActionPressed(*action);
}

// Routes a press from a button or from the menu. Navigation with allApps set goes to onAllApps and
// stops there, even without a handler; a web page gets everything else through onChromeAction; a
// native screen answers to the AI action, and others end here without effect.
void WebviewShellHeader::chromeActionPressed(DesktopWebChromeAction action)
{
    if (action == DesktopWebChromeAction::navigation && m_model.chrome.allApps) {
        if (onAllApps)
            onAllApps();
        return;
    }
    if (!m_model.chrome.native) {
        if (onChromeAction)
            onChromeAction(action);
    } else if (action == DesktopWebChromeAction::ai && onNativeAi) {
        onNativeAi();
    }
}
