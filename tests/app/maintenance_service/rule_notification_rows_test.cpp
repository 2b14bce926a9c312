/*
 * Checks the functions that turn one maintenance notification, held as a loosely typed map, into
 * the texts, colours, counts and menu entries of a notifications page. Input maps are built with
 * serviceMap, some are wrapped in a row together with a flag that marks them as upcoming, and the
 * resulting text is compared in full wherever it does not depend on the day of the run. The cases
 * lean on boundaries and on members that are absent or of the wrong type, since those decide which
 * fallback is used. The tests share no state and can run in any order.
 */
#include "app/maintenance/service/maintenance_rule_notification_rows.h"
#include "tests/app/maintenance_service/service_fixtures.h"

#include <gtest/gtest.h>

namespace {

// One line of the table for RemainingTest. The field text is the server's own wording, which
// matters when remaining is not a number; expected and colour are what the row must show.
struct RemainingCase
{
    MaintenanceValue remaining;
    QString kind;
    bool upcoming;
    QString text;
    QString expected;
    QColor colour;
};

class RemainingTest : public ::testing::TestWithParam<RemainingCase>
{
};

// Runs once per RemainingCase. The row is given remaining, kind and text and nothing else, so the
// result cannot come from another member such as a due date.
TEST_P(RemainingTest, ReadsTheNumberOrFallsBackToTheServerText)
{
    const RemainingCase &given = GetParam();
    // The second initialiser is the upcoming flag. It sits outside the map because history rows
    // and upcoming rows can carry the same members and still need different colours.
    const MaintenanceNotificationRow row {
        serviceMap({{QStringLiteral("remaining"), given.remaining},
                    {QStringLiteral("kind"), given.kind},
                    {QStringLiteral("text"), given.text}}),
        given.upcoming};
    const MaintenanceTintedText shown = maintenanceNotificationRemaining(row);
    EXPECT_EQ(shown.text, given.expected);
    EXPECT_EQ(shown.colour, given.colour);
}

// The sign picks the wording and, with the upcoming flag, the colour. A value of -1 gives "Overdue
// by 1 day" in red with a singular unit, and 0 gives "Due now" in orange even on an upcoming row.
// A positive 150 is green in history but indigo when upcoming, with the same text. Red also wins
// over the flag, as -20.5 shows. An upcoming row with neither number nor text keeps indigo and
// shows an empty text.
INSTANTIATE_TEST_SUITE_P(
    Rows, RemainingTest,
    ::testing::Values(
        RemainingCase {-1,
                       QStringLiteral("time"),
                       false,
                       {},
                       QStringLiteral("Overdue by 1 day"),
                       kNotificationRed},
        RemainingCase {2,
                       QStringLiteral("time"),
                       false,
                       {},
                       QStringLiteral("Due in 2 days"),
                       kNotificationGreen},
        RemainingCase {
            0, QStringLiteral("hours"), true, {}, QStringLiteral("Due now"), kNotificationOrange},
        RemainingCase {150,
                       QStringLiteral("km"),
                       false,
                       {},
                       QStringLiteral("150 km remaining"),
                       kNotificationGreen},
        RemainingCase {150,
                       QStringLiteral("km"),
                       true,
                       {},
                       QStringLiteral("150 km remaining"),
                       kNotificationIndigo},
        RemainingCase {-20.5,
                       QStringLiteral("hours"),
                       true,
                       {},
                       QStringLiteral("Overdue by 20.5 h"),
                       kNotificationRed},
        // Not a number: the server's words, tidied, coloured by what they say.
        RemainingCase {QStringLiteral("-3"), QStringLiteral("hours"), false,
                       QStringLiteral("Overdue by 20.0 hrs"), QStringLiteral("Overdue by 20 h"),
                       kNotificationRed},
        RemainingCase {{},
                       QStringLiteral("time"),
                       false,
                       QStringLiteral("Due today"),
                       QStringLiteral("Due today"),
                       kNotificationOrange},
        RemainingCase {{},
                       QStringLiteral("km"),
                       true,
                       QStringLiteral("In 300 kms"),
                       QStringLiteral("In 300 km"),
                       kNotificationIndigo},
        RemainingCase {{}, QStringLiteral("km"), true, {}, {}, kNotificationIndigo}));

// A fraction goes only if it is zero to its end: "250.0" becomes "250", while "2.05" stays because
// a digit follows the zero. "1.0.0" loses one ".0" and becomes "1.0", so the tidying is not
// repeated on its own result. Units are shortened in the same pass, with "hrs" to "h", "kms" to
// "km" and "day(s)" to "days".
TEST(RuleNotificationTexts, TidyDropsWholeFractionsAndShortensUnits)
{
    const QList<QPair<QString, QString>> cases {
        {QStringLiteral("Every 250.0 hrs"), QStringLiteral("Every 250 h")},
        {QStringLiteral("Every 2.05 hrs"), QStringLiteral("Every 2.05 h")},
        {QStringLiteral("10.0 kms and 3 day(s)"), QStringLiteral("10 km and 3 days")},
        {QStringLiteral("1.0.0"), QStringLiteral("1.0")},
    };
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(maintenanceNotificationTidy(given), expected) << given.toStdString();
}

// Ages are cut down, not rounded: 23 h 59 min 59 s is still "23h ago". The larger steps fit months
// of 30 days and years of 365, as 45 / 30 gives 1 month, 364 / 30 gives 12 months and 400 / 365
// gives 1 year. That is why "12mo ago" can appear just before the first year.
TEST(RuleNotificationTexts, AgeTruncatesToWholeUnitsFromAFixedClock)
{
    // Passing the clock in as an argument keeps the boundary cases exact; with the real clock, 59
    // and 60 seconds could swap sides during a slow run.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    const QList<QPair<qint64, QString>> cases {
        {-600, QStringLiteral("just now")},
        {59, QStringLiteral("just now")},
        {60, QStringLiteral("1m ago")},
        {61 * 60, QStringLiteral("1h ago")},
        {23 * 3600 + 3599, QStringLiteral("23h ago")},
        {29 * 86400, QStringLiteral("29d ago")},
        {45 * 86400, QStringLiteral("1mo ago")},
        {364 * 86400, QStringLiteral("12mo ago")},
        {400 * 86400, QStringLiteral("1y ago")},
    };
    // The offset is subtracted, so the case of -600 is a moment ten minutes after now. A server
    // clock that runs ahead must read "just now" and not a negative age.
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(maintenanceNotificationAgo(now.addSecs(-seconds), now), expected) << seconds;
}

