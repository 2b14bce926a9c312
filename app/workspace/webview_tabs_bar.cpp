/*
 * Keeps a row of tabs in step with one set of options and reports what the user does through the
 * callbacks in it. setOptions replaces that set; syncTabs then matches the views to the tabs by
 * id, and syncButtons shares out the width from the right, sizes the strip with what is left and
 * ends in relayout, which spreads the tabs over it. A drag passes through tabPressed, dragStarted,
 * dragMoved, tabReleased and dragEnded, and looks for its target among the bars of the same window
 * through a list that the bars share. Menus are built afresh at each opening, and their actions
 * read the options at the moment of the choice.
 */
#include "app/workspace/webview_tabs_bar.h"

#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/workspace/webview_tab_colours.h"
#include "app/workspace/webview_tab_view.h"
#include "app/workspace/webview_tabs_drop_preview.h"
#include "app/workspace/webview_tabs_strip.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

using Metrics = WebviewTabsBarMetrics;
using detail::accentOf;
using detail::blend;
using detail::kColourAnimationMs;
using detail::popupPalette;

namespace {

// Raw pointers to the bars that exist now, in the order of their creation. They stay valid because
// the constructor adds each bar and the destructor takes it out before anything else.
QList<WebviewTabsBar *> &liveBars()
{
    static QList<WebviewTabsBar *> bars;
    return bars;
}

// The mark of a tab without a kind's icon: a dot in its accent.
QIcon dotIcon(const QColor &colour, int size)
{
    // Twice the pixels at a ratio of 2, so the painter still counts in logical units: a size of 16
    // makes a 32 by 32 pixmap, with the dot's centre at (8, 8) and a width of 8.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap holds undefined pixels, so it has to be cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), 4, 4);
    return QIcon(pixmap);
}

// Where `widget` shows on screen, cut by every ancestor; none when hidden,
// fully transparent or clipped away.
std::optional<QRectF> visibleGlobalRect(const QWidget *widget, bool clipped)
{
    // isVisible() is also false when an ancestor is hidden, so the walk below only has to look at
    // opacity and clipping.
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return std::nullopt;
    QRectF rect(widget->mapToGlobal(QPointF(0, 0)), widget->size());
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.top()))
        return std::nullopt;
    // The walk starts at the widget itself, because an opacity effect on it or on any ancestor
    // hides it while isVisible() stays true.
    for (const QWidget *node = widget; node; node = node->parentWidget()) {
        const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(node->graphicsEffect());
        if (effect && effect->isEnabled() && effect->opacity() == 0)
            return std::nullopt;
        // Without clipping the walk only checks opacity and the full rectangle comes back. A tab
        // at 300 to 400 in a strip that ends at 350 gives 300 to 350 when clipped, and 300 to 400
        // when not.
        if (!clipped || node == widget)
            continue;
        rect = rect.intersected(QRectF(node->mapToGlobal(QPointF(0, 0)), node->size()));
        if (rect.isEmpty())
            return std::nullopt;
    }
    return rect;
}

} // namespace

using detail::WebviewTabsStrip;
using detail::WebviewTabView;

// ---- WebviewTabsBar ---------------------------------------------------------

