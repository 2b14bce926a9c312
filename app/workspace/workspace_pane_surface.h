#pragma once

#include "app/workspace/workspace_layout_controller.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// Where a dragged tab would land: a pane, and the edge at which it splits
// that pane (none: the tab moves into the pane).
struct WorkspaceDropTarget
{
    QString paneId;
    std::optional<WorkspaceSplitEdge> edge;

    bool operator==(const WorkspaceDropTarget &) const = default;
};

// The edge of a pane's content rectangle that a point picks: none inside
// the middle half in both directions, else the nearer edge in normalised
// distance, a tie going to left or right.
std::optional<WorkspaceSplitEdge> workspaceDropEdge(const QRectF &content, const QPointF &point);

// What a drop on `edge` of a pane's content rectangle would take.
QRectF workspaceDropPreviewRect(const QRectF &content, std::optional<WorkspaceSplitEdge> edge);
QString workspaceDropLabel(std::optional<WorkspaceSplitEdge> edge);

// One tab's place in a pane surface. It holds the tab's retained content
// (built once and owned by the workspace, not by the surface) and fills
// itself with it, so that the content moves between panes as the same
// widget, with its page or native screen and all their state.
class WorkspaceRetainedTab : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceRetainedTab(QString tabId, QWidget *parent = nullptr);

    const QString &tabId() const { return m_tabId; }
    QWidget *content() const { return m_content; }
    // Takes `content` in; a different content before it goes back, hidden,
    // to this slot's parent, so that nothing the workspace keeps dies here.
    void setContent(QWidget *content);
    // Hands the content, hidden, to `keeper` and forgets it.
    QWidget *releaseContent(QWidget *keeper);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_tabId;
    QPointer<QWidget> m_content;
};

// The strip between the two children of a split: dragging it, its arrow
// keys and a double click resize the split.
class WorkspaceDividerHandle : public QWidget
{
    Q_OBJECT
public:
    WorkspaceDividerHandle(WorkspaceDivider divider, std::function<void(QPointF global)> onDrag,
                           std::function<void(double ratio)> onRatio, QWidget *parent = nullptr);

    const WorkspaceDivider &divider() const { return m_divider; }
    void setDivider(const WorkspaceDivider &divider);
    // The ratio as read out to assistive technology: "50 percent".
    QString ratioText() const;
    // Moves the ratio by `step`, within the split's clamp (the increase and
    // decrease of assistive technology step by 0.05).
    void stepRatio(double step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void describe();

    WorkspaceDivider m_divider;
    std::function<void(QPointF)> m_onDrag;
    std::function<void(double)> m_onRatio;
    bool m_hovered = false;
};

// Shows one window's panes: lays the window's pane tree out in its own area
// and places, in it, every tab of the window (each pane's selected tab in
// the pane's content area, the others hidden but alive at the rectangle
// where they were last shown), the pane headers while split, the focus
// borders, the dividers, and a preview of where a dragged tab would land.
// It answers which pane and edge lie under a point and focuses the pane a
// press lands in.
//
// Points called global are screen coordinates, as pointer and drag events
// report them. Tab strips drive their drags with the pointer and call
// previewAt()/dropAt(); a drag that carries a tab id (tabMimeType) over the
// surface's own area previews and drops the same way. The surface borrows the header and tab
// widgets its builders give: it places and hides them but never deletes them.
class WorkspacePaneSurface : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 44;
    static constexpr double kDefaultDividerThickness = 6;
    // Drags of a tab carry its id as UTF-8 under this type.
    static QString tabMimeType();

    // The header widget of a pane: the pane's own tab strip.
    using HeaderBuilder = std::function<QWidget *(const QString &paneId)>;
    // A tab's retained content; asked again on every rebuild, and expected
    // to give the same widget each time.
    using TabBuilder = std::function<QWidget *(const QString &tabId, bool visible, bool focused)>;
    using FocusPaneHandler = std::function<void(const QString &paneId)>;
    // An edge splits the pane; none moves the tab into it. True when the
    // drop changed something.
    using DropTabHandler = std::function<bool(const QString &tabId, const QString &paneId,
                                              std::optional<WorkspaceSplitEdge> edge)>;

