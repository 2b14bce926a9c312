/*
 * Checks the pure functions behind the maintenance view: layout by width, key matching and client
 * search. They take plain values and return results, so the tests need no widgets or event loop.
 * Most cases sit right at a limit, with one value on each side of it.
 */
#include "app/maintenance/maintenance_client_picker.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/maintenance/maintenance_shortcuts.h"

#include <gtest/gtest.h>

// The widths come in pairs around 700, 1000 and 1400, and each limit belongs to the larger form.
// The desktop layout starts at 1000 while the rail stays until 1399, so the two results must be
// chosen separately.
TEST(MaintenanceLayout, widthThresholds)
{
    const struct
    {
        int width;
        bool desktop;
        MaintenanceNavigationForm navigation;
    } cases[] = {{699, false, MaintenanceNavigationForm::bottomBar},
                 {700, false, MaintenanceNavigationForm::rail},
                 {999, false, MaintenanceNavigationForm::rail},
                 {1000, true, MaintenanceNavigationForm::rail},
                 {1399, true, MaintenanceNavigationForm::rail},
                 {1400, true, MaintenanceNavigationForm::sidebar}};
    for (const auto &[width, desktop, navigation] : cases) {
        EXPECT_EQ(maintenanceLayout(width).desktop, desktop) << width;
        EXPECT_EQ(maintenanceLayout(width).navigation, navigation) << width;
    }
    EXPECT_TRUE(maintenanceHeaderLayout(900, 1.5).wide);
    EXPECT_FALSE(maintenanceHeaderLayout(900, 1.51).wide);
    EXPECT_TRUE(maintenanceHeaderLayout(599, 1.0).narrow);
    // Five service tiles and All: equal tiles while each is 104 wide.
    EXPECT_FALSE(maintenanceTileLayout(6 * 104 + 50, 6, 1).scrolls);
    // At 674 the six tiles just fit without scrolling but have no room for icons; at 673 they
    // scroll. Icons are there at 950, with 150 for each tile.
    EXPECT_FALSE(maintenanceTileLayout(6 * 104 + 50, 6, 1).icons);
    EXPECT_TRUE(maintenanceTileLayout(6 * 104 + 49, 6, 1).scrolls);
    EXPECT_TRUE(maintenanceTileLayout(6 * 150 + 50, 6, 1).icons);
    // Takes seconds and rounds down to whole units: 3599 seconds are 59 minutes, and one second
    // more makes an hour.
    EXPECT_EQ(maintenanceFreshness(59), QStringLiteral("Updated just now"));
    EXPECT_EQ(maintenanceFreshness(60), QStringLiteral("Updated 1 min ago"));
    EXPECT_EQ(maintenanceFreshness(3599), QStringLiteral("Updated 59 min ago"));
    EXPECT_EQ(maintenanceFreshness(3600), QStringLiteral("Updated 1 h ago"));
}

// An extra Shift or Ctrl turns a match into none, but the keypad flag is ignored. The question
// mark allows Shift, which many keyboards need to type it. Keys that matter inside a text field,
// such as Down and Space, are marked to be skipped while typing; Escape and the Ctrl keys are not.
TEST(MaintenanceShortcuts, keysMatchExactlyTheirModifiers)
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
        MaintenanceShortcut shortcut;
        bool skip;
    } cases[] = {
        {Qt::Key_N, Qt::ControlModifier, "", MaintenanceShortcut::create, false},
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "", MaintenanceShortcut::none, false},
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "", MaintenanceShortcut::none, false},
        {Qt::Key_F, Qt::ControlModifier | Qt::KeypadModifier, "", MaintenanceShortcut::search,
         false},
        {Qt::Key_Down, Qt::NoModifier, "", MaintenanceShortcut::next, true},
        {Qt::Key_Up, Qt::ShiftModifier, "", MaintenanceShortcut::none, false},
        {Qt::Key_Escape, Qt::NoModifier, "", MaintenanceShortcut::escape, false},
        {Qt::Key_Space, Qt::NoModifier, " ", MaintenanceShortcut::tick, true},
        {Qt::Key_Question, Qt::ShiftModifier, "?", MaintenanceShortcut::help, true},
        {Qt::Key_Question, Qt::ControlModifier, "?", MaintenanceShortcut::none, false},
    };
    for (const auto &c : cases) {
        const MaintenanceShortcutMatch match
            = maintenanceShortcutFor(c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(match.shortcut, c.shortcut) << c.key;
        EXPECT_EQ(match.skipWhileTyping, c.skip) << c.key;
    }
    // The help rows depend on the second argument: with false the row for creating is left out,
    // while ticking with Space stays for rules.
    const auto rows = maintenanceShortcutRows(MaintenanceSection::rules, false);
    EXPECT_TRUE(std::none_of(rows.cbegin(), rows.cend(),
                             [](const auto &row) { return row.first == u"Ctrl N"; }));
    EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(),
                            [](const auto &row) { return row.first == u"Space"; }));
}

// Words may come in any order and case, with extra blanks between them. The digits 105 match both
// an id and part of the name "Unit 1052", and the exact id gets no priority: the results keep the
// order of the list.
TEST(MaintenanceClientPicker, matchesEveryWordInBootstrapOrder)
{
    const QList<MaintenanceChoice> clients {{QStringLiteral("7"), QStringLiteral("Depot North")},
                                            {QStringLiteral("105"), QStringLiteral("Harbour")},
                                            {QStringLiteral("8"), QStringLiteral("Unit 1052")}};
    const auto ids = [&](const QString &query) {
        QStringList out;
        for (const MaintenanceChoice &client : maintenanceClientMatches(clients, query))
            out.append(client.id);
        return out;
    };
    EXPECT_EQ(ids(QStringLiteral("  north   DEPOT ")), QStringList {QStringLiteral("7")});
    EXPECT_EQ(ids(QStringLiteral("105")),
              (QStringList {QStringLiteral("105"), QStringLiteral("8")}));
    EXPECT_EQ(ids(QString()).size(), 3);
    EXPECT_TRUE(ids(QStringLiteral("nowhere")).isEmpty());
}