WebviewTabsBar::WebviewTabsBar(WebviewTabsBarOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_background(m_options.backgroundColour)
{
    liveBars().append(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_backgroundAnimation.setDuration(kColourAnimationMs);
    // Each step stores the colour in between, which paintEvent draws and from which
    // animateBackground starts the next change.
    connect(&m_backgroundAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_background = value.value<QColor>();
                update();
            });

    // The strip comes first: syncTabs creates the tab regions as its children, and relayout does
    // nothing while it is null.
    m_strip = new WebviewTabsStrip(this);
    m_newTabButton = new CVIconButton(QStringLiteral("add"), QStringLiteral("New tab"),
                                      QSize(40, 40), 20, nullptr);
    m_savedTabsButton = new CVIconButton(QStringLiteral("bookmarks"), QStringLiteral("Saved tabs"),
                                         QSize(40, 40), 20, nullptr);
    m_reopenButton = new CVIconButton(
        QStringLiteral("restore"), QStringLiteral("Reopen closed tab"), QSize(40, 40), 20, nullptr);
    // The overflow controls, one interactive region for the three.
    auto *overflow = new QWidget;
    auto *overflowRow = new QHBoxLayout(overflow);
    overflowRow->setContentsMargins(0, 0, 0, 0);
    overflowRow->setSpacing(0);
    m_scrollLeft = new CVIconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous tab"),
                                    QSize(28, 28), 18);
    m_scrollRight = new CVIconButton(QStringLiteral("chevron_right"), QStringLiteral("Next tab"),
                                     QSize(28, 28), 18);
    m_tabList = new CVIconButton(QStringLiteral("expand_more"), QStringLiteral("All tabs"),
                                 QSize(28, 28), 18);
    m_scrollLeft->setObjectName(QStringLiteral("webview-tabs-scroll-left"));
    m_scrollRight->setObjectName(QStringLiteral("webview-tabs-scroll-right"));
    m_tabList->setObjectName(QStringLiteral("webview-tab-list"));
    m_savedTabsButton->setObjectName(QStringLiteral("webview-tabs-saved"));
    m_reopenButton->setObjectName(QStringLiteral("webview-tabs-reopen"));
    for (CVIconButton *button : {m_scrollLeft, m_scrollRight, m_tabList})
        overflowRow->addWidget(button);
    m_overflowRegion = new MacosInteractiveRegion(overflow, this);
    // Hidden until syncButtons finds that the tabs do not fit.
    m_overflowRegion->hide();
    // A tab at a time, the selection with it: the strip follows, and the
    // selected tab never leaves the view.
    const auto step = [this](int direction) {
        // Only the neighbour's id is reported. The selection shown here changes when setOptions
        // brings a new selectedId. At either end there is no neighbour and nothing is sent.
        const std::optional<qsizetype> next = neighbourOfSelected(direction);
        if (next && m_options.onSelect)
            m_options.onSelect(m_options.tabs.at(*next).id);
    };
    connect(m_scrollLeft, &QAbstractButton::clicked, this, [step] { step(-1); });
    connect(m_scrollRight, &QAbstractButton::clicked, this, [step] { step(1); });
    connect(m_tabList, &QAbstractButton::clicked, this, &WebviewTabsBar::toggleTabList);
    m_newTabRegion = new MacosInteractiveRegion(m_newTabButton, this);
    m_savedTabsRegion = new MacosInteractiveRegion(m_savedTabsButton, this);
    m_reopenRegion = new MacosInteractiveRegion(m_reopenButton, this);

    connect(m_newTabButton, &QAbstractButton::clicked, this, [this] {
        if (m_options.onNewTab)
            m_options.onNewTab();
    });
    connect(m_savedTabsButton, &QAbstractButton::clicked, this,
            &WebviewTabsBar::toggleSavedTabsMenu);
    connect(m_reopenButton, &QAbstractButton::clicked, this, [this] {
        if (m_options.onReopen)
            m_options.onReopen();
    });

    // From here on the strip, the buttons and their regions must exist, since syncButtons uses
    // them unchecked. syncTabs lays the views out in a strip that has no proper width yet;
    // syncButtons then sets the width and lays them out again.
    setFixedHeight(int(Metrics::barHeight(m_options.integrated)));
    syncTabs();
    syncButtons();
}

WebviewTabsBar::~WebviewTabsBar()
{
    // Out of the list first, so that no drag can find this bar through barAt while it is taken
    // apart.
    liveBars().removeAll(this);
    // Hiding the views while the bar is taken apart would report their drags
    // into a half-destroyed bar.
    for (const QPointer<WebviewTabView> &view : std::as_const(m_tabViews)) {
        if (view)
            view->abandonDrag();
    }
}

void WebviewTabsBar::setOptions(WebviewTabsBarOptions options)
{
    // Both values are taken under the old options and compared again at the end. The signal goes
    // out only when the number of tabs or the set of foldable buttons has changed, not for a new
    // title, colour or selection.
    const int readable = readableWidth();
    const QList<CVIconButton *> foldable = foldableButtons();
    m_options = std::move(options);
    setFixedHeight(int(Metrics::barHeight(m_options.integrated)));
    animateBackground(m_options.backgroundColour);
    // An insertion index may equal the number of tabs, meaning after the last one. With three tabs
    // 0 to 3 are valid, so a preview at 3 has to go when the list shrinks to two. It also goes
    // when drops are no longer taken.
    if (m_previewIndex && (*m_previewIndex > m_options.tabs.size() || !m_options.onDrop))
        clearPreview();
    syncTabs();
    syncButtons();
    if (readableWidth() != readable || foldableButtons() != foldable)
        Q_EMIT roomWantedChanged();
}

