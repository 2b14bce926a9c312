#pragma once

#include "app/live_map/panels/map_panel_drag.h"
#include "app/map_preferences/map_floating_panel_layout.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class CVIconButton;
class MapFloatingPanelResizeHandle;
class MapFloatingPanelsController;
class QLabel;
class QMenu;
class QScrollArea;

// What the owner of a floating panel tells it on every build.
struct MapFloatingPanelInputs
{
    QString title;
    std::optional<QString> titleDetail;
    std::function<void()> onClose;
    // None: "Close <title> panel".
    std::optional<QString> closeTooltip;
    // Given: the options menu ends with "Hide asset sidebar".
    std::function<void()> onHide;
    // An extra control in the header after the title (the details panel's
    // asset navigation), which the panel shows while it is handed in, and
    // its preferred width.
    QPointer<QWidget> headerAccessory;
    double headerAccessoryWidth = 112;
    QSizeF minimumSize {280, 200};
    // 36 in the compact density, 44 in the comfortable one.
    double headerHeight = 36;
};

// The frame of one floating panel of the live map: a header with the drag
// area (a grip and the title), collapse, lock, options and close buttons,
// the body below it and eight resize grips. Everything it shows comes from
// its inputs and the controller, which it changes and which places it; a
// press anywhere on it raises it. Narrow panels move the lock button, then
// the collapse button, into the options menu.
class MapFloatingPanel : public QWidget
{
    Q_OBJECT

public:
    MapFloatingPanel(MapFloatingPanelsController &controller, MapFloatingPanelKind kind,
                     QWidget *parent = nullptr);
    ~MapFloatingPanel() override;

    MapFloatingPanelKind kind() const { return m_kind; }
    void setInputs(MapFloatingPanelInputs inputs);
    const MapFloatingPanelInputs &inputs() const { return m_inputs; }
    // Takes `body` into the panel below the header; the panel owns it while
    // it holds it.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // From now on the panel holds its body in a scroll area and is never
    // higher than its header and the body's own height for its width
    // (mapPanelFittedToBody): less room makes the body scroll. It tells
    // when that height changes, for its owner to place it again.
    void fitToBody();

    // Registers the panel's geometry with the controller in `area`, with
    // `initial` as its place before it has a saved one, and lays the panel
    // out at the rectangle the controller answers.
    void place(const QRectF &area, const QRectF &initial);
    // The header's height: the input's, at least a control's.
    int headerHeight() const;
    // How the header shares the panel's width: the buttons that stay in it
    // (the lock button goes into the options menu first, then the collapse
    // button), the title area, the accessory and the free drag strip.
    struct HeaderPlan
    {
        bool lock = true;
        bool collapse = true;
        int buttons = 4;
        int title = 0;
        int accessory = 0;
        int dragStrip = 0;
    };
    HeaderPlan headerPlan() const;
    bool collapseInHeader() const { return headerPlan().collapse; }
    bool lockInHeader() const { return headerPlan().lock; }
    // Opens the options menu under its button; the menu lives until it
    // closes.
    QMenu *openOptionsMenu();

Q_SIGNALS:
    void bodyHeightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void takeAccessory();
    QWidget *shownAccessory() const;
    void layoutParts();
    void refreshHeader();
    int controlExtent() const;
    void chooseMenuValue(const QString &value);
    QRectF resolvedRect(const QRectF &area, const QRectF &initial);
    // The body's own height at `width`.
    int bodyHeightFor(int width) const;

    // What the header shows, as it was last set.
    struct HeaderFacts
    {
        QString title;
        std::optional<QString> titleDetail;
        std::optional<QString> closeTooltip;
        bool collapsed = false;
        bool locked = false;

        bool operator==(const HeaderFacts &) const = default;
    };

    MapFloatingPanelsController &m_controller;
    MapFloatingPanelKind m_kind;
    MapFloatingPanelInputs m_inputs;
    std::optional<HeaderFacts> m_headerFacts;
    QWidget *m_header = nullptr;
    QWidget *m_drag = nullptr;
    QWidget *m_accessoryBox = nullptr;
    QPointer<QWidget> m_accessory;
    QWidget *m_dragStrip = nullptr;
    QLabel *m_grip = nullptr;
    QLabel *m_title = nullptr;
    CVIconButton *m_collapse = nullptr;
    CVIconButton *m_lock = nullptr;
    CVIconButton *m_options = nullptr;
    CVIconButton *m_close = nullptr;
    // Holds the body, so that raising the body keeps it below the grips.
    QWidget *m_bodyBox = nullptr;
    QPointer<QWidget> m_body;
    // Only while the panel fits its body, with the height last fitted to.
    QScrollArea *m_scroll = nullptr;
    int m_fittedBodyHeight = -1;
    // The panel's height for its whole body when it was last placed: a
    // panel at least that high grows with its body, a user's lower size
    // stays.
    std::optional<double> m_fittedHeight;
    QList<MapFloatingPanelResizeHandle *> m_handles;
    MapPanelDrag m_dragging;
    // The rounded surface as last drawn, for the size it was drawn at.
    const QPixmap &surface(qreal devicePixelRatio);
    QPixmap m_surface;
};
