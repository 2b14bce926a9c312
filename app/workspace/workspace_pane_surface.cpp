/*
 * Turns a controller's pane layout into placed child widgets, and pointer input over them into
 * focus, resize and drop requests. rebuild() stores the layout in m_geometry and then places tabs,
 * headers, focus borders, dividers and the drop preview from it, an order that also sets the
 * stacking. Hit tests read that same stored geometry, so they ask the controller whether a pane
 * still exists in case the rebuild is still pending. A press, drop or divider drag moves no pane
 * itself: it calls the controller or a handler, and the controller's listener then schedules the
 * rebuild. Tab contents and headers are borrowed widgets, so slots and the surface hand them to
 * another parent before they go.
 */
#include "app/workspace/workspace_pane_surface.h"

#include "app/widgets/cv.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Pixels left free on each side between the preview and the area it stands for.
constexpr double kPreviewInset = 6;
// Change of the split ratio for one arrow key press: 0.50 becomes 0.52 or 0.48.
constexpr double kKeyStep = 0.02;

// Pane rectangles are fractional; rounding each edge (not the size) keeps
// neighbours from overlapping or leaving a gap.
QRect snap(const QRectF &rect)
{
    // QRect takes its bottom-right corner as the last pixel inside, hence the - 1. Panes spanning
    // 0 to 100.5 and 100.5 to 200 both round the shared edge to 101: the first covers pixels 0 to
    // 100, the second starts at 101.
    return QRect(QPoint(qRound(rect.left()), qRound(rect.top())),
                 QPoint(qRound(rect.right()) - 1, qRound(rect.bottom()) - 1));
}

// Looked up on each paint rather than stored, so a repaint is enough to pick up another theme.
CVMaterialTheme materialTheme(const QWidget *context)
{
    return CV::materialTheme(CV::of(context), CV::glassIsRenderable(context));
}

// A pane's 1-pixel border while the window is split: the focused pane's in
// the primary colour.
class FocusBorder : public QWidget
{
public:
    explicit FocusBorder(QWidget *parent)
        : QWidget(parent)
    {
        // The border covers the whole pane, so without this it would swallow the clicks meant for
        // the page below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setFocused(bool focused)
    {
        if (focused == m_focused)
            return;
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CVMaterialTheme theme = materialTheme(this);
        QPainter painter(this);
        painter.setPen(m_focused ? CV::withAlpha(theme.primary, 0.7)
                                 : CV::withAlpha(theme.divider, 0.55));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen is centred on the path, so the half-pixel inset puts the line on whole
        // pixels inside the widget: a width of 100 is drawn from 0.5 to 99.5.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    bool m_focused = false;
};

// Where a dragged tab would land, with what the drop would do.
class DropPreview : public QWidget
{
public:
    explicit DropPreview(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("workspace-drop-preview"));
        // The preview appears under the pointer during a drag; it must not become the widget that
        // receives the pointer's events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Runs each time the preview is placed, so an unchanged text costs no repaint.
    void setLabel(const QString &label)
    {
        if (label == m_label)
            return;
        m_label = label;
        update();
    }
    const QString &label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CVMaterialTheme theme = materialTheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.primary, 2));
        painter.setBrush(CV::withAlpha(theme.primary, 0.18));
        // The pen is 2 wide and reaches 1 pixel to either side of the path; the inset of 1 keeps
        // the outline from being cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);

        const QFontMetricsF metrics(font());
        const QSizeF text(metrics.horizontalAdvance(m_label), metrics.height());
        // Padding around the text: 14 on the left and right, 9 above and below.
        QRectF box(QPointF(), text + QSizeF(28, 18));
        box.moveCenter(QRectF(rect()).center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.surface);
        painter.drawRoundedRect(box, 20, 20);
        painter.setPen(theme.onSurface);
        painter.drawText(box, Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
};

// False for a null controller as well, so callers may dereference the controller once this has
// returned true.
bool hasPane(const WorkspaceLayoutController *controller, const QString &paneId)
{
    return controller && controller->paneById(paneId);
}

} // namespace

