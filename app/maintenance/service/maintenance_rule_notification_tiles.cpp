/*
 * Builds two parts of the notifications dialog: the four count tiles that double as filter
 * buttons, and the grid of cards for upcoming services. Both grids pick their number of columns
 * from the width passed in and size their items with columnWidth. The texts, counts and colours
 * come from the row functions, fed with the dialog's history and upcoming lists as they are at the
 * time of the call. A click on a tile leads to setFilter, and a click on a card's button to
 * completeEarly with the interval's id.
 */
#include "app/maintenance/service/maintenance_rule_notifications.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_rule_notification_views_p.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace MaintenanceRuleNotificationsPrivate;

namespace {

// Hours and any unknown or empty kind share the last icon.
QString kindIcon(const QString &kind)
{
    if (kind == u"km")
        return QStringLiteral("speed");
    if (kind == u"time")
        return QStringLiteral("calendar_today");
    return QStringLiteral("schedule");
}

} // namespace

QWidget *MaintenanceRuleNotificationsDialog::tiles(QWidget *parent, int width)
{
    struct Tile
    {
        const char *key;
        QString label;
        qsizetype count;
        QColor colour;
        Filter filter;
        const char *icon;
    };
    const MaintenanceNotificationCounts counts
        = maintenanceNotificationCounts(m_history, m_upcoming);
    // The key only goes into object names, while the filter decides what a click shows. The two
    // can differ: the "outstanding" tile sets the incomplete filter.
    const QList<Tile> all {
        {"total", QStringLiteral("All notifications"), counts.total, kNotificationBlue, Filter::all,
         "notifications"},
        {"outstanding", QStringLiteral("Outstanding"), counts.outstanding, kNotificationOrange,
         Filter::incomplete, "priority_high"},
        {"completed", QStringLiteral("Completed"), counts.completed, kNotificationGreen,
         Filter::completed, "check"},
        {"upcoming", QStringLiteral("Coming up"), counts.upcoming, kNotificationIndigo,
         Filter::upcoming, "event"},
    };
    // While loading with both lists still empty, the tiles show a dash, since a 0 would claim that
    // there are no notifications. A reload with rows already present keeps showing numbers.
    const bool first = m_loading && m_history.isEmpty() && m_upcoming.isEmpty();
    const int columns = width >= 680 ? 4 : 2;
    const int tileWidth = columnWidth(width, columns);
    const Filter highlighted = maintenanceHighlightedTile(m_filter);
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gap has to match the 10 pixels that columnWidth subtracts, or the fixed-width tiles
    // would no longer add up to the given width.
    layout->setSpacing(10);
    for (int i = 0; i < all.size(); ++i) {
        const Tile &tile = all.at(i);
        auto *button = new QPushButton(grid);
        const QString name
            = QStringLiteral("maintenance-notifications-stat-") + QString::fromLatin1(tile.key);
        button->setObjectName(name);
        button->setFixedWidth(tileWidth);
        button->setMinimumHeight(64);
        const bool on = tile.filter == highlighted;
        // The selector carries the object name, so the rule applies to this button only. The
        // highlighted tile gets a faint fill and a thicker border in its own colour, the others
        // the plain card look.
        button->setStyleSheet(
            QStringLiteral("QPushButton#%1{background:%2;border:%3px solid %4;border-radius:12px;"
                           "text-align:left;padding:8px 12px}")
                .arg(name,
                     on ? colourSheet(CV::withAlpha(tile.colour, 0.08))
                        : CV::cardColour(parent).name())
                .arg(on ? 1.5 : 1)
                .arg(on ? tile.colour.name() : CV::border(parent).name()));
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(10, 8, 10, 8);
        inside->addWidget(iconLabel(QString::fromLatin1(tile.icon), tile.colour, button, 16));
        auto *words = new QVBoxLayout;
        words->setSpacing(0);
        QLabel *count = maintenanceServiceLabel(
            first ? QStringLiteral("–") : QString::number(tile.count), button, false, 20, true);
        count->setObjectName(name + QStringLiteral("-count"));
        // The labels lie on top of the button, so they let mouse events through for a click on the
        // number or the words to reach it.
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(count);
        QLabel *label = maintenanceServiceLabel(tile.label, button, true, 12);
        label->setWordWrap(false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(label);
        inside->addLayout(words, 1);
        // The filter is copied into the handler because the tile refers into a local list that is
        // gone by the time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, filter = tile.filter] { setFilter(filter); });
        // Tiles fill the grid row by row: with 2 columns, the tile at index 3 lands in row 1,
        // column 1.
        layout->addWidget(button, i / columns, i % columns);
    }
    return grid;
}

QWidget *MaintenanceRuleNotificationsDialog::upcomingCards(QWidget *parent, int width)
{
    // A width of 900 gives 3 columns of (900 - 20) / 3 = 293 pixels, 600 gives 2 of 295, and
    // anything below 540 a single full-width column.
    const int columns = width >= 840 ? 3 : width >= 540 ? 2 : 1;
    const int cardWidth = columnWidth(width, columns);
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Keeps the cards together at the top left when the grid gets more room than they need.
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int i = 0; i < m_upcoming.size(); ++i) {
        QWidget *made = upcomingCard(m_upcoming.at(i), grid);
        made->setFixedWidth(cardWidth);
        layout->addWidget(made, i / columns, i % columns);
    }
    return grid;
}