int WebviewTabsBar::readableWidth() const
{
    // Rounded up, so that a fractional width does not leave the tabs short of a pixel. It depends
    // on the number of tabs alone.
    return int(std::ceil(webviewTabsReadableWidth(m_options.tabs.size())));
}

QList<CVIconButton *> WebviewTabsBar::foldableButtons() const
{
    if (!m_options.showControls)
        return {};
    // The order is the order of folding, as folds() compares a button's index here with the folded
    // count: reopen goes first, saved tabs second.
    QList<CVIconButton *> buttons {m_reopenButton};
    if (hasSavedTabsActions())
        buttons.append(m_savedTabsButton);
    return buttons;
}

void WebviewTabsBar::foldButtons(qsizetype count)
{
    // syncButtons lays out the whole bar again, so a repeated count stops here.
    if (count == m_foldedButtons)
        return;
    m_foldedButtons = count;
    syncButtons();
}

bool WebviewTabsBar::folds(const CVIconButton *button) const
{
    // With a count of 1 the reopen button at index 0 folds and the saved tabs button at index 1
    // stays. A button that is not in the list has index -1 and counts as folded even when the
    // count is 0.
    return foldableButtons().indexOf(button) < m_foldedButtons;
}

QSize WebviewTabsBar::sizeHint() const
{
    // Asks for all the width there is, while the minimum of 0 below lets a layout make the bar as
    // narrow as it must.
    return {QWIDGETSIZE_MAX, int(Metrics::barHeight(m_options.integrated))};
}

QSize WebviewTabsBar::minimumSizeHint() const
{
    return {0, int(Metrics::barHeight(m_options.integrated))};
}

void WebviewTabsBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void WebviewTabsBar::resizeEvent(QResizeEvent *)
{
    // The set of tabs is unchanged by a resize, so syncTabs is not needed; syncButtons ends in
    // relayout, which fits the tabs to the new width.
    syncButtons();
}

void WebviewTabsBar::animateBackground(const QColor &to)
{
    // setOptions calls this on every change, so a colour that the animation already heads for must
    // not start it again.
    if (to == m_backgroundAnimation.endValue().value<QColor>() || to == m_background)
        return;
    m_backgroundAnimation.stop();
    // Starting from the colour on screen, not from the former goal, avoids a jump when a change
    // interrupts another.
    m_backgroundAnimation.setStartValue(m_background);
    m_backgroundAnimation.setEndValue(to);
    m_backgroundAnimation.start();
}

bool WebviewTabsBar::hasSavedTabsActions() const
{
    return m_options.onSaveTab || m_options.onSaveSet || m_options.onOpenSavedTabs;
}

