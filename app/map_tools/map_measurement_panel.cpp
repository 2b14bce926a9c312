/*
 * Shows the measurement's figures and turns clicks into calls on the controller. The panel keeps
 * no measurement state of its own: a button calls the controller, its changed() signal runs
 * refresh(), and that sets the texts, checks, visibility and enabled states from the controller
 * again. The constructor therefore builds the widgets first, then connects the signal, then
 * refreshes once to fill them in. The panel stays alive when the measurement is closed and is
 * merely hidden, ready for the next start.
 */
#include "app/map_tools/map_measurement_panel.h"

#include "app/map_tools/map_tool_panel_parts.h"

#include "app/map_tools/map_measurement_controller.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPanelMaxWidth = 320;

QString hintFor(const MapMeasurementController &controller)
{
    // The order matters, as each test relies on the ones before it. After the last of them only a
    // distance with a single point is left.
    if (controller.finished())
        return u"Measurement complete. Drag points to adjust, or choose Distance or Area to start "
               "another."_s;
    if (controller.points().isEmpty())
        return u"Click or tap the map to add the first point."_s;
    if (controller.canFinish())
        return u"Add or drag points, or choose Done to keep this measurement."_s;
    if (controller.mode() == MapMeasurementMode::area)
        return u"Add at least three different points to measure an area."_s;
    return u"Add another point to measure distance."_s;
}

QPushButton *actionButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MapMeasurementPanel::MapMeasurementPanel(MapMeasurementController &controller, QWidget *parent)
    : MapPanel(nullptr, 16, parent)
    , m_controller(controller)
{
    setObjectName(u"map-measurement-panel"_s);
    setMaximumWidth(kPanelMaxWidth);
    // The base is given no child because the widget pointers have default values that are set
    // after the base is constructed. Building the content any earlier would have them reset to
    // null.
    setChild(makeContent());
    connect(&m_controller, &MapMeasurementController::changed, this, &MapMeasurementPanel::refresh);
    refresh();
}

QToolButton *MapMeasurementPanel::makeChip(const QString &name, const QString &label,
                                           const QString &icon, int mode)
{
    // The panel's glass is always dark, so the chip colours come from the dark theme whatever the
    // application uses.
    const CVTokens dark = CVTokens::resolve(CVTheme::dark, false);
    auto *chip = new QToolButton;
    chip->setObjectName(u"map-measurement-"_s + name);
    chip->setText(label);
    chip->setIcon(cvIcon(icon, kMapPanelInk, 18));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(
        u"QToolButton { border: 1px solid %1; border-radius: 14px; padding: 4px 10px;"
        " color: white; background: transparent; }"
        "QToolButton:checked { background: %2; color: %3; border-color: %2; }"_s.arg(
            dark.border.name(QColor::HexArgb), dark.accent.name(QColor::HexArgb),
            CV::onColour(dark.accent).name(QColor::HexArgb)));
    // clicked comes from the user only, while the setChecked() calls in refresh() emit toggled.
    // Listening to toggled would start a measurement from within a refresh.
    connect(chip, &QToolButton::clicked, this, [this, mode] {
        const auto chosen = MapMeasurementMode(mode);
        // The chip of the measurement under way changes nothing; any other
        // starts a new one.
        if (chosen == m_controller.mode() && m_controller.measuring()) {
            // The click has already unchecked the chip, and with no change in the controller no
            // signal would check it again.
            refresh();
            return;
        }
        // This also covers a finished measurement: choosing its own mode again discards it and
        // starts with no points.
        m_controller.start(chosen);
    });
    return chip;
}

