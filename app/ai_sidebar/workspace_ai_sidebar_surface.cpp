/*
 * Places a window's content and the AI panel side by side or one over the other, and turns pointer
 * and key input on the grip into width changes. The shell's inputs go through setInputs to
 * relayout, which asks AiSidebarLayout for the geometry and positions content, box, shadow and
 * grip. The grip calls the surface's underscore methods, which report a new width through the
 * callbacks but do not lay the panel out at it. The panel follows once the owner passes that width
 * back through setInputs.
 */
#include "app/ai_sidebar/workspace_ai_sidebar_surface.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_frost.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

QColor panelColour(CVTheme theme)
{
    switch (theme) {
    case CVTheme::light:
        return Qt::white;
    case CVTheme::dark:
        return QColor::fromRgba(0xFF1F1F1F);
    case CVTheme::glass:
        // The alpha of 0xD9, 217 of 255, lets the frosted layer behind show through; fromRgba
        // keeps it, while QColor's plain QRgb constructor would drop it.
        return QColor::fromRgba(0xD90F0F1E);
    }
    return Qt::white;
}

QColor borderColour(CVTheme theme)
{
    switch (theme) {
    case CVTheme::light:
        return QColor::fromRgba(0xFFD9DEE3);
    case CVTheme::dark:
        return QColor::fromRgba(0xFF3A3F44);
    case CVTheme::glass:
        return QColor(255, 255, 255, 61);
    }
    return Qt::white;
}

QString widthValue(qreal width)
{
    return QString::number(qint64(std::round(width))) + QStringLiteral(" pixels");
}

// The panel's colour behind the panel and the border on its left; in glass
// it lies on the box's frosted layer.
class AiSidebarTint : public QWidget
{
public:
    using QWidget::QWidget;
    CVTheme theme = CVTheme::light;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), panelColour(theme));
        painter.fillRect(QRect(0, 0, 1, height()), borderColour(theme));
    }
};

// The shadow the panel casts to its left: deeper while it floats.
class AiSidebarShadow : public QWidget
{
public:
    using QWidget::QWidget;
    CVTheme theme = CVTheme::light;
    bool push = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool light = theme == CVTheme::light;
        const qreal opacity = push ? (light ? 0.10 : 0.24) : (light ? 0.18 : 0.42);
        // Runs from the right edge, where the shadow meets the panel, to nothing at the left. A
        // floating panel in the light theme starts at int(255 * 0.18), an alpha of 45.
        QLinearGradient gradient(width(), 0, 0, 0);
        gradient.setColorAt(0, QColor(0, 0, 0, int(255 * opacity)));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        QPainter(this).fillRect(rect(), gradient);
    }
};

} // namespace