void WebviewTabsBar::syncButtons()
{
    // A button is wanted when the options offer it and it is not folded. webviewTabsBarButtons
    // then decides from the width which buttons are shown.
    const QList<CVIconButton *> offered = foldableButtons();
    const auto wanted
        = [&](CVIconButton *button) { return offered.contains(button) && !folds(button); };
    const WebviewTabsBarButtons buttons
        = webviewTabsBarButtons(width(), wanted(m_savedTabsButton), wanted(m_reopenButton));
    const int height = this->height();
    // The right edge of the free space. Every region placed moves it to the left, and what remains
    // from 0 to here becomes the strip.
    int right = width();
    const auto place = [&](QWidget *region, bool shown, int trailingSpace) {
        region->setVisible(shown);
        if (!shown)
            return;
        // trailingSpace is the part of the button's slot beyond its 40 pixels and stays free on
        // its right. For a slot of 48 in a bar 800 wide, the edge moves to 752, the button covers
        // 752 to 792 and 8 pixels remain. A region that is not shown takes no width.
        right -= trailingSpace + 40;
        region->setGeometry(right, (height - 40) / 2, 40, 40);
    };
    // Laid out from the right: reopen, saved tabs, then new tab.
    place(m_reopenRegion, buttons.reopen, kWebviewReopenButtonWidth - 40);
    place(m_savedTabsRegion, buttons.savedTabs, kWebviewSavedTabsButtonWidth - 40);
    place(m_newTabRegion, buttons.newTab, kWebviewNewTabButtonWidth - 40);
    // With nothing to reopen the button is disabled but keeps its place, so the tabs do not shift
    // when canReopen changes.
    m_reopenButton->setEnabled(m_options.canReopen);
    const QColor foreground = m_options.foregroundColour;
    for (CVIconButton *button : {m_newTabButton, m_savedTabsButton, m_reopenButton, m_scrollLeft,
                                 m_scrollRight, m_tabList})
        button->setColour(foreground);
    QList<bool> wide;
    std::optional<qsizetype> selected;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        // The list holds one entry for each tab already passed, so its size before the append is
        // this tab's index.
        if (tab.id == m_options.selectedId)
            selected = wide.size();
        wide.append(tab.toolbarDocked);
    }
    // Measured against the width before the overflow controls take their share, since they are
    // needed only when the tabs do not fit without them. On a narrow bar the edge can fall below
    // 0, hence the lower bound.
    const bool overflow = webviewTabsOverflow(wide, qMax(0, right), selected);
    m_overflowRegion->setVisible(overflow);
    if (overflow) {
        right -= int(kWebviewTabOverflowControls);
        m_overflowRegion->setGeometry(right + 2, (height - 28) / 2, 3 * 28, 28);
    }
    const QRect stripRect(0, 0, qMax(0, right), height);
    m_strip->setGeometry(stripRect);
    // Needed even when the strip keeps its size, because a change of selection or docking alters
    // the widths of the tabs.
    relayout();
}

std::optional<qsizetype> WebviewTabsBar::neighbourOfSelected(int direction) const
{
    const auto selected = std::find_if(
        m_options.tabs.cbegin(), m_options.tabs.cend(),
        [this](const WebviewTabInfo &tab) { return tab.id == m_options.selectedId; });
    if (m_options.tabs.isEmpty())
        return std::nullopt;
    // With no listed tab selected, a step back goes to the last tab and a step forward to the
    // first: with four tabs, index 3 or 0.
    if (selected == m_options.tabs.cend())
        return direction < 0 ? m_options.tabs.size() - 1 : 0;
    // There is no wrapping round. From index 0 a step of -1 gives -1 and thus no neighbour, which
    // also disables the button for that direction.
    const qsizetype next = (selected - m_options.tabs.cbegin()) + direction;
    if (next < 0 || next >= m_options.tabs.size())
        return std::nullopt;
    return next;
}

void WebviewTabsBar::syncOverflowButtons()
{
    // Asks the same function as the step behind the clicks, so a button is enabled exactly when a
    // step has a tab to go to.
    m_scrollLeft->setEnabled(neighbourOfSelected(-1).has_value());
    m_scrollRight->setEnabled(neighbourOfSelected(1).has_value());
}

void WebviewTabsBar::syncTabs()
{
    QSet<QString> listed;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs))
        listed.insert(tab.id);
    for (auto it = m_tabViews.begin(); it != m_tabViews.end();) {
        // An entry whose view has already been destroyed is dropped as well; if its tab is still
        // listed, the second loop makes a new view.
        if (listed.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        // Later: the tab may be closing from inside one of its own handlers.
        if (WebviewTabView *view = it.value()) {
            // The drag is ended before the view is hidden, so that it ends as cancelled and not as
            // a drop.
            view->cancelDrag();
            // The parent is the region created around the view below. Hiding and deleting it takes
            // the view along, and no empty region stays in the strip.
            view->parentWidget()->hide();
            view->parentWidget()->deleteLater();
        }
        m_pointerPositions.remove(it.key());
        it = m_tabViews.erase(it);
    }
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        // The lookup inserts a null pointer for a new id, which the check below turns into a view.
        // Ids have to be unique: two tabs with the same id would share one view, and the later one
        // would set its contents.
        QPointer<WebviewTabView> &view = m_tabViews[tab.id];
        if (!view) {
            auto *region = new MacosInteractiveRegion(nullptr, m_strip);
            view = new WebviewTabView(this, region);
            region->layout()->addWidget(view);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            region->show();
        }
        // Views that are kept are updated too, since the selection, the colour or the tab's own
        // data may have changed.
        view->setTab(tab, tab.id == m_options.selectedId, m_options.foregroundColour);
    }
    relayout();
}