std::optional<WorkspaceSplitEdge> workspaceDropEdge(const QRectF &content, const QPointF &point)
{
    const double nx = (point.x() - content.center().x()) / (content.width() / 2);
    const double ny = (point.y() - content.center().y()) / (content.height() / 2);
    if (std::max(std::abs(nx), std::abs(ny)) < 0.5)
        return std::nullopt;
    if (std::abs(nx) >= std::abs(ny))
        return nx < 0 ? WorkspaceSplitEdge::left : WorkspaceSplitEdge::right;
    return ny < 0 ? WorkspaceSplitEdge::top : WorkspaceSplitEdge::bottom;
}

// Without an edge the tab takes the whole content, otherwise the half at that edge. For a content
// of 400 x 200 at the origin, right moves the left side in by 200 and leaves x from 200 to 400.
QRectF workspaceDropPreviewRect(const QRectF &content, std::optional<WorkspaceSplitEdge> edge)
{
    if (!edge)
        return content;
    const double halfWidth = content.width() / 2;
    const double halfHeight = content.height() / 2;
    switch (*edge) {
    case WorkspaceSplitEdge::left:
        return content.adjusted(0, 0, -halfWidth, 0);
    case WorkspaceSplitEdge::right:
        return content.adjusted(halfWidth, 0, 0, 0);
    case WorkspaceSplitEdge::top:
        return content.adjusted(0, 0, 0, -halfHeight);
    case WorkspaceSplitEdge::bottom:
        return content.adjusted(0, halfHeight, 0, 0);
    }
    return content;
}

// The wording has to follow the same cases as workspaceDropPreviewRect(), since placePreview()
// shows both for one edge.
QString workspaceDropLabel(std::optional<WorkspaceSplitEdge> edge)
{
    if (!edge)
        return QStringLiteral("Move to pane");
    switch (*edge) {
    case WorkspaceSplitEdge::left:
        return QStringLiteral("Split left");
    case WorkspaceSplitEdge::right:
        return QStringLiteral("Split right");
    case WorkspaceSplitEdge::top:
        return QStringLiteral("Split above");
    case WorkspaceSplitEdge::bottom:
        return QStringLiteral("Split below");
    }
    return {};
}

// --- WorkspaceRetainedTab ----------------------------------------------------

WorkspaceRetainedTab::WorkspaceRetainedTab(QString tabId, QWidget *parent)
    : QWidget(parent)
    , m_tabId(std::move(tabId))
{
    setObjectName(QStringLiteral("workspace-tab-") + m_tabId);
}

// Called on each rebuild, usually with the content already held; then only its geometry and
// visibility are renewed. A null content just releases the former one.
void WorkspaceRetainedTab::setContent(QWidget *content)
{
    if (content != m_content)
        releaseContent(parentWidget());
    m_content = content;
    if (!content)
        return;
    // Another slot (another pane surface) may have taken it meanwhile.
    const QWidget *formerWindow = content->window();
    // Reparenting hides a widget and changes its window(), so the former window is read before
    // this and show() comes last.
    if (content->parentWidget() != this)
        content->setParent(this);
    // Arriving from another window, an embedded page's view renders for the
    // new window only once it is resized again; the same size is no resize.
    if (formerWindow != window() && !rect().isEmpty())
        content->setGeometry(rect().adjusted(0, 0, -1, -1));
    // The final size. After a change of window it differs by one pixel from the size set just
    // before, which makes it a real resize.
    content->setGeometry(rect());
    content->show();
}

// Forgets the content in every case, but hides and reparents it only while it is still this slot's
// child. One that another slot has already taken is returned untouched, as moving it would pull it
// out of its new place. The result is null if there was no content or it has been destroyed.
QWidget *WorkspaceRetainedTab::releaseContent(QWidget *keeper)
{
    QWidget *content = m_content;
    m_content = nullptr;
    if (!content || content->parentWidget() != this)
        return content;
    content->hide();
    content->setParent(keeper);
    return content;
}

void WorkspaceRetainedTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The parent is checked because another slot may have taken the content while m_content still
    // points to it.
    if (m_content && m_content->parentWidget() == this)
        m_content->setGeometry(rect());
}

// --- WorkspaceDividerHandle --------------------------------------------------

