/*
 * Builds the layers panel once and afterwards only updates its widgets. addRow records each switch
 * together with pointers to the members it stands for; setInputs stores what the screen gave and
 * lets showRow bring every row in line with it. A click goes the other way: the screen gets a
 * changed copy of the settings, and the switch moves only when the screen answers through
 * setInputs. Callbacks are looked up in the stored inputs when needed, so new ones need no
 * reconnecting.
 */
#include "app/map_tools/map_layers_panel.h"

#include "app/map_tools/map_tool_panel_parts.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxWidth = 340;
constexpr int kSideInset = 16;
constexpr int kRowHeight = 40;
constexpr QSize kTrack(34, 18);
const QString kNotAvailable = u"Not available for this account"_s;

QLabel *detailLabel(const QString &name, QWidget *parent)
{
    QLabel *label = mapPanelLabel(QString(), 12, false, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = mapPanelLabel(text, 12, true, parent);
    label->setContentsMargins(0, 8, 0, 2);
    return label;
}

} // namespace

MapLayerSwitch::MapLayerSwitch(const QString &label, QWidget *parent)
    : QCheckBox(label, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

// The 16 covers the gap of 12 that paintEvent keeps before the track, plus 4 to spare, so the
// label is not elided at this width. A label 60 wide gives 60 + 34 + 16 = 110, and painting leaves
// it 110 - 46 = 64.
QSize MapLayerSwitch::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(text()) + kTrack.width() + 16, kRowHeight);
}

// The standard check box takes clicks on its indicator and label only, and would miss the track
// painted at the right edge.
bool MapLayerSwitch::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// Draws the whole control without calling the base class, so the style's own box never appears.
// The opacity is set before any drawing and therefore dims label, track and knob alike.
void MapLayerSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.38);
    painter.setPen(kMapPanelInk);
    const QRect text = rect().adjusted(0, 0, -(kTrack.width() + 12), 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(this->text(), Qt::ElideRight, text.width()));
    const QRectF track(width() - kTrack.width(), (height() - kTrack.height()) / 2.0, kTrack.width(),
                       kTrack.height());
    const bool on = isChecked();
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? CVTokens::resolve(CVTheme::dark, false).accent
                        : QColor(255, 255, 255, 64));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 18 - 4 = 14 across, with a margin of 2. In a row 308 wide the track runs from
    // 274 to 308, so the knob starts at 292 when on and at 276 when off.
    const double knob = track.height() - 4;
    const double x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 140), 1, Qt::DotLine));
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 11, 11);
    }
}

MapLayersPanel::MapLayersPanel(QWidget *basemapPicker, QWidget *legend, QWidget *parent)
    : MapPanel(nullptr, 16, parent)
    , m_legend(legend)
{
    setObjectName(u"map-layers-panel"_s);
    setMaximumWidth(kMaxWidth);
    // The content comes before setInputs, which goes through m_rows and uses m_header. The empty
    // inputs then give every row a defined look until the screen sends its own.
    setChild(makeContent(basemapPicker));
    setInputs({});
}

QWidget *MapLayersPanel::makeContent(QWidget *basemapPicker)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(content);
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(mapPanelHeader(
        u"Map layers"_s, u"map-layers-close"_s, u"Close map layers"_s,
        [this] {
            if (m_inputs.onClose)
                m_inputs.onClose();
        },
        m_header));
    header->addWidget(mapPanelDivider(m_header));
    column->addWidget(m_header);

    m_list = new QWidget;
    m_list->setObjectName(u"map-layers-list"_s);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(kSideInset, 4, kSideInset, 12);
    list->setSpacing(2);
    list->addWidget(heading(u"Basemap"_s, m_list));
    // Adding the picker to the layout makes it a child of the list. Both the picker and the legend
    // may be null.
    if (basemapPicker)
        list->addWidget(basemapPicker);
    list->addWidget(mapPanelDivider(m_list));
    list->addWidget(heading(u"Assets"_s, m_list));
    addRow(list, u"labels"_s, u"Asset names"_s, &MapLayerSettings::labels);
    addRow(list, u"arrows"_s, u"Direction arrows"_s, &MapLayerSettings::arrows);
    addRow(list, u"clustering"_s, u"Group nearby assets"_s, &MapLayerSettings::clustering);
    list->addWidget(mapPanelDivider(m_list));
    list->addWidget(heading(u"Map overlays"_s, m_list));
    addRow(list, u"geofences"_s, u"Geofences"_s, &MapLayerSettings::geofences,
           &MapLayersPanelInputs::geofences);
    addRow(list, u"sites"_s, u"Customer sites"_s, &MapLayerSettings::sites,
           &MapLayersPanelInputs::sites);
    addRow(list, u"deliveries"_s, u"Delivery routes"_s, &MapLayerSettings::deliveries,
           &MapLayersPanelInputs::deliveries);
    addRow(list, u"legend"_s, u"Colour legend"_s, &MapLayerSettings::legend);
    if (m_legend) {
        m_legend->setObjectName(u"map-layers-colour-legend"_s);
        list->addWidget(m_legend);
    }
    list->addStretch(1);

    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(u"map-layers-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The glass shows through.
    m_scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_scroll->setWidget(m_list);
    mapPanelGlassScrollBar(m_scroll);
    column->addWidget(m_scroll, 1);
    return content;
}