// The grip over the panel's left edge: drag to resize, double-click to
// reset, arrow keys to step.
class AiSidebarResizeHandle : public QWidget
{
public:
    AiSidebarResizeHandle(WorkspaceAiSidebarSurface *surface, QWidget *parent)
        : QWidget(parent)
        , m_surface(surface)
    {
        setObjectName(QStringLiteral("ai-sidebar-resize-handle"));
        setCursor(Qt::SplitHCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(QStringLiteral("Resize AI sidebar"));
        setAccessibleDescription(QStringLiteral("Drag to resize. Double-click to reset width."));
        m_fade.setDuration(WorkspaceAiSidebarSurface::kGripFadeMs);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_highlight = value.toReal();
            update();
        });
    }

    void refreshValue(qreal width) { setToolTip(widthValue(width)); }
    void setTheme(CVTheme theme)
    {
        if (theme == m_theme)
            return;
        m_theme = theme;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_highlight <= 0)
            return;
        QColor primary = CV::materialTheme(m_theme).primary;
        primary.setAlphaF(float(0.55 * m_highlight));
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, primary);
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        QPainter(this).fillRect(rect(), gradient);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        fadeHighlight();
    }
    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        fadeHighlight();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        fadeHighlight();
        m_surface->_dragStarted();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves also arrive while another button is held, so only a drag begun with the left
        // button resizes. The global x is passed because the grip itself moves with the panel's
        // edge.
        if (m_dragging)
            m_surface->_resizeToGlobalX(event->globalPosition().x());
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        fadeHighlight();
        m_surface->_dragEnded();
    }
    // Qt sends press, release, double-click, release. The first pair runs a drag that commits the
    // current width before the reset; the second release finds m_dragging false and commits
    // nothing over it.
    void mouseDoubleClickEvent(QMouseEvent *) override { m_surface->_reset(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The panel sits at the right edge, so moving its left edge to the left widens it: Left
        // adds 24, Right takes 24 away.
        if (event->key() == Qt::Key_Left)
            m_surface->_step(WorkspaceAiSidebarSurface::kStep);
        else if (event->key() == Qt::Key_Right)
            m_surface->_step(-WorkspaceAiSidebarSurface::kStep);
        else
            QWidget::keyPressEvent(event);
    }

private:
    // Heads for 1 while the grip is hovered or dragged, else for 0. A fade already running to that
    // target is left alone; otherwise it restarts from the current highlight, so leaving at 0.4
    // fades from 0.4 without a jump.
    void fadeHighlight()
    {
        const qreal target = m_hovered || m_dragging ? 1.0 : 0.0;
        if (m_fade.endValue().toReal() == target && m_fade.state() == QAbstractAnimation::Running)
            return;
        m_fade.stop();
        m_fade.setStartValue(m_highlight);
        m_fade.setEndValue(target);
        m_fade.start();
    }

    WorkspaceAiSidebarSurface *m_surface;
    CVTheme m_theme = CVTheme::light;
    bool m_hovered = false;
    bool m_dragging = false;
    // How much of the highlight shows, 0 to 1: it fades in and out.
    qreal m_highlight = 0;
    QVariantAnimation m_fade;
};

WorkspaceAiSidebarSurface::WorkspaceAiSidebarSurface(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("workspace-ai-sidebar-surface"));
    content->setParent(this);
    content->setProperty("corvessenKey", QStringLiteral("workspace-ai-primary-slot"));
    m_shadow = new AiSidebarShadow(this);
    // The shadow lies over the content, so without this it would take the clicks meant for what is
    // under it.
    m_shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("workspace-ai-sidebar-panel"));
    m_tint = new AiSidebarTint;
    auto *tintLayout = new QVBoxLayout(m_tint);
    // Leaves free the one-pixel column at the left where AiSidebarTint paints the border; the
    // panel would cover it otherwise.
    tintLayout->setContentsMargins(1, 0, 0, 0);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Frosts the wallpaper behind the box while glass is in force; shows
    // nothing of its own otherwise.
    m_frost = new CVFrost(m_tint, m_box);
    m_frost->setObjectName(QStringLiteral("workspace-ai-sidebar-frost"));
    boxLayout->addWidget(m_frost);
    m_grip = new AiSidebarResizeHandle(this, m_box);
    m_box->hide();
    m_shadow->hide();
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Only the content's width is animated; relayout puts the box and shadow in their final place
    // at once.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { placeContent(value.toReal()); });
}

QWidget *WorkspaceAiSidebarSurface::resizeHandle() const
{
    return m_grip;
}

void WorkspaceAiSidebarSurface::setInputs(const WorkspaceAiSidebarInputs &inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    relayout(true);
}

void WorkspaceAiSidebarSurface::setSidebar(QWidget *panel)
{
    if (panel == m_panel)
        return;
    m_panel = panel;
    if (panel) {
        panel->setParent(m_tint);
        m_tint->layout()->addWidget(panel);
        // setParent hides a widget, so the panel must be shown again; it still appears on screen
        // only when m_box is visible.
        panel->show();
        m_grip->raise();
    }
    relayout(false);
}

// Works from the width in m_inputs, not from m_width, so a width being dragged counts only after
// the owner has passed it back through setInputs.
AiSidebarGeometry WorkspaceAiSidebarSurface::sidebarGeometry() const
{
    return AiSidebarLayout::compute(false, m_inputs.mode, m_inputs.open, m_inputs.reviewExpanded,
                                    m_inputs.width, width());
}

void WorkspaceAiSidebarSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout(false);
}

// Takes the reserved width off the right: 1200 wide with 400.4 reserved leaves 800. A reserve
// wider than the surface gives a width of 0, not a negative one.
void WorkspaceAiSidebarSurface::placeContent(qreal reserved)
{
    if (m_content)
        m_content->setGeometry(0, 0, qMax(0, width() - int(std::round(reserved))), height());
}