    explicit WorkspacePaneSurface(QWidget *parent = nullptr);
    ~WorkspacePaneSurface() override;

    WorkspaceLayoutController *controller() const { return m_controller; }
    // A different controller drops the preview.
    void setController(WorkspaceLayoutController *controller);
    // Every tab of the window in tab order, shown by a pane or not.
    void setTabIds(const QStringList &tabIds);
    const QStringList &tabIds() const { return m_tabIds; }
    void setHeaderBuilder(HeaderBuilder builder) { m_headerBuilder = std::move(builder); }
    void setTabBuilder(TabBuilder builder) { m_tabBuilder = std::move(builder); }
    void setOnFocusPane(FocusPaneHandler handler) { m_onFocusPane = std::move(handler); }
    void setOnDropTab(DropTabHandler handler) { m_onDropTab = std::move(handler); }
    // Where the tabs' contents go when the surface goes first (its parent by
    // default): a window may close before its tabs' contents moved on.
    void setContentKeeper(QWidget *keeper) { m_contentKeeper = keeper; }
    void setShowPaneHeaders(bool show);
    bool showPaneHeaders() const { return m_showPaneHeaders; }
    void setDividerThickness(double thickness);
    double headerHeight() const { return m_showPaneHeaders ? kHeaderHeight : 0; }

    // Lays everything out from the controller now. Changes of the controller
    // and of the size also rebuild, once per turn of the event loop.
    void rebuild();

    // Previews the drop of `tabId` at a global point; true when there is a
    // target there.
    bool previewAt(const QString &tabId, const QPointF &global);
    // Clears the preview and drops `tabId` on the target under the point;
    // false when there is none or the drop changed nothing.
    bool dropAt(const QString &tabId, const QPointF &global);
    // Focuses the pane under a global point (header included); true when the
    // point lies on a pane.
    bool focusAt(const QPointF &global);
    void clearPreview();

    const std::optional<WorkspaceDropTarget> &preview() const { return m_preview; }
    std::optional<WorkspaceDropTarget> targetAt(const QString &tabId, const QPointF &global) const;
    // The global point in the surface's coordinates; none when the surface
    // cannot be seen, or, with `restrictToVisible`, the point lies outside
    // its visible part.
    std::optional<QPointF> localPosition(const QPointF &global,
                                         bool restrictToVisible = true) const;
    const WorkspaceGeometry &lastGeometry() const { return m_geometry; }

    WorkspaceRetainedTab *retainedTab(const QString &tabId) const;
    QWidget *paneHeader(const QString &paneId) const;
    WorkspaceDividerHandle *dividerHandle(const QString &splitId) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void scheduleRebuild();
    QRectF contentRect(const QRectF &pane) const;
    void placeTabs();
    void placeHeaders();
    void placeFocusBorders();
    void placeDividers();
    void placePreview();
    void resizeAt(const WorkspaceDivider &divider, const QPointF &global);
    void pressAt(const QPointF &global);
    bool handleDrag(QDropEvent *event);

    QPointer<WorkspaceLayoutController> m_controller;
    QPointer<QWidget> m_contentKeeper;
    QMetaObject::Connection m_controllerConnection;
    QStringList m_tabIds;
    HeaderBuilder m_headerBuilder;
    TabBuilder m_tabBuilder;
    FocusPaneHandler m_onFocusPane;
    DropTabHandler m_onDropTab;
    bool m_showPaneHeaders = false;
    double m_dividerThickness = kDefaultDividerThickness;

    WorkspaceGeometry m_geometry;
    QHash<QString, QRectF> m_rememberedRects;
    std::optional<WorkspaceDropTarget> m_preview;
    QHash<QString, QPointer<WorkspaceRetainedTab>> m_slots;
    QHash<QString, QPointer<QWidget>> m_headers;
    QHash<QString, QPointer<QWidget>> m_focusBorders;
    QHash<QString, QPointer<WorkspaceDividerHandle>> m_dividers;
    QPointer<QWidget> m_previewWidget;
    bool m_rebuildScheduled = false;
    bool m_rebuilding = false;
};