WorkspaceDividerHandle::WorkspaceDividerHandle(WorkspaceDivider divider,
                                               std::function<void(QPointF)> onDrag,
                                               std::function<void(double)> onRatio, QWidget *parent)
    : QWidget(parent)
    , m_divider(std::move(divider))
    , m_onDrag(std::move(onDrag))
    , m_onRatio(std::move(onRatio))
{
    setObjectName(QStringLiteral("workspace-divider-") + m_divider.splitId);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleDescription(QStringLiteral("Drag to resize. Double-click to make equal sizes."));
    describe();
}

// Stores the divider even if axis and ratio are equal: its rect and bounds may have changed, and a
// drag computes with them. Only the axis and ratio affect what describe() sets.
void WorkspaceDividerHandle::setDivider(const WorkspaceDivider &divider)
{
    const bool axisChanged = divider.axis != m_divider.axis;
    const bool ratioChanged = divider.ratio != m_divider.ratio;
    m_divider = divider;
    if (axisChanged || ratioChanged)
        describe();
}

// Asks for the new ratio through m_onRatio and leaves m_divider alone; the handle's own ratio
// changes when a rebuild passes the new divider to setDivider(). From 0.5, a step of 0.05 asks for
// 0.55.
void WorkspaceDividerHandle::stepRatio(double step)
{
    const double ratio
        = std::clamp(m_divider.ratio + step, WorkspaceLayoutController::minimumSplitRatio,
                     WorkspaceLayoutController::maximumSplitRatio);
    if (m_onRatio)
        m_onRatio(ratio);
}

QString WorkspaceDividerHandle::ratioText() const
{
    // Rounded to whole percents: a ratio of 0.333 reads "33 percent".
    return QString::number(std::lround(m_divider.ratio * 100)) + QStringLiteral(" percent");
}

// Derives cursor, accessible name and tooltip from m_divider, so it has to run after m_divider is
// set. A horizontal axis means panes side by side, hence the left-right cursor.
void WorkspaceDividerHandle::describe()
{
    const bool horizontal = m_divider.axis == WorkspaceSplitAxis::horizontal;
    setCursor(horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAccessibleName(horizontal ? QStringLiteral("Resize panes horizontally")
                                 : QStringLiteral("Resize panes vertically"));
    setToolTip(ratioText());
}

void WorkspaceDividerHandle::paintEvent(QPaintEvent *)
{
    const CVMaterialTheme theme = materialTheme(this);
    // Keyboard focus lights the strip just as hovering does, so the enter, leave and focus
    // handlers each have to ask for a repaint.
    const bool lit = m_hovered || hasFocus();
    QPainter painter(this);
    painter.fillRect(rect(),
                     lit ? CV::withAlpha(theme.primary, 0.65) : CV::withAlpha(theme.divider, 0.5));
}

void WorkspaceDividerHandle::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void WorkspaceDividerHandle::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void WorkspaceDividerHandle::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void WorkspaceDividerHandle::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void WorkspaceDividerHandle::mousePressEvent(QMouseEvent *event)
{
    // Taking the focus on a press lets the arrow keys continue a resize begun with the mouse.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void WorkspaceDividerHandle::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with only another button held do not resize.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Passes the screen position on unconverted. The handle itself moves during the drag, so a
    // position relative to it would shift with each rebuild.
    if (m_onDrag)
        m_onDrag(event->globalPosition());
}

void WorkspaceDividerHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (m_onRatio)
        m_onRatio(0.5);
}

// Only the two arrows along the split's axis count: left and right for a horizontal split, up and
// down for a vertical one. Other keys go to the base class, which leaves them unaccepted so that
// they reach the parent widget.
void WorkspaceDividerHandle::keyPressEvent(QKeyEvent *event)
{
    const bool horizontal = m_divider.axis == WorkspaceSplitAxis::horizontal;
    const int less = horizontal ? Qt::Key_Left : Qt::Key_Up;
    const int more = horizontal ? Qt::Key_Right : Qt::Key_Down;
    if (event->key() != less && event->key() != more) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The sum is passed on as it is, unlike in stepRatio(), which clamps first.
    if (m_onRatio)
        m_onRatio(m_divider.ratio + (event->key() == more ? kKeyStep : -kKeyStep));
}

// --- WorkspacePaneSurface ----------------------------------------------------

