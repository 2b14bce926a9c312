/*
 * Stacks a content holder, a scrim, a shadow and a slot for the sidebar as children of one widget.
 * A change of visibility, keep-alive, theme or size ends in relayout(), which works out every
 * position, visibility and stacking order afresh from the stored flags and the current width. The
 * sidebar itself is built inside that pass, the first time keep-alive is on. A tap on the scrim
 * changes nothing here: it only calls the host's callback, and the host answers through
 * setSidebarVisible().
 */
#include "app/navigation/workspace_native_sidebar_surface.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Dims the content under an overlay sidebar and takes every press, so that
// nothing below it sees one; a tap on it asks the host to close the sidebar.
class SidebarScrim : public QWidget
{
public:
    explicit SidebarScrim(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"workspace-native-sidebar-scrim"_s);
    }

    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press of another button while the left one is held clears the flag, so that gesture no
        // longer counts as a tap.
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The exchange stands first so that each release disarms the flag, even one outside the
        // scrim or of another button.
        const bool tapped = std::exchange(m_pressed, false) && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
        if (tapped && m_onTap)
            m_onTap();
    }
    // Overridden because QWidget's default passes a double click to mousePressEvent(), which would
    // arm a second tap; this way a double click dismisses once.
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    QColor m_colour;
    bool m_pressed = false;
    std::function<void()> m_onTap;
};

// The sidebar's shadow on its trailing side: a fade painted beside the
// sidebar that lets every press through to what lies under it.
class SidebarShadow : public QWidget
{
public:
    struct Look
    {
        qreal opacity = 0;
        qreal offset = 0;
        qreal blur = 0;
    };

    explicit SidebarShadow(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setLook(Look look)
    {
        m_look = look;
        update();
    }
    // How far the shadow reaches past the sidebar's edge.
    qreal reach() const { return m_look.offset + m_look.blur / 2; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The width divides the offset below.
        if (width() <= 0)
            return;
        // A blurred edge is half as dark where the unblurred shadow would end.
        QLinearGradient fade(0, 0, width(), 0);
        // Docked, the shadow reaches 2 + 8 / 2 = 6 pixels: 75% of the opacity at the sidebar's
        // edge, 50% at 2 / 6 of the way, nothing at the end. As an overlay it reaches 8 + 28 / 2 =
        // 22.
        fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(m_look.opacity * 0.75)));
        fade.setColorAt(std::clamp(m_look.offset / width(), 0.0, 1.0),
                        QColor::fromRgbF(0, 0, 0, float(m_look.opacity * 0.5)));
        fade.setColorAt(1, Qt::transparent);
        QPainter(this).fillRect(rect(), fade);
    }

private:
    Look m_look;
};

// What the sidebar's shadow looks like docked and as an overlay.
SidebarShadow::Look shadowLook(bool docked, bool light)
{
    if (docked)
        return {light ? 0.06 : 0.18, 2, 8};
    return {light ? 0.20 : 0.45, 8, 28};
}

} // namespace

WorkspaceNativeSidebarSurface::WorkspaceNativeSidebarSurface(
    QWidget *child, std::function<QWidget *()> buildSidebar, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_buildSidebar(std::move(buildSidebar))
{
    m_content = new QWidget(this);
    m_content->setObjectName(u"workspace-native-sidebar-content"_s);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (child)
        contentLayout->addWidget(child);
    auto *scrim = new SidebarScrim(this);
    // Reads m_onDismiss at the time of the tap, so the host may set or replace the callback after
    // construction.
    scrim->setOnTap([this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    m_scrim = scrim;
    m_shadow = new SidebarShadow(this);
    // Has to come last: relayout() uses the content, scrim and shadow without checking them for
    // null.
    relayout();
}

void WorkspaceNativeSidebarSurface::setSidebarVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    relayout();
}

void WorkspaceNativeSidebarSurface::setKeepAlive(bool keepAlive)
{
    if (m_keepAlive == keepAlive)
        return;
    // Turning this off again does not remove a sidebar already built; relayout() only ever adds
    // one.
    m_keepAlive = keepAlive;
    relayout();
}

void WorkspaceNativeSidebarSurface::setTheme(CVTheme theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    relayout();
}

void WorkspaceNativeSidebarSurface::setOnDismiss(std::function<void()> onDismiss)
{
    m_onDismiss = std::move(onDismiss);
}

WorkspaceNativeSidebarGeometry WorkspaceNativeSidebarSurface::sidebarGeometry() const
{
    return WorkspaceNativeSidebarLayout::compute(m_visible, width());
}

void WorkspaceNativeSidebarSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WorkspaceNativeSidebarSurface::ensureSidebar()
{
    // The slot, not the sidebar, marks the work as done, so the builder runs at most once even
    // when it returns null.
    if (m_slot)
        return;
    m_slot = new QWidget(this);
    m_slot->setObjectName(u"workspace-native-sidebar-slot"_s);
    auto *slotLayout = new QVBoxLayout(m_slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar = m_buildSidebar ? m_buildSidebar() : nullptr;
    if (m_sidebar)
        slotLayout->addWidget(m_sidebar);
}

void WorkspaceNativeSidebarSurface::relayout()
{
    const WorkspaceNativeSidebarGeometry geometry = sidebarGeometry();
    const bool light = m_theme == CVTheme::light;
    const int inset = qRound(geometry.contentInset);
    // Docked in a 1000 wide window, the content starts at 264 and is 736 wide; under an overlay or
    // with the sidebar hidden it keeps the full width.
    m_content->setGeometry(inset, 0, std::max(0, width() - inset), height());

    const bool overlay = geometry.visible && !geometry.docked;
    static_cast<SidebarScrim *>(m_scrim)->setColour(
        QColor::fromRgbF(0, 0, 0, light ? 0.26f : 0.45f));
    m_scrim->setGeometry(rect());
    m_scrim->setVisible(overlay);

    // Comes before the slot is looked at below, so that a sidebar built in this pass is also
    // placed and shown in it.
    if (m_keepAlive)
        ensureSidebar();
    const bool onStage = m_slot && geometry.visible;
    if (m_slot) {
        // The hidden geometry has width 0. A slot offstage gets a usable width instead, the
        // window's own held between 180 and 264, so the kept sidebar is not squeezed to nothing.
        const qreal slotWidth = geometry.visible
            ? geometry.width
            : std::clamp(qreal(width()), WorkspaceNativeSidebarLayout::kMinWidth,
                         WorkspaceNativeSidebarLayout::kWidth);
        m_slot->setGeometry(0, 0, qRound(slotWidth), height());
        m_slot->setVisible(onStage);
    }
    auto *shadow = static_cast<SidebarShadow *>(m_shadow);
    // The look is set before reach() is read, since the shadow's width follows from it.
    shadow->setLook(shadowLook(geometry.docked, light));
    if (m_slot)
        shadow->setGeometry(m_slot->width(), 0, qCeil(shadow->reach()), height());
    shadow->setVisible(onStage);

    // From the bottom up: content, scrim, shadow, slot. A slot just created already lies on top,
    // but the order is restored in full each time.
    m_content->lower();
    m_scrim->raise();
    m_shadow->raise();
    if (m_slot)
        m_slot->raise();
}
