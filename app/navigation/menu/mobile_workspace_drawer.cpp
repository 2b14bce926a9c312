/*
 * Builds the workspace navigation menu and keeps its widgets in step with m_state, which decides
 * what is shown. setInputs feeds the host's values into the state and ends in applyTheme, which
 * recolours the widgets and then refreshes header and body; searching and toggling take shorter
 * ways to the same refresh methods. Mouse and key events on the list arrive through the event
 * filter and meet in tapListRow, which toggles a row or emits pageOpened. The list is sized to its
 * rows inside one scroll area, and placeHeader moves the header in or out of that area.
 */
#include "app/navigation/menu/mobile_workspace_drawer.h"

#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"
#include "app/navigation/menu/mobile_workspace_drawer_parts_p.h"
#include "app/navigation/menu/mobile_workspace_drawer_rows_p.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_frost.h"
#include "app/widgets/cv_theme_host.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "toolkit/engine/ui_engine.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// Below this height the header block scrolls away with the list.
constexpr int kPinnedHeaderMinimum = 320;
constexpr int kMargin = 12;

// False when there is no engine or the accessibility plugin is absent, so motion stays on unless
// the plugin says otherwise.
bool desktopReducesMotion()
{
    const UiEngine *engine = UiEngine::instance();
    const auto *accessibility = engine ? engine->plugin<DesktopAccessibility>() : nullptr;
    return accessibility && accessibility->reducedMotion();
}

// The menu's surface: the palette's fill and a line along the right edge.
class DrawerSurface : public QWidget
{
public:
    using QWidget::QWidget;

    DrawerPalette palette;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette.surface);
        // The surface layout leaves a right margin of 1, so its children do not cover this column.
        painter.fillRect(QRect(width() - 1, 0, 1, height()), palette.edge);
    }
};