QWidget *MaintenanceRuleNotificationsDialog::upcomingCard(const MaintenanceValue &point,
                                                          QWidget *parent)
{
    // The true marks the row as upcoming, so its key, due text and remaining colour all follow the
    // rules for upcoming services.
    const MaintenanceNotificationRow row {point, true};
    const MaintenanceTintedText remaining = maintenanceNotificationRemaining(row);
    QFrame *frame = card(row.key(), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    // The icon takes the colour of the remaining text, so it turns red together with the pill when
    // the service is overdue.
    top->addWidget(iconLabel(kindIcon(row.kind()), remaining.colour, frame, 16));
    const QString label = maintenanceNotificationTidy(text(point[u"interval_label"]));
    QLabel *title = maintenanceServiceLabel(
        label.isEmpty() ? QStringLiteral("Upcoming service") : label, frame, false, 14, true);
    title->setWordWrap(false);
    title->setObjectName(row.key() + QStringLiteral("-title"));
    top->addWidget(title, 1);
    column->addLayout(top);
    column->addWidget(
        maintenanceServiceLabel(QStringLiteral("Due at ") + row.notifyText(), frame, true));
    auto *bottom = new QHBoxLayout;
    // An empty text would leave a coloured pill with nothing in it. The stretch is added either
    // way and keeps the button at the right edge.
    if (!remaining.text.isEmpty())
        bottom->addWidget(maintenanceServicePill(remaining.text, remaining.colour, frame));
    bottom->addStretch();
    const QString intervalId = text(point[u"interval_id"]);
    // The button needs both the rule's permission for this point and a completeEarly set in the
    // request; without either, the card only informs.
    if (maintenanceOffersCompleteEarly(point, m_request.rule) && m_request.completeEarly) {
        auto *button = new QPushButton(QStringLiteral("Complete early"), frame);
        button->setObjectName(QStringLiteral("maintenance-notification-complete-") + intervalId);
        button->setIcon(maintenanceIcon(QStringLiteral("task_alt"), kNotificationGreen, 16));
        // The same placeholder stands twice in the sheet, and one argument fills both, so text and
        // border share the colour.
        button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;"
                                             "border-radius:8px;padding:3px 10px;"
                                             "background:transparent}")
                                  .arg(kNotificationGreen.name()));
        // The id is copied into the handler, which can run long after the reference to the point
        // has ended.
        connect(button, &QPushButton::clicked, this,
                [this, intervalId] { completeEarly(intervalId); });
        bottom->addWidget(button);
    }
    column->addLayout(bottom);
    return frame;
}