QString WorkspacePaneSurface::tabMimeType()
{
    return QStringLiteral("application/x-corvessen-workspace-tab");
}

WorkspacePaneSurface::WorkspacePaneSurface(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspace-pane-surface"));
    setAcceptDrops(true);
    // Presses land on the deepest widget (a page's own view); the surface
    // must see them wherever they land inside it.
    qApp->installEventFilter(this);
}

WorkspacePaneSurface::~WorkspacePaneSurface()
{
    // Counterpart of the installation in the constructor.
    qApp->removeEventFilter(this);
    // What the builders lent belongs to the workspace: hand it back instead
    // of letting it die with the surface.
    QWidget *keeper = m_contentKeeper ? m_contentKeeper.data() : parentWidget();
    // Runs before the base destructor, which deletes all child widgets: a content still inside its
    // slot at that point would be deleted with it.
    for (const auto &slot : std::as_const(m_slots)) {
        if (slot && keeper)
            slot->releaseContent(keeper);
    }
    for (const auto &header : std::as_const(m_headers)) {
        // Headers go to the surface's parent, not to the content keeper. One that has been given
        // another parent in the meantime is left there.
        if (header && header->parentWidget() == this && parentWidget()) {
            header->hide();
            header->setParent(parentWidget());
        }
    }
}

// The old listener is disconnected first so that the former controller can no longer trigger
// rebuilds here. A null controller is allowed and leads to an empty layout.
void WorkspacePaneSurface::setController(WorkspaceLayoutController *controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = controller;
    // The target names a pane of the former controller. The preview widget itself is hidden by the
    // scheduled rebuild, through placePreview().
    m_preview.reset();
    if (controller)
        m_controllerConnection = controller->addListener(this, [this] { scheduleRebuild(); });
    scheduleRebuild();
}

// As in the other setters, an equal value returns early and a real change only schedules, so
// several setters called in a row lead to one rebuild.
void WorkspacePaneSurface::setTabIds(const QStringList &tabIds)
{
    if (tabIds == m_tabIds)
        return;
    m_tabIds = tabIds;
    scheduleRebuild();
}

void WorkspacePaneSurface::setShowPaneHeaders(bool show)
{
    if (show == m_showPaneHeaders)
        return;
    m_showPaneHeaders = show;
    scheduleRebuild();
}

void WorkspacePaneSurface::setDividerThickness(double thickness)
{
    if (thickness == m_dividerThickness)
        return;
    m_dividerThickness = thickness;
    scheduleRebuild();
}

void WorkspacePaneSurface::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // The timer fires once control is back in the event loop, and not at all if the surface is
    // gone by then. A direct rebuild() in between clears the flag, and the late timer then does
    // nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildScheduled)
            rebuild();
    });
}

void WorkspacePaneSurface::rebuild()
{
    // Cleared before any builder runs, so that a change made by one can schedule another rebuild.
    m_rebuildScheduled = false;
    // A builder may change the workspace, which asks for a rebuild again:
    // that one waits for the next turn.
    if (m_rebuilding) {
        scheduleRebuild();
        return;
    }
    m_rebuilding = true;
    // Resets the flag on every way out, an exception from a builder included; left set, it would
    // keep all later rebuilds from running.
    const auto done = qScopeGuard([this] { m_rebuilding = false; });

    // The place functions and the hit tests read m_geometry, so it has to be renewed before them.
    m_geometry = m_controller ? m_controller->layout(QSizeF(size()), m_dividerThickness)
                              : WorkspaceGeometry();
    const QSet<QString> listed(m_tabIds.cbegin(), m_tabIds.cend());
    // Tabs no longer listed lose their remembered rectangle; otherwise the hash would grow with
    // each closed tab.
    m_rememberedRects.removeIf(
        [&](QHash<QString, QRectF>::iterator it) { return !listed.contains(it.key()); });

    // Tabs come first because new slots land on top; the later steps raise their widgets in turn.
    // From bottom to top this gives tabs, headers, borders, dividers, preview.
    placeTabs();
    placeHeaders();
    placeFocusBorders();
    placeDividers();
    placePreview();
}