void WebviewTabsBar::relayout()
{
    if (!m_strip)
        return;
    const qreal stripWidth = m_strip->width();
    const WebviewTabWidths widths
        = webviewTabWidths(m_options.tabs, stripWidth, m_options.selectedId);
    QList<QWidget *> regions;
    std::optional<qsizetype> selected;
    for (qsizetype i = 0; i < m_options.tabs.size(); ++i) {
        if (m_options.tabs[i].id == m_options.selectedId)
            selected = i;
        // Tabs are looked up by id, so a view follows its tab when the order changes. value() does
        // not add an entry for an unknown id, unlike the index operator in syncTabs.
        if (WebviewTabView *view = m_tabViews.value(m_options.tabs[i].id)) {
            // Without room in the strip the map keeps its toolbar over the map.
            view->setDockRoom(widths.docked.value(i));
            regions.append(view->parentWidget());
        }
    }
    m_strip->setRow(regions, widths, m_options.integrated, selected);
    syncOverflowButtons();
    _revealSelected(widths.widths, stripWidth);
}

void WebviewTabsBar::_revealSelected(const QList<qreal> &widths, qreal stripWidth)
{
    // The hash covers the strip's width, the selected id and each tab's id and width. While these
    // stay the same, as after a mere change of title, the strip is not scrolled again and the
    // user's own scroll position is kept.
    size_t hash = qHashMulti(0, stripWidth, m_options.selectedId);
    for (qsizetype i = 0; i < m_options.tabs.size() && i < widths.size(); ++i)
        hash = qHashMulti(hash, m_options.tabs[i].id, widths[i]);
    if (m_revealHash == hash)
        return;
    m_revealHash = hash;
    const auto selected = std::find_if(
        m_options.tabs.cbegin(), m_options.tabs.cend(),
        [this](const WebviewTabInfo &tab) { return tab.id == m_options.selectedId; });
    if (selected == m_options.tabs.cend())
        return;
    const qsizetype index = selected - m_options.tabs.cbegin();
    // Runs when control is back in the event loop, and not at all if the bar is gone by then. The
    // widths, index and strip width are copies from this layout, while the offset and its maximum
    // are read when it runs.
    QTimer::singleShot(0, this, [this, widths, index, stripWidth] {
        const qreal current = m_strip->offset();
        const qreal target
            = webviewTabRevealOffset(widths, index, stripWidth, current, m_strip->maxOffset())
                  .value_or(current);
        // A tab, not a sliver of one, at the strip's left edge, also when the
        // selected tab shows already.
        const auto [least, most]
            = webviewTabKeepInViewRange(widths, index, stripWidth, m_strip->maxOffset());
        // The direction tells the snapping which way the strip moves: from 100 to 160 it is 1,
        // while a smaller or equal target gives -1. The range from least to most keeps the snapped
        // offset from pushing the selected tab out of view.
        m_strip->setOffset(
            webviewTabSnappedOffset(widths, target, target > current ? 1 : -1, least, most));
    });
}

qreal WebviewTabsBar::scrollOffset() const
{
    return m_strip->offset();
}

void WebviewTabsBar::setScrollOffset(qreal offset)
{
    m_strip->setOffset(offset);
}

qreal WebviewTabsBar::maxScrollOffset() const
{
    return m_strip->maxOffset();
}

std::optional<QRectF> WebviewTabsBar::stripGlobalRect() const
{
    return visibleGlobalRect(m_strip, true);
}

std::optional<QRectF> WebviewTabsBar::tabGlobalRect(const QString &tabId) const
{
    WebviewTabView *view = m_tabViews.value(tabId);
    // An unknown id and a tab that is hidden or scrolled out of the strip both give no rectangle.
    return view ? visibleGlobalRect(view, true) : std::nullopt;
}

QList<std::optional<QRectF>> WebviewTabsBar::tabGlobalRects() const
{
    QList<std::optional<QRectF>> rects;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        WebviewTabView *view = m_tabViews.value(tab.id);
        // One entry for each tab, empty where nothing shows, so that positions in the list match
        // tab indexes. The rectangles are not clipped, as clipping would shorten a tab at the
        // strip's edge and drop those scrolled out.
        rects.append(view ? visibleGlobalRect(view, false) : std::nullopt);
    }
    return rects;
}

