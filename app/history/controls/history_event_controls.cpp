/*
 * Lays out the filter chips, the clear button and the explanation, and shows whatever state it is
 * handed. It holds no filter state of its own: a click goes out as a signal, and the owner answers
 * by calling setState with the new state. The constructor makes the widgets first, then places
 * them in one of two layouts, and last applies an empty state through the same path as later
 * updates.
 */
#include "app/history/controls/history_event_controls.h"

#include "app/history/controls/history_chip.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

HistoryEventControls::HistoryEventControls(bool compact, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("history-event-controls"));
    m_clear = new QPushButton(QStringLiteral("Clear filters"));
    m_clear->setObjectName(QStringLiteral("history-clear-event-filters"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    // Hidden until setState finds an active filter.
    m_clear->hide();
    connect(m_clear, &QPushButton::clicked, this, &HistoryEventControls::clearRequested);
    m_explanation = new QLabel;
    m_explanation->setObjectName(QStringLiteral("history-event-count"));
    m_explanation->setTextFormat(Qt::PlainText);
    // The compact row scrolls sideways, so its text stays on one line there; otherwise it wraps to
    // the width available.
    m_explanation->setWordWrap(!compact);

    for (const HistoryEventFilter filter : historyEventFilters) {
        auto *chip = new HistoryChip(chipLabel(filter, 0), historyEventFilterIconName(filter),
                                     QColor::fromRgba(historyEventFilterColour(filter)));
        chip->setObjectName(QStringLiteral("history-event-") + historyEventFilterName(filter));
        chip->setCheckable(true);
        // Connected to clicked rather than toggled, since clicked is not sent when setChecked()
        // changes a chip. Only the user's own action therefore asks for a filter change.
        connect(chip, &HistoryChip::clicked, this,
                [this, filter](bool on) { Q_EMIT filterToggled(filter, on); });
        // A filter's enum value is its place here and in the state's counts, so the values must
        // run from 0 to 3 to fit the arrays.
        m_chips[std::size_t(filter)] = chip;
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    if (compact) {
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        for (HistoryChip *chip : m_chips)
            rowLayout->addWidget(chip);
        rowLayout->addWidget(m_clear);
        rowLayout->addWidget(m_explanation);
        rowLayout->addStretch();
        auto *scroll = new QScrollArea;
        scroll->setWidget(row);
        // The row grows to fill a wide viewport, where the stretch at its end takes the spare
        // room, and scrolls once the viewport is narrower than its contents.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The row keeps its whole height above the scroll bar that a narrow
        // screen shows.
        scroll->setFixedHeight(row->sizeHint().height()
                               + scroll->horizontalScrollBar()->sizeHint().height() + 2);
        outer->addWidget(scroll);
    } else {
        auto *wrap = new CVWrapLayout(6, 4);
        for (HistoryChip *chip : m_chips)
            wrap->addWidget(chip);
        wrap->addWidget(m_clear);
        outer->addLayout(wrap);
        outer->addWidget(m_explanation);
    }
    // Runs last because it touches the chips, the button and the label, which must exist and be
    // placed by then. The default state has no history loaded, so the chips start disabled,
    // unchecked and with a count of 0.
    setState({});
}

QString HistoryEventControls::chipLabel(HistoryEventFilter filter, int count)
{
    return historyEventFilterLabel(filter) + QStringLiteral(" (") + QString::number(count)
        + QLatin1Char(')');
}

QString HistoryEventControls::explanationText(const HistoryEventControlsState &state)
{
    // With no filter active the numbers are left out in favour of a general note. With one active,
    // 12 matches of which 3 lack a fix read "12 matching records · 3 without a GPS fix", followed
    // by the note on map points.
    if (state.active.isEmpty())
        return QStringLiteral(
            "Counts are recorded messages. Speeding uses recorded Drive speeding events.");
    return QString::number(state.matching) + QStringLiteral(" matching records · ")
        + QString::number(state.withoutGpsFix)
        + QStringLiteral(" without a GPS fix. Map points and timeline marks use these records.");
}

void HistoryEventControls::setState(const HistoryEventControlsState &state)
{
    for (const HistoryEventFilter filter : historyEventFilters) {
        HistoryChip *chip = m_chips[std::size_t(filter)];
        // Keeps toggled from going out while the chip is made to follow the state. A click has
        // already flipped the chip by itself, so this is also where it returns to its old look if
        // the owner did not take the change.
        const QSignalBlocker blocker(chip);
        chip->setText(chipLabel(filter, state.counts[std::size_t(filter)]));
        chip->setChecked(state.active.contains(filter));
        chip->setEnabled(state.historyLoaded);
        chip->updateGeometry();
    }
    m_clear->setVisible(!state.active.isEmpty());
    m_explanation->setText(explanationText(state));
    // Font and colour are derived anew on each call, so a changed widget font or theme shows with
    // the next state.
    QFont small = font();
    small.setPixelSize(13);
    m_explanation->setFont(small);
    QPalette palette = m_explanation->palette();
    palette.setColor(QPalette::WindowText, CV::muted(this));
    m_explanation->setPalette(palette);
}

HistoryChip *HistoryEventControls::chip(HistoryEventFilter filter) const
{
    return m_chips[std::size_t(filter)];
}

QString HistoryEventControls::explanation() const
{
    return m_explanation->text();
}

QString historyEventFilterIconName(HistoryEventFilter filter)
{
    switch (historyEventFilterIcon(filter)) {
    case HistoryEventIcon::ignitionKey:
        return QStringLiteral("key");
    case HistoryEventIcon::stopSign:
        return QStringLiteral("pan_tool");
    case HistoryEventIcon::speedometer:
        return QStringLiteral("speed");
    case HistoryEventIcon::gpsOff:
        return QStringLiteral("gps_off");
    }
    // Reached only by a value outside the enumerators above; a chip given an empty name draws no
    // icon and keeps no room for one.
    return {};
}