QRectF WorkspacePaneSurface::contentRect(const QRectF &pane) const
{
    // The header takes at most the pane's height: a pane 30 high with a 44 high header leaves a
    // content height of 0, not -14.
    return pane.adjusted(0, std::min(headerHeight(), pane.height()), 0, 0);
}

void WorkspacePaneSurface::placeTabs()
{
    // Maps each selected tab to its pane, turning the controller's pane-to-tab relation around. If
    // two panes select the same tab, the later one in panes() gets it.
    QHash<QString, QString> shownIn;
    for (const WorkspacePanePtr &pane :
         m_controller ? m_controller->panes() : QList<WorkspacePanePtr>()) {
        if (pane->selectedTabId())
            shownIn.insert(*pane->selectedTabId(), pane->id());
    }
    const QString focusedPane = m_controller ? m_controller->focusedPaneId() : QString();

    bool created = false;
    for (const QString &tabId : std::as_const(m_tabIds)) {
        const QString paneId = shownIn.value(tabId);
        // Empty as well when the pane has no rectangle in the current geometry; such a tab is
        // hidden like an unselected one.
        const std::optional<QRectF> paneRect
            = paneId.isEmpty() ? std::nullopt : m_geometry.paneRect(paneId);
        const bool visible = paneRect.has_value();
        QRectF rect;
        if (visible) {
            rect = contentRect(*paneRect);
            m_rememberedRects.insert(tabId, rect);
        } else {
            // A hidden tab keeps its last size, so its page is not laid out again just for being
            // hidden. One never shown gets the surface's full rectangle.
            rect = m_rememberedRects.value(tabId, QRectF(this->rect()));
        }

        // This reference into the hash has to survive the builder call below. It does because only
        // placeTabs() changes m_slots, and rebuild() defers a nested call.
        QPointer<WorkspaceRetainedTab> &slot = m_slots[tabId];
        if (!slot) {
            slot = new WorkspaceRetainedTab(tabId, this);
            created = true;
        }
        QWidget *content = m_tabBuilder
            ? m_tabBuilder(tabId, visible, visible && paneId == focusedPane)
            : nullptr;
        // The builder runs outside code that may have deleted the slot; the QPointer is then null.
        if (!slot)
            continue;
        // Geometry before content, so that setContent() sizes the content to the new rectangle at
        // once instead of first to the old one.
        slot->setGeometry(snap(rect));
        slot->setContent(content);
        slot->setVisible(visible);
    }

    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it.value() && m_tabIds.contains(it.key())) {
            ++it;
            continue;
        }
        // The content leaves the slot before the deletion, which would take it along as a child.
        // It stays a hidden child of the surface until it gets another parent.
        if (WorkspaceRetainedTab *slot = it.value()) {
            slot->releaseContent(this);
            slot->hide();
            slot->deleteLater();
        }
        it = m_slots.erase(it);
    }

    // A new slot lands on top of its siblings; the overlays go back above.
    if (!created)
        return;
    for (const auto &header : std::as_const(m_headers)) {
        if (header)
            header->raise();
    }
    for (const auto &border : std::as_const(m_focusBorders)) {
        if (border)
            border->raise();
    }
    for (const auto &divider : std::as_const(m_dividers)) {
        if (divider)
            divider->raise();
    }
    if (m_previewWidget)
        m_previewWidget->raise();
}

// With headers switched off or no builder set, nothing is placed and the loop at the end hides all
// former headers.
void WorkspacePaneSurface::placeHeaders()
{
    QHash<QString, QPointer<QWidget>> placed;
    if (headerHeight() > 0 && m_headerBuilder) {
        for (const WorkspacePaneRect &pane : std::as_const(m_geometry.paneRects)) {
            QWidget *header = m_headerBuilder(pane.paneId);
            // A builder may return null for a pane, which then has no header widget, though
            // contentRect() still keeps the strip free.
            if (!header)
                continue;
            if (header->parentWidget() != this)
                header->setParent(this);
            const QRectF strip(
                pane.rect.topLeft(),
                QSizeF(pane.rect.width(), std::min(kHeaderHeight, pane.rect.height())));
            header->setGeometry(snap(strip));
            header->show();
            header->raise();
            placed.insert(pane.paneId, header);
        }
    }
    // Compares widgets, not pane ids: a header that now serves a different pane must stay visible.
    // One that has moved to another parent is no longer this surface's to hide.
    for (const auto &header : std::as_const(m_headers)) {
        const bool kept = std::any_of(placed.cbegin(), placed.cend(),
                                      [&](const auto &p) { return p == header; });
        if (header && !kept && header->parentWidget() == this)
            header->hide();
    }
    m_headers = placed;
}