std::optional<int> WebviewTabsBar::_insertionIndexAt(const QString &tabId,
                                                     const QPointF &globalPos) const
{
    // A bar without onDrop takes no tabs, so it offers neither a preview nor a drop.
    if (!m_options.onDrop || tabId.isEmpty())
        return std::nullopt;
    return webviewTabInsertionIndex(stripGlobalRect(), tabGlobalRects(), globalPos);
}

bool WebviewTabsBar::previewAt(const QString &tabId, const QPointF &globalPos)
{
    const std::optional<int> index = _insertionIndexAt(tabId, globalPos);
    // Redrawn only when the index changes, not on every move within the same gap. Without an index
    // the preview is left alone; dragMoved clears it when the pointer leaves the strip.
    if (index && index != m_previewIndex)
        showPreview(*index);
    return index.has_value();
}

bool WebviewTabsBar::dropAt(const QString &tabId, const QPointF &globalPos)
{
    const std::optional<int> index = _insertionIndexAt(tabId, globalPos);
    // The preview goes whether or not the drop is taken. onDrop comes last, and no member is used
    // after it, because the callback may change the bar or destroy it.
    clearPreview();
    if (!index)
        return false;
    m_options.onDrop(tabId, *index);
    return true;
}

void WebviewTabsBar::clearPreview()
{
    // The index doubles as the mark that a preview is showing.
    if (!m_previewIndex)
        return;
    m_previewIndex.reset();
    m_strip->preview()->hide();
}

void WebviewTabsBar::showPreview(int index)
{
    m_previewIndex = index;
    const qreal x = webviewTabInsertionMarkerX(stripGlobalRect(), tabGlobalRects(), index);
    // The strip may have been resized since the last preview, so the overlay is fitted to it each
    // time.
    m_strip->preview()->setGeometry(m_strip->rect());
    m_strip->preview()->showAt(x, CV::materialTheme(m_options.theme).primary, m_options.integrated);
}

WebviewTabsBar *WebviewTabsBar::barAt(const QPointF &globalPos) const
{
    for (WebviewTabsBar *bar : std::as_const(liveBars())) {
        // Only bars in the same window count, this one included, so moving a tab within its own
        // bar takes the same path as moving it to another. If strips overlap, the bar created
        // first wins.
        if (bar->window() != window())
            continue;
        const std::optional<QRectF> rect = bar->stripGlobalRect();
        if (rect && rect->contains(globalPos))
            return bar;
    }
    return nullptr;
}

// ---- Dragging ---------------------------------------------------------------

void WebviewTabsBar::tabPressed(const QString &tabId, const QPointF &globalPos)
{
    m_pointerPositions.insert(tabId, globalPos);
    // A cancellation left from an earlier gesture must not cancel the next drag of the same tab.
    m_cancelledDrags.remove(tabId);
}

void WebviewTabsBar::tabReleased(const QString &tabId, const QPointF &globalPos)
{
    // During a drag the release point is kept for dragEnded, which takes it out. After a plain
    // click nobody would read it, so it is removed.
    if (m_dragging.contains(tabId))
        m_pointerPositions.insert(tabId, globalPos);
    else
        m_pointerPositions.remove(tabId);
}

void WebviewTabsBar::tabPointerCancelled(const QString &tabId)
{
    // Only noted here; dragEnded reads the mark and reports the cancellation. Without a running
    // drag there is nothing to cancel.
    if (m_dragging.contains(tabId))
        m_cancelledDrags.insert(tabId);
}

void WebviewTabsBar::dragStarted(const QString &tabId)
{
    m_dragging.insert(tabId);
    if (m_options.onDragStarted)
        m_options.onDragStarted(tabId);
}