// Builds a history entry with just the three members that counting and filtering are tested on.
// The cleared member is a MaintenanceValue and not a bool, so that a case can pass text in its
// place.
MaintenanceValue notification(const QString &id, MaintenanceValue cleared, const QString &assignee)
{
    return serviceMap({{QStringLiteral("id"), id},
                       {QStringLiteral("cleared"), cleared},
                       {QStringLiteral("assigned_to_name"), assignee}});
}

// Five history entries cover completed and outstanding, with and without an assignee, plus one
// whose cleared member has the wrong type. Counts and filters must agree on that last one, or a
// tile would show a number that its list does not match.
TEST(RuleNotificationTexts, TilesCountAndFiltersChooseRows)
{
    using Filter = MaintenanceNotificationFilter;
    const QList<MaintenanceValue> history {
        notification(QStringLiteral("1"), true, QStringLiteral("Sam")),
        notification(QStringLiteral("2"), true, {}),
        notification(QStringLiteral("3"), false, QStringLiteral("Priya")),
        notification(QStringLiteral("4"), false, {}),
        // Text, not the JSON true: outstanding.
        notification(QStringLiteral("5"), QStringLiteral("true"), {}),
    };
    // Empty maps are enough here, because upcoming entries are counted without looking at their
    // members.
    const QList<MaintenanceValue> upcoming {serviceMap({}), serviceMap({})};
    const MaintenanceNotificationCounts counts = maintenanceNotificationCounts(history, upcoming);
    EXPECT_EQ(counts.total, 5);
    EXPECT_EQ(counts.completed, 2);
    EXPECT_EQ(counts.outstanding, 3);
    EXPECT_EQ(counts.upcoming, 2);

    // Joins the ids of the shown rows with commas, so a comparison checks the order of the rows as
    // well as which ones were kept. An empty string means that no row passed the filter.
    const auto ids = [&](Filter filter) {
        QStringList shown;
        for (const MaintenanceValue &row : maintenanceShownHistory(history, filter))
            shown.append(row[u"id"].toText());
        return shown.join(u',');
    };
    EXPECT_EQ(ids(Filter::all), u"1,2,3,4,5");
    EXPECT_EQ(ids(Filter::completed), u"1,2");
    EXPECT_EQ(ids(Filter::incomplete), u"3,4,5");
    // The upcoming filter empties the history list, since those entries live in a separate list
    // that maintenanceShowsComingUp switches on.
    EXPECT_EQ(ids(Filter::upcoming), u"");
    // Unassigned means outstanding without an assignee: entry 2 has no assignee either but is
    // completed, so it is left out. The assigned filter has no such condition and keeps the
    // completed entry 1.
    EXPECT_EQ(ids(Filter::unassigned), u"4,5");
    EXPECT_EQ(ids(Filter::assigned), u"1,3");
    EXPECT_TRUE(maintenanceShowsComingUp(Filter::upcoming));
    EXPECT_FALSE(maintenanceShowsComingUp(Filter::completed));
    // The counts have no number for assigned, so that filter highlights the total; a filter with
    // its own count highlights itself.
    EXPECT_EQ(maintenanceHighlightedTile(Filter::assigned), Filter::all);
    EXPECT_EQ(maintenanceHighlightedTile(Filter::incomplete), Filter::incomplete);

    // Empty lists must give zeros. One sum stands in for four checks, which holds as long as no
    // count is negative.
    const MaintenanceNotificationCounts none = maintenanceNotificationCounts({}, {});
    EXPECT_EQ(none.total + none.outstanding + none.completed + none.upcoming, 0);
}

