/*
 * Builds two checkable chips for the history's actions, one of which carries a count in its text.
 * The count is optional rather than zero by default, so the text tells no active filter from a
 * filter that matches nothing.
 */
#include "app/history/controls/history_action_switches.h"

HistoryEventsToggle::HistoryEventsToggle(QWidget *parent)
    : HistoryChip(label(std::nullopt), QStringLiteral("filter_list"), {}, parent)
{
    setObjectName(QStringLiteral("history-events-toggle"));
    setCheckable(true);
}

QString HistoryEventsToggle::label(std::optional<int> matching)
{
    // Only an absent count gives the bare word; a count of 0 reads "Events (0)".
    if (!matching)
        return QStringLiteral("Events");
    return QStringLiteral("Events (") + QString::number(*matching) + QLatin1Char(')');
}

void HistoryEventsToggle::setMatching(std::optional<int> matching)
{
    setText(label(matching));
    updateGeometry();
}

HistoryAllIconsSwitch::HistoryAllIconsSwitch(QWidget *parent)
    : HistoryChip(QStringLiteral("All icons"), QStringLiteral("scatter_plot"), {}, parent)
{
    setObjectName(QStringLiteral("history-all-icons"));
    setCheckable(true);
}