void WebviewTabsBar::dragMoved(const QString &tabId, const QPointF &globalPos)
{
    m_pointerPositions.insert(tabId, globalPos);
    // The strip under the pointer in this window shows where the tab would
    // land.
    QPointer<WebviewTabsBar> target = barAt(globalPos);
    // Reached when the pointer passes to another bar or leaves them all, in which case the target
    // is null. The former bar would otherwise go on showing its marker.
    if (m_dragTarget && m_dragTarget != target)
        m_dragTarget->clearPreview();
    m_dragTarget = target;
    if (target)
        target->previewAt(tabId, globalPos);
    // Sent for every move, also where no strip lies under the pointer.
    if (m_options.onDragUpdate)
        m_options.onDragUpdate(tabId, globalPos);
}

void WebviewTabsBar::dragEnded(const QString &tabId, const QPointF &globalPos)
{
    // The drop below can run a callback that destroys this bar, so its options are touched
    // afterwards only if it still exists.
    QPointer<WebviewTabsBar> self = this;
    m_dragging.remove(tabId);
    // The last position reported for the tab takes precedence, and taking it clears the entry. The
    // argument serves only when none was stored.
    const QPointF position
        = m_pointerPositions.contains(tabId) ? m_pointerPositions.take(tabId) : globalPos;
    const bool cancelled = m_cancelledDrags.remove(tabId);
    if (m_dragTarget)
        m_dragTarget->clearPreview();
    m_dragTarget.clear();
    // A cancelled drag ends with onDragCancelled alone: no bar is asked to take the tab, and
    // onDragEnd is not called.
    if (cancelled) {
        if (m_options.onDragCancelled)
            m_options.onDragCancelled(tabId);
        return;
    }
    // Searched again at the final position instead of using the last target, as the release may
    // lie elsewhere than the last move. Outside every strip there is no target and onDragEnd gets
    // accepted as false.
    WebviewTabsBar *dropTarget = barAt(position);
    const bool accepted = dropTarget && dropTarget->dropAt(tabId, position);
    if (self && m_options.onDragEnd)
        m_options.onDragEnd(tabId, position, accepted);
}

// ---- Menus ------------------------------------------------------------------

void WebviewTabsBar::styleMenu(QMenu *menu) const
{
    // The menu deletes itself when it closes, so the functions that create one need not free it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setPalette(popupPalette(m_options.theme));
}

void WebviewTabsBar::showMenu(QMenu *menu, const QPoint &globalPos)
{
    // One menu at a time: opening a second closes the first.
    if (m_openMenu)
        m_openMenu->close();
    m_openMenu = menu;
    // popup() returns at once, so the choice comes after the function that built the menu has
    // ended. The actions therefore hold copies of ids and entries and a guarded pointer to the
    // bar.
    menu->popup(globalPos);
}

void WebviewTabsBar::showTabMenu(const QString &tabId, const QPoint &globalPos)
{
    const auto found
        = std::find_if(m_options.tabs.cbegin(), m_options.tabs.cend(),
                       [&tabId](const WebviewTabInfo &tab) { return tab.id == tabId; });
    // The tab may have left the list by the time its menu is asked for.
    if (found == m_options.tabs.cend())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("webview-tab-menu"));
    styleMenu(menu);
    QPointer<WebviewTabsBar> guard = this;
    using Kind = WebviewTabMenuEntry::Kind;
    for (const WebviewTabMenuEntry &entry : webviewTabMenuEntries(*found, m_options)) {
        if (entry.kind == Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.label);
        // The choice is read from the options in force when it is made.
        connect(action, &QAction::triggered, this, [guard, tabId, entry] {
            if (!guard)
                return;
            const WebviewTabsBarOptions &options = guard->m_options;
            switch (entry.kind) {
            case Kind::refresh:
                if (options.onRefresh)
                    options.onRefresh(tabId);
                break;
            case Kind::tabAction:
                // The entry must carry an action of its own, since it is dereferenced for the
                // callback.
                if (options.onTabAction && entry.action)
                    options.onTabAction(tabId, *entry.action);
                break;
            case Kind::saveTab:
                if (options.onSaveTab)
                    options.onSaveTab(tabId);
                break;
            case Kind::saveSet:
                if (options.onSaveSet)
                    options.onSaveSet();
                break;
            case Kind::openSavedTabs:
                if (options.onOpenSavedTabs)
                    options.onOpenSavedTabs();
                break;
            case Kind::close:
                if (options.onClose)
                    options.onClose(tabId);
                break;
            // Separators were added above without an action, so this case is never reached from a
            // click and only completes the switch.
            case Kind::separator:
                break;
            }
        });
    }
    showMenu(menu, globalPos);
}