class DrawerSeparator : public QWidget
{
public:
    explicit DrawerSeparator(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

    QColor colour;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

void setTextColour(QLabel *label, const QColor &colour)
{
    // Works on a copy of the label's own palette, so only the text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A block of the header with its separator line under it.
QWidget *headerBlock(QWidget *content, const QMargins &margins, QList<DrawerSeparator *> &lines)
{
    // The block has no parent yet; the layout it is added to takes it over. Its line is also noted
    // in lines, which is how applyTheme finds it to recolour.
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(margins);
    inner->addWidget(content);
    layout->addLayout(inner);
    auto *line = new DrawerSeparator;
    lines.append(line);
    layout->addWidget(line);
    return block;
}

} // namespace

// The theming objects that applyTheme has to reach again. The widgets among them belong to their
// Qt parents, not to this class. The scope is null unless the inputs name a theme, and applyTheme
// deletes it once they no longer do.
class DrawerTheme
{
public:
    QList<DrawerSeparator *> lines;
    DrawerSurface *surface = nullptr;
    CVThemeHost *host = nullptr;
    CVFrost *frost = nullptr;
    CVThemeScope *scope = nullptr;
};

MobileWorkspaceDrawer::MobileWorkspaceDrawer(MobileWorkspaceDrawerInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_theme(std::make_unique<DrawerTheme>())
    , m_header(new QWidget)
    , m_drawerHeader(new DrawerHeader)
    , m_brandRow(new QWidget)
    , m_search(new DrawerSearchField)
    , m_quickActions(new QWidget)
    , m_allApps(new DrawerAllAppsLink)
    , m_progress(new DrawerProgressBar)
    , m_loadMessage(new DrawerLoadMessage)
    , m_emptyMessage(new QLabel)
    , m_list(new QListView)
    , m_model(new DrawerRowsModel(m_state, this))
    , m_scroller(new QScrollArea)
{
    auto *surface = new DrawerSurface;
    m_theme->surface = surface;
    m_surface = surface;
    // The app's theme, unless the host names one: then a scope of that theme
    // sits below the app's.
    m_theme->frost = new CVFrost(surface);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_theme->host = new CVThemeHost(m_theme->frost, false);
    outer->addWidget(m_theme->host);

    // The quick actions' layout and the list's model are set up by these two calls, and setInputs
    // at the end relies on both.
    buildHeader();
    buildBody();
    m_surfaceLayout = new QVBoxLayout(m_surface);
    m_surfaceLayout->setContentsMargins(0, 0, 1, 0);
    m_surfaceLayout->setSpacing(0);
    // The header starts out above the scroll area; placeHeader moves it into the scrolled content
    // when the menu is too short.
    m_surfaceLayout->addWidget(m_header);
    m_surfaceLayout->addWidget(m_scroller, 1);

    // A new app theme, or the host's scope changing, repaints the menu.
    new CVThemeDependency(m_surface, [this] { applyTheme(); });
    setInputs(std::move(inputs));
}

// Defined here, where DrawerTheme is complete, because deleting it through the unique_ptr needs
// the whole type.
MobileWorkspaceDrawer::~MobileWorkspaceDrawer() = default;

void MobileWorkspaceDrawer::buildHeader()
{
    auto *layout = new QVBoxLayout(m_header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Kept as a block so that setInputs hides the separator line together with the header above
    // it.
    m_drawerHeaderBlock = headerBlock(m_drawerHeader, QMargins(0, 4, 0, 4), m_theme->lines);
    layout->addWidget(m_drawerHeaderBlock);
    connect(m_drawerHeader, &DrawerHeader::closeRequested, this,
            &MobileWorkspaceDrawer::closeRequested);
    connect(m_drawerHeader, &DrawerHeader::bottomNavigationChanged, this,
            &MobileWorkspaceDrawer::bottomNavigationChanged);

    m_brandRow->setObjectName(u"desktop-native-sidebar-brand"_s);
    // A plain widget has no click signal, so eventFilter turns a left release inside the row into
    // brandTapped.
    m_brandRow->installEventFilter(this);
    auto *brandLayout = new QHBoxLayout(m_brandRow);
    brandLayout->setContentsMargins(4, 0, 4, 0);
    const Brand &brand = Brand::current();
    m_logo = new BrandLogo(brand.logoAsset, QSize(180, 24));
    m_logo->setObjectName(u"desktop-native-sidebar-logo"_s);
    m_logo->setAccessibleName(brand.displayName);
    m_logo->setFixedHeight(24);
    m_logo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_brandName = new QLabel(brand.displayName);
    m_brandName->setTextFormat(Qt::PlainText);
    QFont bold = m_brandName->font();
    bold.setPixelSize(17);
    bold.setWeight(QFont::Bold);
    m_brandName->setFont(bold);
    // Shown only once inside the row: a parentless widget made visible is a
    // window of its own, which takes the activation from the user's window.
    brandLayout->addWidget(m_logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    brandLayout->addWidget(m_brandName, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // One of the two is shown: the brand's name stands in when the logo has not loaded. applyTheme
    // checks the name again later.
    m_logo->setVisible(m_logo->isLoaded());
    m_brandName->setVisible(!m_logo->isLoaded());
    brandLayout->addStretch(1);
    m_brandBlock = headerBlock(m_brandRow, QMargins(kMargin, 14, kMargin, 12), m_theme->lines);
    layout->addWidget(m_brandBlock);

    auto *search = new QWidget;
    auto *searchLayout = new QVBoxLayout(search);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(8);
    searchLayout->addWidget(m_search);
    m_quickActions->setObjectName(u"desktop-sidebar-quick-actions"_s);
    auto *quickLayout = new QHBoxLayout(m_quickActions);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->setSpacing(6);
    searchLayout->addWidget(m_quickActions);
    searchLayout->addWidget(m_allApps);
    layout->addWidget(headerBlock(search, QMargins(kMargin, 12, kMargin, 12), m_theme->lines));

    connect(m_search, &DrawerSearchField::textChanged, this, &MobileWorkspaceDrawer::updateSearch);
    connect(m_allApps, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click rather than remembered, so a catalogue that arrived in the
        // meantime counts. With no page nothing is emitted.
        if (const std::optional<NavigationPage> page = m_state.allAppsLink(false))
            Q_EMIT pageOpened(*page);
    });
}

void MobileWorkspaceDrawer::buildBody()
{
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 8);
    m_contentLayout->setSpacing(0);
    m_contentLayout->addWidget(m_progress);
    m_contentLayout->addWidget(m_loadMessage);
    m_emptyMessage->setObjectName(u"mobile-workspace-menu-message"_s);
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setTextFormat(Qt::PlainText);
    m_emptyMessage->setContentsMargins(24, 28, 24, 28);
    m_contentLayout->addWidget(m_emptyMessage);
    m_contentLayout->addWidget(m_list);
    // Takes the height left over, so a short list stays at the top instead of being spread out.
    m_contentLayout->addStretch(1);
    m_scroller->setWidget(content);
    // The scroll area fills what it holds; the surface shows through here.
    content->setAutoFillBackground(false);
    connect(m_loadMessage, &DrawerLoadMessage::retryRequested, this,
            &MobileWorkspaceDrawer::retryRequested);

    // The list shows every row at its full height; the scroll area around it
    // scrolls, so that the header can scroll away with it in a short menu.
    m_list->setObjectName(u"mobile-workspace-menu-list"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DrawerRowDelegate(m_model, m_state, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keys still move the current row without selecting it; listKey acts on that row and the
    // handler below scrolls to it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The list receives keys and its own resizes, the viewport the mouse and the wheel, so both
    // are watched.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would stay on the old one. The handler maps the row into the scrolled content and moves the
    // outer area. The margin is half the row plus 4, so a row 40 high keeps 24 above and below its
    // centre in view.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid())
                    return;
                const QRect rect = m_list->visualRect(current);
                const QPoint centre = m_list->mapTo(m_scroller->widget(), rect.center());
                m_scroller->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 4);
            });
}

void MobileWorkspaceDrawer::setInputs(MobileWorkspaceDrawerInputs inputs)
{
    m_inputs = std::move(inputs);
    setObjectName(m_inputs.surfaceKey);
    // The state is filled before the widgets are updated, because the refreshes at the end of
    // applyTheme read everything from it.
    m_state.setLoadState(m_inputs.loading, m_inputs.errorMessage);
    followExpansion(m_inputs.expansion);
    m_state.setCatalog(m_inputs.catalog, m_inputs.currentUrl, m_inputs.noCurrentPage);
    m_drawerHeader->setSessionLabel(m_inputs.sessionLabel);
    m_drawerHeader->setBottomNavigation(m_inputs.bottomNavigationEnabled);
    m_drawerHeaderBlock->setVisible(m_inputs.showHeader);
    m_brandBlock->setVisible(m_inputs.showBrand);
    m_brandRow->setToolTip(m_inputs.brandTappable ? u"Dashboard"_s : QString());
    m_brandRow->setCursor(m_inputs.brandTappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // New buttons first get the palette of the last applyTheme; the call below gives them the
    // current one, so it has to come second.
    rebuildQuickActions();
    applyTheme();
}

void MobileWorkspaceDrawer::followExpansion(
    const std::shared_ptr<MobileWorkspaceDrawerExpansion> &expansion)
{
    // Without an expansion the present one stays in use. The same object again is skipped too, or
    // its signal would be connected twice and each change handled twice.
    if (!expansion || expansion == m_state.expansion())
        return;
    // Cuts the connections from the old object to this menu, so that its later changes no longer
    // refresh these rows.
    disconnect(m_state.expansion().get(), nullptr, this, nullptr);
    m_state.setExpansion(expansion);
    // A group opened or closed in another of the account's menus.
    connect(expansion.get(), &MobileWorkspaceDrawerExpansion::changed, this, [this] {
        m_state.expansionChanged();
        refreshRows();
    });
    refreshRows();
}

QLineEdit *MobileWorkspaceDrawer::searchField() const
{
    return m_search->edit();
}

// Both the mouse and the keys end here. A group header toggles, a section heading does nothing,
// and links and sub-pages open their page. An app opens its page too, unless expandButton is set,
// which toggles its sub-pages instead. Rows outside the model are ignored.
void MobileWorkspaceDrawer::tapListRow(int listRow, bool expandButton)
{
    if (listRow < 0 || listRow >= m_model->rowCount())
        return;
    const MobileWorkspaceDrawerRow &row = m_model->rowAt(listRow);
    // A copy: a toggle redraws the rows, this one with them.
    const QString id = row.id;
    switch (row.kind) {
    case MobileWorkspaceDrawerRow::Kind::groupHeader:
        m_state.toggleGroup(id);
        turnChevron(id);
        refreshRows();
        return;
    case MobileWorkspaceDrawerRow::Kind::app:
        if (expandButton) {
            m_state.toggleApp(id);
            turnChevron(id);
            refreshRows();
            return;
        }
        break;
    case MobileWorkspaceDrawerRow::Kind::sectionHeading:
        return;
    case MobileWorkspaceDrawerRow::Kind::link:
    case MobileWorkspaceDrawerRow::Kind::subpage:
        break;
    }
    // The host may hand in a new catalogue before this returns.
    const NavigationPage page = row.page;
    Q_EMIT pageOpened(page);
}

void MobileWorkspaceDrawer::turnChevron(const QString &id)
{
    // A second tap during a turn drops the running animation and starts afresh. With none running,
    // take gives null and the delete does nothing.
    delete m_turns.take(id);
    if (desktopReducesMotion()) {
        // Straight to where it ends; the rows are repainted as they change.
        m_model->turning.remove(id);
        return;
    }
    auto *turn = new QVariantAnimation(this);
    turn->setStartValue(0.0);
    turn->setEndValue(1.0);
    turn->setDuration(180);
    turn->setEasingCurve(QEasingCurve::OutCubic);
    m_turns.insert(id, turn);
    m_model->turning.insert(id, 0.0);
    // The progress from 0 to 1 is kept in the model under the row's id, not its index, so it stays
    // with the row when others appear or vanish. Each step repaints the viewport.
    connect(turn, &QVariantAnimation::valueChanged, this, [this, id](const QVariant &value) {
        m_model->turning.insert(id, value.toReal());
        m_list->viewport()->update();
    });
    connect(turn, &QVariantAnimation::finished, this, [this, id, turn] {
        m_model->turning.remove(id);
        m_turns.remove(id);
        // The animation is still emitting its own signal here, so it is deleted later, from the
        // event loop.
        turn->deleteLater();
        m_list->viewport()->update();
    });
    turn->start();
}

void MobileWorkspaceDrawer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height decides whether the header is pinned, so each resize checks it again.
    placeHeader();
}

// Serves the brand row, the list and the list's viewport. Returning true ends the event here;
// false lets the watched widget handle it as well.
bool MobileWorkspaceDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_brandRow && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_inputs.brandTappable && mouse->button() == Qt::LeftButton
            && m_brandRow->rect().contains(mouse->position().toPoint()))
            Q_EMIT brandTapped();
        return false;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress)
        return listKey(static_cast<QKeyEvent *>(event));
    if (watched == m_list && event->type() == QEvent::Resize) {
        // A new width can change the rows' heights, so the list is measured again.
        // refreshListHeight resizes the list itself and stops the loop by comparing sizes.
        refreshListHeight();
        return false;
    }
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // The list is as tall as its rows: the menu around it scrolls.
        QApplication::sendEvent(m_scroller->verticalScrollBar(), event);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // Reaching for the list takes the focus from the search field.
        if (m_search->edit()->hasFocus())
            m_search->edit()->clearFocus();
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Becomes -1 when the press misses the rows. The event still goes on to the view, which
        // does its own press handling.
        m_pressedRow = m_list->indexAt(mouse->position().toPoint()).row();
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint position = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(position);
        const int pressed = std::exchange(m_pressedRow, -1);
        // A tap counts only when press and release hit the same row: pressing row 3 and letting go
        // over row 4 does nothing. The pressed row was cleared above in either case, so it cannot
        // match a later release.
        if (mouse->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed)
            return false;
        // The button's area is tested before the call, and the index is not used after it, since a
        // toggle resets the model.
        tapListRow(index.row(),
                   DrawerRowDelegate::expandButton(m_list->visualRect(index)).contains(position));
        return true;
    }
    return false;
}

