/*
 * Shows checkable chips in a scrolling row and does as little work as each update allows.
 * setChips() compares the new chips with m_shown and m_shape: the same texts need nothing, the
 * same keys need only new texts in the existing buttons, and otherwise the buttons are rebuilt. A
 * click works out the next status list from m_statusFilters and emits it; the stored filters
 * themselves change only with the next setChips(). A theme change empties both lists to force a
 * rebuild.
 */
#include "app/fleet_panel/fleet_quick_status_chips.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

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
    // The chips take their colours from the theme when they are made.
    new CVThemeDependency(this, [this] {
        m_shown.clear();
        m_shape.clear();
        // Copies are passed because setChips() assigns to both members while it still reads its
        // arguments.
        setChips(QList<MapQuickStatusChip>(m_chips), QList<LiveMapStatus>(m_statusFilters));
    });
}

void FleetQuickStatusChips::setStatusIndicator(std::function<QIcon(const QString &)> indicator)
{
    // Used only while buttons are being made, so chips already shown keep their icons until the
    // next rebuild.
    m_indicator = std::move(indicator);
}

void FleetQuickStatusChips::setChips(const QList<MapQuickStatusChip> &chips,
                                     const QList<LiveMapStatus> &statusFilters)
{
    // Stored ahead of the early returns, since a click reads this member even when the chips look
    // unchanged.
    m_statusFilters = statusFilters;
    QStringList shown;
    QStringList shape;
    for (const MapQuickStatusChip &entry : chips) {
        // A count going from 3 to 4 changes the text entry but not the key entry; a change of
        // selection alters both.
        shown.append(entry.text() + (entry.selected ? u"+"_s : u"-"_s));
        shape.append(entry.key() + (entry.selected ? u"+"_s : u"-"_s));
    }
    m_chips = chips;
    // The fleet refreshes every second: the chips are made again only when
    // they or their selection change, and take new counts in place.
    if (shown == m_shown && m_layout->count() > 0)
        return;
    m_shown = shown;
    if (shape == m_shape && m_layout->count() > 0) {
        for (qsizetype at = 0; at < chips.size(); ++at) {
            // An equal m_shape means the same keys in the same order, so position `at` is still
            // the same chip.
            QPushButton *button = m_buttons.at(at);
            button->setText(chips.at(at).text());
            button->setFixedWidth(button->sizeHint().width());
        }
        m_row->adjustSize();
        return;
    }
    m_shape = shape;
    m_buttons.clear();
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deferred deletion, because this may run inside the clicked signal of one of these
            // very buttons.
            widget->deleteLater();
        }
        delete item;
    }
    const CVTokens tokens = CV::tokens(this);
    QColor selectedFill = tokens.accent;
    selectedFill.setAlphaF(0.16);
    for (qsizetype at = 0; at < chips.size(); ++at) {
        const MapQuickStatusChip &entry = chips.at(at);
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
        // The row scrolls rather than squeezing its chips.
        button->ensurePolished();
        button->setFixedWidth(button->sizeHint().width());
        // The position is captured, not the chip, so a click uses the latest entry in m_chips.
        connect(button, &QPushButton::clicked, this, [this, at] {
            Q_EMIT statusFiltersChosen(
                MapFleetHeaderFilters::toggleQuick(m_statusFilters, m_chips.at(at)));
        });
        m_layout->addWidget(button);
        m_buttons.append(button);
    }
    // Packs the chips to the left, and keeps the layout's count above zero after a build even with
    // no chips, which the early returns test.
    m_layout->addStretch();
    m_row->adjustSize();
    // Room for the chips and, when they overflow, the scroll bar under them.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A font height of 17 and a scroll bar of 14 give 17 + 16 + 14 = 47.
    const int height = chips.isEmpty() ? 0 : fontMetrics().height() + 16 + bar;
    setFixedHeight(height);
    setVisible(!chips.isEmpty());
}
