/*
 * Builds and paints the toolbar row and passes its clicks on as signals. The row creates its
 * controls once and files them by kind in m_controls; after that setInputs() asks
 * MapToolbar::controls() what to show and updates, shows or hides the existing widgets. The
 * buttons and the dot repaint only when a value differs, because the inputs arrive on every change
 * of the screen's state.
 */
#include "app/live_map/toolbar/map_toolbar.h"

#include "app/map_preferences/native_preferences_sync_toolbar_slot.h"
#include "app/widgets/cv_icon.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

QSize buttonBox(bool compact)
{
    return compact ? QSize(32, 32) : QSize(48, 48);
}

qreal iconPixels(bool compact)
{
    return compact ? 20 : 24;
}

// The left-to-right order of the row. The constructor looks up each kind in m_controls, so a kind
// added here needs a widget filed there first.
const QList<MapToolbarControlKind> kOrder {
    MapToolbarControlKind::fleetStatus,   MapToolbarControlKind::mapOptions,
    MapToolbarControlKind::search,        MapToolbarControlKind::savedViews,
    MapToolbarControlKind::connection,    MapToolbarControlKind::refresh,
    MapToolbarControlKind::syncIndicator,
};

} // namespace

MapToolbarButton::MapToolbarButton(const QString &icon, const QString &tooltip, bool compact,
                                   QWidget *parent)
    : CVIconButton(icon, tooltip, buttonBox(compact), iconPixels(compact), parent)
{ }

void MapToolbarButton::setBadge(int count)
{
    // A count of zero or less is kept but not painted.
    if (count == m_badge)
        return;
    m_badge = count;
    update();
}

void MapToolbarButton::setDropDown(bool on)
{
    if (on == m_dropDown)
        return;
    m_dropDown = on;
    update();
}

void MapToolbarButton::paintEvent(QPaintEvent *event)
{
    CVIconButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = width();
    if (m_dropDown) {
        QColor colour = iconColour();
        if (!isEnabled())
            colour.setAlphaF(colour.alphaF() * 0.38);
        // On a 48 pixel button the arrow is 15.84 pixels wide and starts at 31.16, which leaves
        // one pixel free at the right and bottom edges.
        const qreal arrow = side * 0.33;
        paintCVIcon(painter, QRectF(side - arrow - 1, side - arrow - 1, arrow, arrow),
                    QStringLiteral("arrow_drop_down"), colour, arrow);
    }
    if (m_badge > 0) {
        // At 48 pixels the badge is 16 wide, starts at x 30 and has a 9 pixel font (9.92 cut to an
        // int); at 32 pixels it is 14 wide, starts at x 16 and has an 8 pixel font.
        const qreal diameter = side >= 48 ? 16 : 14;
        const QRectF badge(side - diameter - 2, 2, diameter, diameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd9, 0x30, 0x25));
        painter.drawEllipse(badge);
        QFont font = painter.font();
        font.setPixelSize(int(diameter * 0.62));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, QString::number(m_badge));
    }
}

MapConnectionDot::MapConnectionDot(bool compact, QWidget *parent)
    : QWidget(parent)
{
    // The compact dot is narrower than a compact button, 20 pixels against 32, but as tall, so the
    // row keeps one height.
    setFixedSize(compact ? QSize(20, 32) : QSize(48, 48));
}

void MapConnectionDot::setState(bool connected, const QString &status)
{
    // Set on every change of the screen's state, mostly to what it shows.
    if (connected != m_connected) {
        m_connected = connected;
        update();
    }
    if (status == m_status)
        return;
    m_status = status;
    setToolTip(status);
    setAccessibleName(QStringLiteral("Live Map connection: ") + status);
}

void MapConnectionDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_connected ? MapToolbar::kConnected : MapToolbar::kNotConnected);
    // Centred at the same size in both modes: at (18, 18) in the 48 pixel box and at (4, 10) in
    // the 20 by 32 one.
    constexpr qreal kDot = 12;
    painter.drawEllipse(QRectF((width() - kDot) / 2, (height() - kDot) / 2, kDot, kDot));
}