// Covers the three lines of a row (status, detail and time) for a completed reading, an open
// calendar entry and an upcoming entry.
TEST(RuleNotificationTexts, HistoryRowLines)
{
    // The real clock is used here, with created_at set 45 days before it and written in UTC as the
    // ISO text to be parsed.
    const QDateTime now = QDateTime::currentDateTime();
    const MaintenanceNotificationRow completed {
        serviceMap(
            {{QStringLiteral("id"), QStringLiteral("9")},
             {QStringLiteral("kind"), QStringLiteral("hours")},
             {QStringLiteral("cleared"), true},
             {QStringLiteral("cleared_reading"), 1250},
             {QStringLiteral("due"), 1200},
             {QStringLiteral("current_reading"), 1190},
             {QStringLiteral("created_at"), now.addDays(-45).toUTC().toString(Qt::ISODate)}}),
        false};
    // The reading at completion, 1250, is shown with a thousands separator and the unit that
    // belongs to the kind "hours".
    EXPECT_EQ(maintenanceNotificationStatus(completed).text, u"Completed at 1,250 h");
    // The detail line takes due for the notified part and current_reading for the meter part, so
    // the completion reading of 1250 must not turn up here.
    EXPECT_EQ(maintenanceNotificationDetail(completed), u"Notified at 1,200 h  ·  Meter 1,190 h");
    // Without "cleared_at" a completed row shows when it was raised.
    const QString time = maintenanceNotificationTime(completed, now);
    // The date between the two checked ends changes with the day of the run, so just the prefix
    // and the age are compared. 45 days reads as one month.
    EXPECT_TRUE(time.startsWith(u"Raised ")) << time.toStdString();
    EXPECT_TRUE(time.endsWith(u"  ·  1mo ago")) << time.toStdString();

    const MaintenanceNotificationRow calendar {
        serviceMap({{QStringLiteral("kind"), QStringLiteral("time")},
                    {QStringLiteral("cleared"), false},
                    {QStringLiteral("due"), QStringLiteral("2026-01-05")},
                    {QStringLiteral("assigned_to_name"), QStringLiteral("Sam Ortega")}}),
        false};
    EXPECT_EQ(maintenanceNotificationStatus(calendar).text, u"Assigned to Sam Ortega");
    // For the kind "time" the due member is an ISO date, shown as a day, and there is no meter
    // part because the map has no reading.
    EXPECT_EQ(maintenanceNotificationDetail(calendar), u"Notified at 5 Jan 2026");
    // Without created_at the line ends in a dash and has no age after it.
    EXPECT_EQ(maintenanceNotificationTime(calendar, now), u"Raised \u2014");

    const MaintenanceNotificationRow point {
        serviceMap({{QStringLiteral("interval_id"), QStringLiteral("77")},
                    {QStringLiteral("kind"), QStringLiteral("km")},
                    {QStringLiteral("cleared"), true},
                    {QStringLiteral("next_due_value"), 15000}}),
        true};
    // An upcoming entry has no id of its own in this map, so its key is built from interval_id.
    EXPECT_EQ(point.key(), u"maintenance-notification-upcoming-77");
    // The upcoming flag outranks the data: the map says cleared is true, yet an entry that has not
    // come due cannot count as completed.
    EXPECT_FALSE(point.cleared());
    EXPECT_EQ(point.notifyText(), u"15,000 km");
}