// Reuses borders by pane id. take() removes each reused one from the old hash, so what remains
// there belongs to panes that are gone, or to the last pane once the window is no longer split,
// and is deleted.
void WorkspacePaneSurface::placeFocusBorders()
{
    const bool split = m_geometry.paneRects.size() >= 2;
    QHash<QString, QPointer<QWidget>> placed;
    for (const WorkspacePaneRect &pane : std::as_const(m_geometry.paneRects)) {
        if (!split)
            break;
        QPointer<QWidget> border = m_focusBorders.take(pane.paneId);
        if (!border) {
            border = new FocusBorder(this);
            border->setObjectName(QStringLiteral("workspace-focus-") + pane.paneId);
        }
        // The cast relies on m_focusBorders holding nothing but the FocusBorder objects created
        // here.
        static_cast<FocusBorder *>(border.data())
            ->setFocused(m_controller && m_controller->focusedPaneId() == pane.paneId);
        border->setGeometry(snap(pane.rect));
        border->show();
        border->raise();
        placed.insert(pane.paneId, border);
    }
    qDeleteAll(m_focusBorders);
    m_focusBorders = placed;
}

void WorkspacePaneSurface::placeDividers()
{
    QHash<QString, QPointer<WorkspaceDividerHandle>> placed;
    for (const WorkspaceDivider &divider : std::as_const(m_geometry.dividers)) {
        // Reusing the handle of the same split keeps a running drag and the keyboard focus alive:
        // each step of a drag may cause a rebuild, and a new widget would have neither.
        QPointer<WorkspaceDividerHandle> handle = m_dividers.take(divider.splitId);
        if (handle) {
            handle->setDivider(divider);
        } else {
            // The callbacks capture the split's id rather than the divider, whose rect and bounds
            // are outdated after the next rebuild. The drag callback fetches the current divider
            // from the handle by that id.
            const QString splitId = divider.splitId;
            QPointer<WorkspacePaneSurface> self(this);
            handle = new WorkspaceDividerHandle(
                divider,
                [self, splitId](QPointF global) {
                    if (!self)
                        return;
                    if (auto *handle = self->dividerHandle(splitId))
                        self->resizeAt(handle->divider(), global);
                },
                [self, splitId](double ratio) {
                    if (self && self->m_controller)
                        self->m_controller->resizeSplit(splitId, ratio);
                },
                this);
        }
        QWidget *slot = handle;
        slot->setGeometry(snap(divider.rect));
        slot->show();
        slot->raise();
        placed.insert(divider.splitId, handle);
    }
    // Handles left over belong to splits that no longer exist. deleteLater() is used because a
    // rebuild may run from within a callback that such a handle is still executing.
    for (const auto &handle : std::as_const(m_dividers)) {
        if (handle)
            handle->deleteLater();
    }
    m_dividers = placed;
}

void WorkspacePaneSurface::placePreview()
{
    const std::optional<QRectF> pane
        = m_preview ? m_geometry.paneRect(m_preview->paneId) : std::nullopt;
    // Covers both no target and a target whose pane has left the geometry. The widget is hidden
    // and kept for the next drag.
    if (!pane) {
        if (m_previewWidget)
            m_previewWidget->hide();
        return;
    }
    if (!m_previewWidget)
        m_previewWidget = new DropPreview(this);
    auto *preview = static_cast<DropPreview *>(m_previewWidget.data());
    const QRectF area = workspaceDropPreviewRect(contentRect(*pane), m_preview->edge);
    preview->setLabel(workspaceDropLabel(m_preview->edge));
    preview->setGeometry(
        snap(area.adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset)));
    preview->show();
    preview->raise();
}