// True means the key is used up. False hands it on to the list, which keeps its own handling of
// keys such as Up and Down.
bool MobileWorkspaceDrawer::listKey(QKeyEvent *key)
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return false;
    const MobileWorkspaceDrawerRow &row = m_model->rowAt(current.row());
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        tapListRow(current.row());
        return true;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        if (row.kind != MobileWorkspaceDrawerRow::Kind::app)
            return false;
        const bool open = key->key() == Qt::Key_Right;
        // Right only opens and Left only closes. On an app already in that state the key is used
        // up without a toggle.
        if (m_state.appExpanded(row.id) != open)
            tapListRow(current.row(), true);
        return true;
    }
    default:
        return false;
    }
}

void MobileWorkspaceDrawer::updateSearch(const QString &text)
{
    m_state.setSearchText(text);
    // The header depends on the search as well: the quick actions are hidden while one is active.
    refreshHeader();
    refreshBody();
    m_scroller->verticalScrollBar()->setValue(0);
}

void MobileWorkspaceDrawer::rebuildQuickActions()
{
    auto *layout = static_cast<QHBoxLayout *>(m_quickActions->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A quick action's handler may have brought these inputs.
        if (QWidget *button = item->widget()) {
            button->hide();
            button->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item does not delete the
        // button in it.
        delete item;
    }
    for (const WorkspaceSidebarQuickAction &action : m_inputs.quickActions) {
        auto *button = new DrawerQuickActionButton(action);
        button->setColours(m_palette);
        // The equal stretch shares the row's width among the buttons.
        layout->addWidget(button, 1);
        button->show();
    }
}

void MobileWorkspaceDrawer::applyTheme()
{
    // Changing the scope below can call back in here through the theme dependency made in the
    // constructor. The inner call returns at once, and the outer one finishes the work with the
    // final theme.
    if (m_applyingTheme)
        return;
    m_applyingTheme = true;
    if (m_inputs.theme) {
        const CVThemeScope *enclosing = m_theme->host->scope();
        CVThemeScopeData data;
        data.theme = *m_inputs.theme;
        // A glass theme without a wallpaper keeps its name but has this flag off. Blur and the
        // painted wallpaper are taken over from the enclosing scope.
        data.glass = data.theme == CVTheme::glass && platformWallpaper().value().has_value();
        data.blur = enclosing->blur();
        data.wallpaperPainted = enclosing->wallpaperPainted();
        // One scope is attached and then updated in place, so repeated inputs do not stack scopes
        // on the frost.
        if (m_theme->scope)
            m_theme->scope->setData(data);
        else
            m_theme->scope = CVThemeScope::attach(m_theme->frost, data);
    } else if (m_theme->scope) {
        // The member is null before the delete runs, so nothing called meanwhile can find the old
        // scope.
        delete std::exchange(m_theme->scope, nullptr);
    }
    // Read only once the scope is settled, since the theme found at the surface depends on it.
    const CVTheme theme = CV::of(m_surface);
    m_theme->frost->setPalette(
        CV::materialTheme(theme, CV::glassIsRenderable(m_surface)).palette());
    m_palette = DrawerPalette::of(theme);
    m_theme->surface->palette = m_palette;
    m_theme->surface->update();
    for (DrawerSeparator *line : std::as_const(m_theme->lines)) {
        line->colour = m_palette.separator;
        line->update();
    }
    m_drawerHeader->setColours(m_palette);
    m_brandName->setVisible(!m_logo->isLoaded());
    setTextColour(m_brandName, m_palette.primaryText);
    // Only the light theme gives the logo a silhouette colour; the others clear it, which also
    // undoes it after a change from light.
    m_logo->setSilhouette(theme == CVTheme::light ? std::optional(CV::linkOnPaper())
                                                  : std::nullopt);
    m_search->setColours(m_palette);
    for (auto *button : m_quickActions->findChildren<DrawerQuickActionButton *>())
        button->setColours(m_palette);
    m_allApps->setColours(m_palette);
    m_progress->setColours(m_palette);
    m_loadMessage->setColours(m_palette);
    setTextColour(m_emptyMessage, m_palette.secondaryText);
    m_model->palette = m_palette;
    // Lowered before the refreshes, which update contents rather than the theme and need no guard.
    m_applyingTheme = false;
    refreshHeader();
    refreshBody();
}

void MobileWorkspaceDrawer::refreshHeader()
{
    const bool hasQuickActions = !m_inputs.quickActions.isEmpty();
    m_quickActions->setVisible(hasQuickActions && !m_state.searching());
    // The state is told whether quick actions exist, since that bears on offering the link;
    // without a page the link is hidden and its old text left alone.
    const std::optional<NavigationPage> allApps = m_state.allAppsLink(hasQuickActions);
    m_allApps->setVisible(allApps.has_value());
    if (!allApps)
        return;
    m_allApps->setText(allApps->title);
    m_allApps->setAccessibleName(allApps->title);
    m_allApps->setActive(m_state.allAppsLinkActive());
}

void MobileWorkspaceDrawer::refreshBody()
{
    m_progress->setVisible(m_state.progressShown());
    const std::optional<MobileWorkspaceDrawerLoadMessage> message = m_state.loadMessage();
    m_loadMessage->setVisible(message.has_value());
    if (message)
        m_loadMessage->setMessage(message->title, message->text);
    const std::optional<QString> empty = m_state.emptyMessage();
    m_emptyMessage->setVisible(empty.has_value());
    // The text is cleared along with hiding the label, so no old message remains in it.
    m_emptyMessage->setText(empty.value_or(QString()));
    refreshRows();
}

void MobileWorkspaceDrawer::refreshRows()
{
    // Row heights are reset only when the state's generation has moved on since the last refresh;
    // otherwise the model keeps them.
    if (m_state.rowsGeneration() != m_rowsGeneration) {
        m_rowsGeneration = m_state.rowsGeneration();
        m_model->resetHeights();
    }
    // The model is reset before the list is measured, since both the visibility and the height
    // below come from its new rows.
    m_model->reset();
    m_list->setVisible(m_model->rowCount() > 0);
    refreshListHeight();
    m_list->viewport()->update();
}

void MobileWorkspaceDrawer::refreshListHeight()
{
    const int width = m_list->viewport()->width();
    const int height = m_model->contentHeight(width);
    // Ends the loop with the event filter: the resize caused below comes back here, finds both
    // values unchanged and stops.
    if (height == m_list->height() && width == m_listWidth)
        return;
    // Stored before the height is set, because setting it can send the resize event at once, and
    // that nested call compares against this width.
    m_listWidth = width;
    m_list->setFixedHeight(height);
    m_list->doItemsLayout();
}

void MobileWorkspaceDrawer::placeHeader()
{
    // Pinned from a height of 320 on; at 319 the header scrolls with the list. Nothing moves
    // unless that answer changes.
    const bool pinned = height() >= kPinnedHeaderMinimum;
    if (pinned == m_headerPinned)
        return;
    m_headerPinned = pinned;
    // The same header moves, so the search text and focus stay with it.
    const bool searchFocused = m_search->edit()->hasFocus();
    if (pinned)
        m_surfaceLayout->insertWidget(0, m_header);
    else
        m_contentLayout->insertWidget(0, m_header);
    // Inserting the header into the other layout gives it a new parent, which hides it and drops
    // the focus; both are restored here.
    m_header->show();
    if (searchFocused)
        m_search->edit()->setFocus();
}