// The menu depends on the row's members, on its list of actions and on two flags from the caller:
// whether technicians exist and whether booking is possible.
TEST(RuleNotificationTexts, MenuOffersWhatTheRowAllows)
{
    // Writes each entry as value=label and joins them with semicolons, so one comparison pins the
    // values, the labels and their order.
    const auto values = [](const MaintenanceValue &row, bool technicians, bool canBook) {
        QStringList shown;
        for (const MaintenanceNotificationEntry &entry :
             maintenanceNotificationMenu(row, technicians, canBook))
            shown.append(entry.value + u'=' + entry.label);
        return shown.join(u';');
    };
    // Builds the actions member as a list value from plain names, in the order given.
    const auto actions = [](std::initializer_list<const char *> names) {
        MaintenanceValue::List list;
        for (const char *name : names)
            list.emplace_back(QString::fromLatin1(name));
        return MaintenanceValue::list(list);
    };
    // No "actions": at most the work order and booking, no notes.
    EXPECT_EQ(values(serviceMap({{QStringLiteral("work_order_id"), QStringLiteral("17")},
                                 {QStringLiteral("book_service"), true}}),
                     true, true),
              u"order=View work order;book=Book service");
    // Booking needs the contacts resource and an open notification.
    EXPECT_EQ(values(serviceMap({{QStringLiteral("book_service"), true},
                                 {QStringLiteral("cleared"), true}}),
                     true, true),
              u"");
    EXPECT_EQ(values(serviceMap({{QStringLiteral("book_service"), true}}), true, false), u"");
    // A work order turns "Mark complete" into "Complete in work order", and an existing assignee
    // turns the assign entry into "Change technician". Notes appear although they are not among
    // the actions.
    EXPECT_EQ(values(serviceMap({{QStringLiteral("work_order_id"), QStringLiteral("17")},
                                 {QStringLiteral("assigned_to_name"), QStringLiteral("Sam")},
                                 {QStringLiteral("actions"), actions({"clear", "delete"})}}),
                     true, false),
              u"order=View work order;clear=Complete in work order;assign=Change "
              u"technician;notes=Edit notes;delete=Delete");
    EXPECT_EQ(values(serviceMap({{QStringLiteral("actions"), actions({"clear"})}}), true, false),
              u"clear=Mark complete;notes=Edit notes");
    // The menu has its own order: restore comes before unclear although the actions name them the
    // other way round.
    EXPECT_EQ(values(serviceMap({{QStringLiteral("cleared"), true},
                                 {QStringLiteral("actions"), actions({"unclear", "restore"})}}),
                     true, false),
              u"restore=Restore recorded service;unclear=Mark incomplete;notes=Edit notes");
    // Assigning needs a work order, a technician and some action.
    const MaintenanceValue withOrder
        = serviceMap({{QStringLiteral("work_order_id"), QStringLiteral("17")},
                      {QStringLiteral("actions"), actions({"clear"})}});
    EXPECT_TRUE(maintenanceNotificationCanAssign(withOrder, true));
    EXPECT_FALSE(maintenanceNotificationCanAssign(withOrder, false));
    EXPECT_FALSE(maintenanceNotificationCanAssign(
        serviceMap({{QStringLiteral("work_order_id"), QStringLiteral("17")}}), true));
}

// Covers two decisions: whether an upcoming interval may be completed early, and which work order
// a server reply asks to open.
TEST(RuleNotificationTexts, CompleteEarlyAndOpenedOrders)
{
    MaintenanceRecord rule = serviceRecord(QStringLiteral("4001"), serviceMap({}));
    rule.actions = {QStringLiteral("complete_early")};
    // An upcoming interval reduced to its id and kind, the kind being what the checks vary.
    const auto point = [](const char *kind) {
        return serviceMap({{QStringLiteral("interval_id"), QStringLiteral("9")},
                           {QStringLiteral("kind"), QString::fromLatin1(kind)}});
    };
    EXPECT_TRUE(maintenanceOffersCompleteEarly(point("hours"), rule));
    EXPECT_TRUE(maintenanceOffersCompleteEarly(point("km"), rule));
    // Meter intervals in hours or km get the offer; a calendar interval does not, even though the
    // rule lists the action.
    EXPECT_FALSE(maintenanceOffersCompleteEarly(point("time"), rule));
    // Taking away the right to edit must withdraw the offer while complete_early is still among
    // the rule's actions.
    rule.canEdit = false;
    EXPECT_FALSE(maintenanceOffersCompleteEarly(point("hours"), rule));

    // Wraps an id in the shape of a reply that names a section and a record to open. The section
    // defaults to orders, the one that yields a result.
    const auto open = [](MaintenanceValue id, const char *section = "orders") {
        return serviceMap({{QStringLiteral("open"),
                            serviceMap({{QStringLiteral("section"), QString::fromLatin1(section)},
                                        {QStringLiteral("id"), id}})}});
    };
    EXPECT_EQ(maintenanceOrderToOpen(open(QStringLiteral("17"))), QStringLiteral("17"));
    // A numeric id must come out as the same text as a string id, so callers handle one type.
    EXPECT_EQ(maintenanceOrderToOpen(open(17)), QStringLiteral("17"));
    EXPECT_FALSE(maintenanceOrderToOpen(open(QString())));
    // An id with path characters gives no result, just as an empty id or another section does.
    EXPECT_FALSE(maintenanceOrderToOpen(open(QStringLiteral("../17"))));
    EXPECT_FALSE(maintenanceOrderToOpen(open(QStringLiteral("17"), "rules")));
}

} // namespace
