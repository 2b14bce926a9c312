#include "app/live_map/sidebar/fleet_quick_status_chips.h"

#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

FleetQuickStatusChips::FleetQuickStatusChips(QWidget *parent)
    : QWidget(parent)
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setObjectName(u"map-quick-status-filters"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_row);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setVisible(false);
}

void FleetQuickStatusChips::setStatusIndicator(std::function<QIcon(const QString &)> indicator)
{
    m_indicator = std::move(indicator);
}

void FleetQuickStatusChips::setChips(const QList<MapQuickStatusChip> &chips,
                                     const QList<LiveMapStatus> &statusFilters)
{
    m_statusFilters = statusFilters;
    m_chips = chips;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const CVTokens tokens = CV::tokens(this);
    QColor selectedFill = tokens.accent;
    selectedFill.setAlphaF(0.16);
    for (const MapQuickStatusChip &entry : chips) {
        auto *button = new QPushButton(entry.text());
        button->setObjectName(entry.key());
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        button->setChecked(entry.selected);
        if (m_indicator)
            button->setIcon(m_indicator(entry.group.colour));
        button->setIconSize(QSize(7, 7));
        button->setStyleSheet(
            u"QPushButton { border: 1px solid %1; border-radius: 13px; padding: 3px 10px;"
            " color: %2; font-weight: %3; background: %4; }"_s.arg(
                tokens.border.name(QColor::HexArgb), tokens.ink.name(),
                entry.selected ? u"600"_s : u"400"_s,
                entry.selected ? selectedFill.name(QColor::HexArgb) : u"transparent"_s));
        connect(button, &QPushButton::clicked, this, [this, entry] {
            Q_EMIT statusFiltersChosen(MapFleetHeaderFilters::toggleQuick(m_statusFilters, entry));
        });
        m_layout->addWidget(button);
    }
    m_layout->addStretch();
    const int height = chips.isEmpty() ? 0 : fontMetrics().height() + 16;
    setFixedHeight(height);
    setVisible(!chips.isEmpty());
}