MapToolbarRow::MapToolbarRow(bool compact, NativePreferencesSyncIndicator::AccountSync *accountSync,
                             const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("map-toolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 0 : 2);
    using K = MapToolbarControlKind;
    addButton(K::fleetStatus, &MapToolbarRow::fleetStatusPressed);
    m_mapOptions = addButton(K::mapOptions, &MapToolbarRow::mapOptionsPressed);
    m_mapOptions->setDropDown(true);
    addButton(K::search, &MapToolbarRow::searchPressed);
    addButton(K::savedViews, &MapToolbarRow::savedViewsPressed);
    m_dot = new MapConnectionDot(compact, this);
    m_dot->setObjectName(QStringLiteral("map-sync-status"));
    m_controls.insert(K::connection, m_dot);
    addButton(K::refresh, &MapToolbarRow::refreshPressed);
    m_syncSlot = new NativePreferencesSyncToolbarSlot(accountSync, std::nullopt, colour, this);
    m_syncSlot->setObjectName(QStringLiteral("map-preferences-sync"));
    m_controls.insert(K::syncIndicator, m_syncSlot);
    for (K kind : kOrder)
        row->addWidget(m_controls.value(kind), 0, Qt::AlignVCenter);
    // The indicator can change its size by itself, and the layout around the row has to measure it
    // again.
    connect(m_syncSlot, &NativePreferencesSyncToolbarSlot::sizeChanged, this,
            &QWidget::updateGeometry);
    // Gives the buttons their first icons, labels and object names, which addButton() leaves
    // empty.
    setInputs({});
    setColour(colour);
}

// Makes a blank button whose click emits the given signal of the row. The row owns it as its
// parent, and m_controls is how setInputs() finds it again.
MapToolbarButton *MapToolbarRow::addButton(MapToolbarControlKind kind,
                                           void (MapToolbarRow::*signal)())
{
    auto *button = new MapToolbarButton(QString(), QString(), m_compact, this);
    connect(button, &QAbstractButton::clicked, this, signal);
    m_controls.insert(kind, button);
    return button;
}

void MapToolbarRow::setInputs(const MapToolbarInputs &inputs)
{
    // Without m_inputsShown the constructor's call with default inputs would equal the default
    // m_inputs and return before anything was set up.
    if (m_inputsShown && inputs == m_inputs)
        return;
    m_inputsShown = true;
    m_inputs = inputs;
    QSet<MapToolbarControlKind> shown;
    for (const MapToolbarControl &control : MapToolbar::controls(inputs)) {
        shown.insert(control.kind);
        QWidget *widget = m_controls.value(control.kind);
        // control() finds widgets by this name, so the model's key replaces the name given at
        // construction.
        widget->setObjectName(control.key);
        if (control.kind == MapToolbarControlKind::connection) {
            m_dot->setState(inputs.live, control.tooltip);
            continue;
        }
        // The sync slot is no MapToolbarButton: it gets its name and visibility here and nothing
        // else.
        auto *button = qobject_cast<MapToolbarButton *>(widget);
        if (!button)
            continue;
        button->setIconName(control.icon);
        button->setLabel(control.tooltip);
        button->setEnabled(control.enabled);
        button->setBadge(control.badge);
    }
    // Runs over all the controls, so one that the model left out this time is hidden, and shown
    // again when it comes back.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        it.value()->setVisible(shown.contains(it.key()));
}

void MapToolbarRow::setColour(const QColor &colour)
{
    // The dot and the sync slot are passed over; the dot paints its own state colours.
    for (QWidget *widget : std::as_const(m_controls)) {
        if (auto *button = qobject_cast<MapToolbarButton *>(widget))
            button->setColour(colour);
    }
}

void MapToolbarRow::setMenuOpen(bool open)
{
    m_mapOptions->setOn(open);
}

QWidget *MapToolbarRow::control(const QString &key) const
{
    for (QWidget *widget : std::as_const(m_controls)) {
        // isHidden() tells whether the control itself was hidden, so it is still found while the
        // whole row is out of sight.
        if (widget->objectName() == key && !widget->isHidden())
            return widget;
    }
    return nullptr;
}