QWidget *MapMeasurementPanel::makeContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Kept in a member because framelessChanged() hides it when a surrounding frame has its own
    // title.
    m_header = mapPanelHeader(
        u"Measure"_s, u"map-measurement-close"_s, u"Close measurement"_s,
        [this] { m_controller.close(); }, content);
    column->addWidget(m_header);

    auto *body = new QWidget(content);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 8, 16, 12);
    rows->setSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_distance = makeChip(u"distance"_s, u"Distance"_s, u"straighten"_s,
                          int(MapMeasurementMode::distance));
    m_area = makeChip(u"area"_s, u"Area"_s, u"square_foot"_s, int(MapMeasurementMode::area));
    chips->addWidget(m_distance);
    chips->addWidget(m_area);
    chips->addStretch(1);
    rows->addLayout(chips);

    // The labels start empty, and refresh() gives them their text before the constructor returns.
    m_value = mapPanelLabel(QString(), 26, true, body);
    m_value->setObjectName(u"map-measurement-value"_s);
    rows->addWidget(m_value);
    m_perimeter = mapPanelLabel(QString(), 14, false, body);
    m_perimeter->setObjectName(u"map-measurement-perimeter"_s);
    rows->addWidget(m_perimeter);
    m_count = mapPanelLabel(QString(), 13, false, body);
    m_count->setObjectName(u"map-measurement-point-count"_s);
    rows->addWidget(m_count);
    m_hint = mapPanelLabel(QString(), 12, false, body);
    m_hint->setObjectName(u"map-measurement-hint"_s);
    m_hint->setWordWrap(true);
    QPalette muted = m_hint->palette();
    muted.setColor(QPalette::WindowText, kMapPanelMuted);
    m_hint->setPalette(muted);
    rows->addWidget(m_hint);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    m_undo = actionButton(u"Undo"_s, u"map-measurement-undo"_s, body);
    m_undo->setIcon(cvIcon(u"undo"_s, kMapPanelInk, 16));
    connect(m_undo, &QPushButton::clicked, this, [this] { m_controller.undo(); });
    m_clear = actionButton(u"Clear"_s, u"map-measurement-clear"_s, body);
    m_clear->setIcon(cvIcon(u"delete_sweep"_s, kMapPanelInk, 16));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_controller.clear(); });
    m_done = actionButton(u"Done"_s, u"map-measurement-done"_s, body);
    m_done->setIcon(cvIcon(u"check"_s, kMapPanelInk, 16));
    m_done->setProperty("outlined", true);
    connect(m_done, &QPushButton::clicked, this, [this] { m_controller.finish(); });
    actions->addWidget(m_undo);
    actions->addWidget(m_clear);
    actions->addStretch(1);
    actions->addWidget(m_done);
    rows->addLayout(actions);
    column->addWidget(body);
    return content;
}

void MapMeasurementPanel::refresh()
{
    const MapMeasurementController &measure = m_controller;
    setVisible(measure.visible());
    const bool area = measure.mode() == MapMeasurementMode::area;
    // Neither chip is checked once the measurement is finished, which shows that either one will
    // start another.
    m_distance->setChecked(measure.measuring() && !area);
    m_area->setChecked(measure.measuring() && area);
    // The large figure is the area in area mode. The distance then holds the perimeter and goes in
    // the line below.
    m_value->setText(area ? mapAreaText(measure.area()) : mapDistanceText(measure.distance()));
    m_perimeter->setVisible(area);
    m_perimeter->setText(u"Perimeter "_s + mapDistanceText(measure.distance()));
    const qsizetype n = measure.points().size();
    m_count->setText(QString::number(n) + (n == 1 ? u" point"_s : u" points"_s));
    m_hint->setText(hintFor(measure));
    // A finished measurement cannot be undone point by point, but it can still be cleared, which
    // returns it to measuring. With no points both are disabled.
    m_undo->setEnabled(measure.measuring() && n > 0);
    // Set before the focus is moved below, since a disabled button cannot take it. Finishing needs
    // at least two points, so Clear is enabled at that moment.
    m_clear->setEnabled(n > 0);
    // Done goes once the measurement is kept; the keyboard stays in the
    // panel rather than moving on to the window's next field.
    if (m_done->hasFocus() && !measure.measuring())
        m_clear->setFocus();
    // Hiding a button that has the focus makes Qt pass it on, so this has to follow the move to
    // Clear.
    m_done->setVisible(measure.measuring());
    m_done->setEnabled(measure.canFinish());
    // A frame that fits this panel to its rows measures it again.
    layout()->invalidate();
}

void MapMeasurementPanel::framelessChanged()
{
    // Runs only from setFrameless(), after construction, so the header exists by then.
    m_header->setVisible(!frameless());
    layout()->invalidate();
}