// Called for each pointer move of a drag; the widget is touched only when pane or edge differ from
// the current target.
bool WorkspacePaneSurface::previewAt(const QString &tabId, const QPointF &global)
{
    const std::optional<WorkspaceDropTarget> target = targetAt(tabId, global);
    if (target != m_preview) {
        m_preview = target;
        placePreview();
    }
    return target.has_value();
}

bool WorkspacePaneSurface::dropAt(const QString &tabId, const QPointF &global)
{
    // The target is computed anew from the point, so a drop works without a preview before it. The
    // preview is cleared even when there is no target, and before the handler gets to change the
    // layout.
    const std::optional<WorkspaceDropTarget> target = targetAt(tabId, global);
    clearPreview();
    if (!target || !m_onDropTab)
        return false;
    return m_onDropTab(tabId, target->paneId, target->edge);
}

void WorkspacePaneSurface::clearPreview()
{
    if (!m_preview)
        return;
    m_preview.reset();
    placePreview();
}

bool WorkspacePaneSurface::focusAt(const QPointF &global)
{
    const std::optional<QPointF> local = localPosition(global);
    if (!local)
        return false;
    for (const WorkspacePaneRect &pane : std::as_const(m_geometry.paneRects)) {
        const QRectF &r = pane.rect;
        // Left and top belong to the pane, right and bottom do not, so a point on a shared edge
        // hits one pane: with panes from 0 to 100 and 100 to 200, x = 100 is in the second.
        const bool inside = r.left() <= local->x() && local->x() < r.right()
            && r.top() <= local->y() && local->y() < r.bottom();
        if (!inside || !hasPane(m_controller, pane.paneId))
            continue;
        // The handler is called only for a change of focus, but the result is true for the focused
        // pane too.
        if (m_controller->focusedPaneId() != pane.paneId && m_onFocusPane)
            m_onFocusPane(pane.paneId);
        return true;
    }
    return false;
}

// Like focusAt(), but without a result and without comparing against the focused pane first.
void WorkspacePaneSurface::pressAt(const QPointF &global)
{
    const std::optional<QPointF> local = localPosition(global);
    if (!local)
        return;
    for (const WorkspacePaneRect &pane : std::as_const(m_geometry.paneRects)) {
        const QRectF &r = pane.rect;
        const bool inside = r.left() <= local->x() && local->x() < r.right()
            && r.top() <= local->y() && local->y() < r.bottom();
        if (!inside || !hasPane(m_controller, pane.paneId))
            continue;
        // Also for the focused pane: its tab may not be the workspace's
        // current one.
        if (m_onFocusPane)
            m_onFocusPane(pane.paneId);
        return;
    }
}

std::optional<WorkspaceDropTarget> WorkspacePaneSurface::targetAt(const QString &tabId,
                                                                  const QPointF &global) const
{
    if (tabId.isEmpty())
        return std::nullopt;
    const std::optional<QPointF> local = localPosition(global);
    if (!local)
        return std::nullopt;
    for (const WorkspacePaneRect &pane : std::as_const(m_geometry.paneRects)) {
        // Only the content area is a target; a point over a pane's header gives none.
        const QRectF content = contentRect(pane.rect);
        const bool inside = content.left() <= local->x() && local->x() < content.right()
            && content.top() <= local->y() && local->y() < content.bottom();
        // Keeps a zero width or height out of workspaceDropEdge(), which divides by both.
        if (!inside || content.width() == 0 || content.height() == 0)
            continue;
        if (!hasPane(m_controller, pane.paneId))
            continue;
        return WorkspaceDropTarget {pane.paneId, workspaceDropEdge(content, *local)};
    }
    return std::nullopt;
}