// The member pointers let one function serve all the switches: field picks the setting, status the
// load state of an overlay. With a null status the row is just the switch.
void MapLayersPanel::addRow(QVBoxLayout *column, const QString &id, const QString &label,
                            bool MapLayerSettings::*field,
                            MapLayerStatus MapLayersPanelInputs::*status)
{
    Row row {id, field, status};
    const QString key = u"map-layer-"_s + id;
    row.toggle = new MapLayerSwitch(label, m_list);
    row.toggle->setObjectName(key);
    column->addWidget(row.toggle);
    connect(row.toggle, &QCheckBox::clicked, this, [this, field, toggle = row.toggle](bool on) {
        // Qt has already flipped the switch when clicked arrives. With geofences off, a click
        // gives on = true: the copy gets true, the switch goes back to off, and onChanged receives
        // the copy. The blocker keeps the step back from being signalled as a toggle.
        MapLayerSettings settings = m_inputs.settings;
        settings.*field = on;
        // The screen answers with new inputs; until then the switch shows
        // what the settings say.
        {
            QSignalBlocker blocker(toggle);
            toggle->setChecked(m_inputs.settings.*field);
        }
        if (m_inputs.onChanged)
            m_inputs.onChanged(settings);
    });
    // The detail pointers stay null for such a row, so showRow must return before it touches them.
    if (!status) {
        m_rows.append(row);
        return;
    }
    row.reason = detailLabel(key + u"-unavailable"_s, m_list);
    column->addWidget(row.reason);

    row.loading = new QWidget(m_list);
    row.loading->setObjectName(key + u"-loading"_s);
    auto *loading = new QVBoxLayout(row.loading);
    loading->setContentsMargins(0, 2, 0, 4);
    loading->setSpacing(6);
    auto *bar = new QProgressBar(row.loading);
    // An empty range turns the bar into a running busy indicator, as there is no progress figure
    // to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->setStyleSheet(u"QProgressBar { background: rgba(255,255,255,46); border: none; }"
                       "QProgressBar::chunk { background: white; }"_s);
    loading->addWidget(bar);
    row.loadingText = detailLabel(QString(), row.loading);
    row.loadingText->setText(u"Loading "_s + label.toLower() + u"…"_s);
    loading->addWidget(row.loadingText);
    column->addWidget(row.loading);

    row.error = detailLabel(key + u"-error"_s, m_list);
    column->addWidget(row.error);
    row.retry = new QPushButton(u"Retry "_s + label.toLower(), m_list);
    row.retry->setObjectName(key + u"-retry"_s);
    row.retry->setFlat(true);
    row.retry->setIcon(cvIcon(u"refresh"_s, kMapPanelInk, 16));
    row.retry->setCursor(Qt::PointingHandCursor);
    QFont small = row.retry->font();
    small.setPixelSize(12);
    row.retry->setFont(small);
    connect(row.retry, &QPushButton::clicked, this, [this, status] {
        // The status of the inputs in force, not of the build the button
        // was made in.
        if (const std::function<void()> &retry = (m_inputs.*status).onRetry)
            retry();
    });
    column->addWidget(row.retry, 0, Qt::AlignLeft);
    row.message = detailLabel(key + u"-message"_s, m_list);
    column->addWidget(row.message);
    // The list keeps a copy, so the row is appended only after its pointers are filled in.
    m_rows.append(row);
}

void MapLayersPanel::setInputs(MapLayersPanelInputs inputs)
{
    m_inputs = std::move(inputs);
    for (const Row &row : std::as_const(m_rows))
        showRow(row);
    if (m_legend)
        m_legend->setVisible(m_inputs.settings.legend);
    // Rows may have appeared or vanished, so the layout is invalidated even if the frame state is
    // the same.
    framelessChanged();
}

void MapLayersPanel::showRow(const Row &row)
{
    const MapLayerStatus status = row.status ? m_inputs.*row.status : MapLayerStatus {};
    const bool on = m_inputs.settings.*row.field;
    {
        QSignalBlocker blocker(row.toggle);
        row.toggle->setChecked(on);
    }
    row.toggle->setEnabled(status.available);
    if (!row.status)
        return;
    row.reason->setVisible(!status.available);
    row.reason->setText(status.unavailableMessage.value_or(kNotAvailable));
    // At most one of reason, loading, error and message is visible: unavailable hides the rest,
    // loading hides an old error, and an error hides the message. A layer that is off still shows
    // its loading or its error, but not a message alone. So a layer that is off, available and
    // failed shows the error, with the retry button if there is an onRetry.
    const bool details = status.available && (on || status.loading || status.error);
    const bool failed = details && !status.loading && status.error;
    row.loading->setVisible(details && status.loading);
    row.error->setVisible(failed);
    row.error->setText(status.error.value_or(QString()));
    row.retry->setVisible(failed && status.onRetry);
    const bool message = details && !status.loading && !status.error && status.message;
    row.message->setVisible(message);
    row.message->setText(status.message.value_or(QString()));
}

void MapLayersPanel::framelessChanged()
{
    m_header->setVisible(!frameless());
    // A frame that fits this panel to its rows measures it again.
    layout()->invalidate();
}

// isHidden reads the header's own flag. isVisible would be false until the panel is on screen, and
// the header would be left out of the first size. A header of 48 and a list of 600 give 340 by
// 648.
QSize MapLayersPanel::sizeHint() const
{
    // The list's whole height: the frame or the screen limits it and the
    // list scrolls.
    const int header = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    return QSize(kMaxWidth, header + m_list->sizeHint().height());
}
