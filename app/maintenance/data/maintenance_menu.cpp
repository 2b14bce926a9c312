/*
 * Builds a QMenu from the items, each a QWidgetAction whose MenuEntry paints the icon tile, label
 * and detail itself. The menu's active action is the shared state: pointer moves set it, the
 * keyboard can too, and paintEvent() reads it for the highlight. A left release triggers the
 * action, whose handler closes the menu and queues the item's own action on the parent. Closing
 * also schedules the menu's deletion, so each call builds a new one.
 */
#include "app/maintenance/data/maintenance_menu.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QWidgetAction>

namespace {

constexpr int kMinimumWidth = 250;
constexpr int kMaximumWidth = 300;

// One entry, painted: highlighted under the pointer or when the keyboard
// makes it the menu's active entry.
class MenuEntry : public QWidget
{
public:
    MenuEntry(QMenu *menu, QAction *action, MaintenanceMenuItem item)
        : QWidget(menu)
        , m_menu(menu)
        , m_action(action)
        , m_item(std::move(item))
    {
        setMouseTracking(true);
        // paintEvent() lays out from this height: the 30-pixel tile starts at 7 in a 44-pixel row
        // and at 13 in a 56-pixel one.
        setFixedHeight(m_item.detail.isEmpty() ? 44 : 56);
        setMinimumWidth(kMinimumWidth);
        setMaximumWidth(kMaximumWidth);
        setAccessibleName(m_item.label);
        setAccessibleDescription(m_item.detail);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = maintenanceAccent(this);
        if (underMouse() || m_menu->activeAction() == m_action) {
            QColor hover = CV::ink(this);
            hover.setAlphaF(0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
        }
        const QRectF tile(10, (height() - 30) / 2.0, 30, 30);
        QColor tint = accent;
        tint.setAlphaF(0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(tile, 8, 8);
        paintCVIcon(painter, tile.adjusted(7, 7, -7, -7), m_item.icon, accent, 16);
        // Text starts at 52, past the margin, tile and gap; an entry 250 wide leaves 188 for it,
        // and longer text is elided.
        const int left = 10 + 30 + 12;
        const int textWidth = width() - left - 10;
        CVTextStyle label = CV::body(this);
        label.size = 13.5;
        label.weight = 600;
        painter.setFont(label.font());
        painter.setPen(CV::ink(this));
        const QFontMetrics labelMetrics(label.font());
        // A lone label is centred; with a detail it starts at 9 to leave room for the second line.
        const int labelTop = m_item.detail.isEmpty() ? (height() - labelMetrics.height()) / 2 : 9;
        painter.drawText(QRect(left, labelTop, textWidth, labelMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         labelMetrics.elidedText(m_item.label, Qt::ElideRight, textWidth));
        if (m_item.detail.isEmpty())
            return;
        CVTextStyle detail = CV::small(this);
        detail.size = 11.5;
        painter.setFont(detail.font());
        painter.setPen(CV::muted(this));
        const QFontMetrics detailMetrics(detail.font());
        painter.drawText(
            QRect(left, labelTop + labelMetrics.height() + 1, textWidth, detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(m_item.detail, Qt::ElideRight, textWidth));
    }

    void mouseMoveEvent(QMouseEvent *) override
    {
        // Mouse tracking delivers moves with no button held, so this test keeps repeated moves
        // from setting the same action again.
        if (m_menu->activeAction() != m_action)
            m_menu->setActiveAction(m_action);
        update();
    }

    void leaveEvent(QEvent *) override { update(); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The position test lets the user press an entry, drag off it and release without running
        // it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action->trigger();
    }

private:
    QMenu *m_menu;
    QAction *m_action;
    MaintenanceMenuItem m_item;
};

} // namespace

void showMaintenanceMenu(QWidget *parent, const QList<MaintenanceMenuItem> &items, QPoint at,
                         const QString &objectName)
{
    if (items.isEmpty() || !parent)
        return;
    // Made on the heap and shown without waiting: its parent may go while
    // it is open (a sign-out, a closing tab), and takes the menu with it.
    auto *menu = new QMenu(parent);
    menu->setObjectName(objectName);
    menu->setWindowFlag(Qt::FramelessWindowHint);
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    menu->setStyleSheet(QStringLiteral("QMenu{background:%1;border:1px solid %2;border-radius:12px;"
                                       "padding:6px 0}")
                            .arg(CV::cardColour(parent).name(), CV::border(parent).name()));
    // deleteLater waits for the event loop, so the menu outlives the triggered handler that closes
    // it.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QPointer<QWidget> owner(parent);
    for (const MaintenanceMenuItem &item : items) {
        auto *action = new QWidgetAction(menu);
        action->setText(item.label);
        action->setDefaultWidget(new MenuEntry(menu, action, item));
        // run is a copy, so the caller's list need not outlive this call. Qt drops the queued call
        // if the owner is destroyed before it runs.
        QObject::connect(action, &QAction::triggered, menu, [menu, owner, run = item.action] {
            menu->close();
            // The entry runs once the menu is gone, and only while what
            // showed it is there: it may replace what showed it.
            if (owner && run)
                QMetaObject::invokeMethod(owner.data(), run, Qt::QueuedConnection);
        });
        menu->addAction(action);
    }
    // A mask rounds the corners without a compositor.
    menu->ensurePolished();
    // The size must be settled before the outline is made from it; the radius of 12 matches the
    // style sheet's border.
    menu->adjustSize();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(menu->size())), 12, 12);
    menu->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    menu->popup(at);
}