std::optional<QPointF> WorkspacePaneSurface::localPosition(const QPointF &global,
                                                           bool restrictToVisible) const
{
    if (!std::isfinite(global.x()) || !std::isfinite(global.y()))
        return std::nullopt;
    // Hidden covers every ancestor too: a workspace behind the native home
    // (a stack's other page) or a window that is not shown.
    if (!isVisible() || width() <= 0 || height() <= 0)
        return std::nullopt;
    // Starts as the whole surface and is cut down by each ancestor's rectangle up to the window. A
    // surface 400 wide placed at x = -50 in a parent 300 wide keeps x from 50 to 350.
    QRectF visible = rect();
    for (const QWidget *widget = this; widget; widget = widget->parentWidget()) {
        // isVisible() stays true for a widget faded out completely by an opacity effect, so the
        // surface and each ancestor are checked for one.
        if (auto *opacity = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
            opacity && opacity->isEnabled() && opacity->opacity() == 0)
            return std::nullopt;
        if (widget == this)
            continue;
        const QRectF clip(QPointF(mapFrom(widget, QPoint(0, 0))), QSizeF(widget->size()));
        visible = visible.intersected(clip);
        if (visible.isEmpty())
            return std::nullopt;
        if (widget->isWindow())
            break;
    }
    const QPointF local = mapFromGlobal(global);
    if (restrictToVisible && !visible.contains(local))
        return std::nullopt;
    return local;
}

void WorkspacePaneSurface::resizeAt(const WorkspaceDivider &divider, const QPointF &global)
{
    // Not restricted to the visible part, so a drag goes on when the pointer leaves the surface.
    const std::optional<QPointF> local = localPosition(global, false);
    if (!local || !m_controller)
        return;
    const bool horizontal = divider.axis == WorkspaceSplitAxis::horizontal;
    const double strip = horizontal ? divider.rect.width() : divider.rect.height();
    const double available
        = (horizontal ? divider.bounds.width() : divider.bounds.height()) - strip;
    if (available <= 0)
        return;
    const double offset
        = horizontal ? local->x() - divider.bounds.left() : local->y() - divider.bounds.top();
    // Half the strip is subtracted so that the strip's centre follows the pointer. With bounds 806
    // wide starting at 0 and a strip of 6, 800 are available, and a pointer at x = 403 gives (403
    // - 3) / 800 = 0.5. Outside the bounds the value falls below 0 or rises above 1 and is passed
    // on as it is.
    m_controller->resizeSplit(divider.splitId, (offset - strip / 2) / available);
}

// Null for an unknown id, as in the two lookups that follow, and also when the widget has been
// deleted.
WorkspaceRetainedTab *WorkspacePaneSurface::retainedTab(const QString &tabId) const
{
    return m_slots.value(tabId);
}

QWidget *WorkspacePaneSurface::paneHeader(const QString &paneId) const
{
    return m_headers.value(paneId);
}

WorkspaceDividerHandle *WorkspacePaneSurface::dividerHandle(const QString &splitId) const
{
    return m_dividers.value(splitId);
}

void WorkspacePaneSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), materialTheme(this).background);
}

void WorkspacePaneSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Deferred, so a burst of size changes within one turn leads to a single layout.
    scheduleRebuild();
}

// Shared by enter, move and drop: a drop goes to dropAt(), the other two to previewAt(). A drag
// without the tab type is ignored and leaves the preview as it is.
bool WorkspacePaneSurface::handleDrag(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasFormat(tabMimeType())) {
        event->ignore();
        return false;
    }
    const QString tabId = QString::fromUtf8(mime->data(tabMimeType()));
    const QPointF global = mapToGlobal(event->position());
    const bool accepted
        = event->type() == QEvent::Drop ? dropAt(tabId, global) : previewAt(tabId, global);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
    return accepted;
}

void WorkspacePaneSurface::dragEnterEvent(QDragEnterEvent *event)
{
    handleDrag(event);
}

void WorkspacePaneSurface::dragMoveEvent(QDragMoveEvent *event)
{
    handleDrag(event);
}

void WorkspacePaneSurface::dragLeaveEvent(QDragLeaveEvent *)
{
    // No drop follows once the drag has left, so nothing else would remove the preview.
    clearPreview();
}

void WorkspacePaneSurface::dropEvent(QDropEvent *event)
{
    handleDrag(event);
}

// Sees the events of the whole application, so it filters by type first and then by whether the
// receiver is the surface or lies inside it. It returns false throughout, so the press still
// reaches its widget. A press that a child leaves unaccepted is delivered to its parents as well,
// so pressAt() can run more than once for one click and the focus handler has to tolerate repeats.
bool WorkspacePaneSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && (widget == this || isAncestorOf(widget)))
        pressAt(static_cast<QMouseEvent *>(event)->globalPosition());
    return false;
}