void WebviewTabsBar::toggleTabList()
{
    // The object name tells which menu is open. The same button closes its own list, while any
    // other open menu is replaced by showMenu.
    if (m_openMenu && m_openMenu->objectName() == QLatin1String("webview-tab-list-menu")) {
        m_openMenu->close();
        return;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("webview-tab-list-menu"));
    styleMenu(menu);
    const QColor text = popupPalette(m_options.theme).color(QPalette::Text);
    QPointer<WebviewTabsBar> guard = this;
    for (const WebviewTabInfo &tab : std::as_const(m_options.tabs)) {
        // Tabs without an icon of their own get the dot, at the same size of 16, so the titles
        // line up.
        const QIcon icon = tab.icon ? cvIcon(*tab.icon, text, 16) : dotIcon(accentOf(tab), 16);
        QAction *action = menu->addAction(icon, webviewTabDisplayTitle(tab));
        action->setCheckable(true);
        action->setChecked(tab.id == m_options.selectedId);
        action->setToolTip(webviewTabTooltip(tab));
        // The id is copied because the tab belongs to a list that setOptions may replace while the
        // menu is open.
        connect(action, &QAction::triggered, this, [guard, id = tab.id] {
            if (guard && guard->m_options.onSelect)
                guard->m_options.onSelect(id);
        });
    }
    // Opens at the button's lower left corner, so the list hangs beneath it.
    showMenu(menu, m_tabList->mapToGlobal(m_tabList->rect().bottomLeft()));
}

void WebviewTabsBar::toggleSavedTabsMenu()
{
    if (m_openMenu && m_openMenu->objectName() == QLatin1String("saved-tabs-menu-surface")) {
        m_openMenu->close();
        return;
    }
    openSavedTabsMenu(m_savedTabsButton->mapToGlobal(m_savedTabsButton->rect().bottomLeft()));
}

void WebviewTabsBar::openSavedTabsMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("saved-tabs-menu-surface"));
    styleMenu(menu);
    const QColor text = popupPalette(m_options.theme).color(QPalette::Text);
    QPointer<WebviewTabsBar> guard = this;
    const bool anyWeb = std::any_of(m_options.tabs.cbegin(), m_options.tabs.cend(),
                                    [](const WebviewTabInfo &tab) { return tab.isWeb; });
    const auto selected = std::find_if(
        m_options.tabs.cbegin(), m_options.tabs.cend(),
        [this](const WebviewTabInfo &tab) { return tab.id == m_options.selectedId; });
    // The end check must come first, as the iterator may be read only when the selected tab was
    // found.
    const bool selectedIsWeb = selected != m_options.tabs.cend() && selected->isWeb;
    if (m_options.onSaveTab) {
        QAction *action = menu->addAction(cvIcon(QStringLiteral("bookmark_add"), text, 18),
                                          QStringLiteral("Save current tab…"));
        // Saving one tab needs a web tab selected, while saving the set needs just one web tab
        // anywhere. With another kind of tab selected beside one web page, this entry is greyed
        // and the next is not.
        action->setEnabled(selectedIsWeb);
        connect(action, &QAction::triggered, this, [guard] {
            // Saves the tab that is selected when the entry is chosen, which may differ from the
            // one selected when the menu opened.
            if (guard && guard->m_options.onSaveTab)
                guard->m_options.onSaveTab(guard->m_options.selectedId);
        });
    }
    if (m_options.onSaveSet) {
        QAction *action = menu->addAction(cvIcon(QStringLiteral("library_add"), text, 18),
                                          QStringLiteral("Save all tabs as a set…"));
        action->setEnabled(anyWeb);
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->m_options.onSaveSet)
                guard->m_options.onSaveSet();
        });
    }
    if (m_options.onOpenSavedTabs) {
        // The separator is added only below other entries, so a menu with this entry alone does
        // not begin with a line.
        if (!menu->isEmpty())
            menu->addSeparator();
        QAction *action = menu->addAction(cvIcon(QStringLiteral("bookmarks"), text, 18),
                                          QStringLiteral("Open saved tabs…"));
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->m_options.onOpenSavedTabs)
                guard->m_options.onOpenSavedTabs();
        });
    }
    showMenu(menu, globalPos);
}