void WorkspaceAiSidebarSurface::relayout(bool animate)
{
    const AiSidebarGeometry geometry = sidebarGeometry();
    // A hidden panel keeps the last width shown, which then sizes the hidden box and the grip's
    // tooltip.
    if (geometry.visible && geometry.width > 0)
        m_width = geometry.width;
    // A drag must track the pointer, so it is not animated. When the reserved width is unchanged,
    // as with a pure theme change, the pass ends a running animation and puts the content at its
    // final width.
    const bool animated
        = animate && !m_dragging && geometry.reservedWidth != m_reserved && isVisible();
    if (animated) {
        m_animation->stop();
        m_animation->setStartValue(m_reserved);
        m_animation->setEndValue(geometry.reservedWidth);
        m_animation->start();
    } else {
        m_animation->stop();
        placeContent(geometry.reservedWidth);
    }
    m_reserved = geometry.reservedWidth;

    const bool shown = m_inputs.hostsSidebar && geometry.visible;
    const int boxWidth = int(std::round(geometry.visible ? geometry.width : m_width));
    m_box->setGeometry(width() - boxWidth, 0, boxWidth, height());
    static_cast<AiSidebarTint *>(m_tint)->theme = m_inputs.theme;
    m_grip->setTheme(m_inputs.theme);
    m_grip->setGeometry(0, 0, kGripWidth, height());
    m_grip->refreshValue(m_width);
    // Hidden, the panel stays built in its slot with its page loaded.
    m_box->setVisible(shown);
    auto *shadow = static_cast<AiSidebarShadow *>(m_shadow);
    shadow->theme = m_inputs.theme;
    shadow->push = geometry.push;
    // Cast to the left: further while the panel floats.
    const int reach = geometry.push ? 12 + 3 : 28 + 8;
    // Ends exactly where the box begins: at a surface width of 1200 and a box of 400, a floating
    // panel's shadow spans x 764 to 800.
    m_shadow->setGeometry(width() - boxWidth - reach, 0, reach, height());
    m_shadow->setVisible(shown);
    if (shown) {
        m_shadow->raise();
        m_box->raise();
        m_grip->raise();
    }
    // The theme and push fields are plain members that schedule no repaint when set.
    m_tint->update();
    m_shadow->update();
}

void WorkspaceAiSidebarSurface::_dragStarted()
{
    m_dragging = true;
    m_animation->stop();
}

void WorkspaceAiSidebarSurface::_resizeToGlobalX(qreal globalX)
{
    // The panel reaches from the pointer to the right edge: at a surface width of 1200, local x
    // 780 asks for 420. std::clamp needs an upper bound no lower than kMinWidth.
    const qreal localX = mapFromGlobal(QPointF(globalX, 0)).x();
    const qreal upper
        = AiSidebarLayout::maxDragWidth(sidebarGeometry().push, false, qreal(width()));
    m_width = std::clamp(qreal(width()) - localX, AiSidebarPreferences::kMinWidth, upper);
    if (onWidthChanged)
        onWidthChanged(m_width);
}

void WorkspaceAiSidebarSurface::_dragEnded()
{
    // Committed before the layout pass, which still knows the shell's width
    // from before the drag.
    const qreal width = m_width;
    const bool wasDragging = std::exchange(m_dragging, false);
    if (onWidthCommitted)
        onWidthCommitted(width);
    if (wasDragging)
        relayout(false);
}

// Each step is reported as changed and committed at once, since no release follows a key press to
// commit it.
void WorkspaceAiSidebarSurface::_step(qreal delta)
{
    m_width = AiSidebarPreferences::clampWidth(m_width + delta);
    if (onWidthChanged)
        onWidthChanged(m_width);
    if (onWidthCommitted)
        onWidthCommitted(m_width);
}

// Reports only the reset, with no width; the panel moves when the owner sets the default width in
// the inputs.
void WorkspaceAiSidebarSurface::_reset()
{
    m_width = AiSidebarPreferences::kDefaultWidth;
    if (onWidthReset)
        onWidthReset();
}
