/*
 * Tests the fleet table through its own interface: which columns stay frozen at a given width, how
 * the header menu moves and resizes columns, and what a cell copies and shows. Most steps call the
 * table's methods or trigger menu actions instead of sending mouse events, so only the first test
 * shows the window. Changes are read back from the table and counted with signal spies. The order
 * of steps matters inside a test, since later checks build on the columns left by earlier ones.
 */
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_fleet_table_model.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tests/app/fleet_panel/sidebar_test_support.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>

namespace {

// Draws a green dot for assets whose effective status is normal and a blue one for the others. The
// table receives this function as its status marker.
QIcon statusDot(const LiveMapAsset &asset)
{
    QPixmap dot(12, 12);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(asset.effectiveStatus() == LiveMapStatus::normal ? QColor(0x22c55e)
                                                                      : QColor(0x3b82f6));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(dot);
}

// Finds an action by its exact text and returns null when the menu has none. The null is itself a
// tested result, for identity columns that cannot be moved.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

TEST(FleetTableTest, ShowsTwentyThousandAssetsWithFrozenIdentityColumns)
{
    QList<LiveMapAsset> assets = demoAssets(20000);
    // The assets are put in order before they are handed over, and setSort is given the same key
    // and direction so that the header agrees with the rows.
    sortFleetAssets(assets, u"name"_qs, true);
    MapFleetTable table;
    table.resize(1200, 640);
    table.setStatusMarker(&statusDot);
    table.setColumns(mapFleetDefaultColumns() + QStringList {u"gauge:Engine%20RPM"_qs});
    table.setSort(u"name"_qs, true);
    table.setAssets(assets);
    table.show();
    QApplication::processEvents();

    EXPECT_EQ(table.model()->rowCount(), 20000);
    // The gauge column was added after the default ones and sits at index 11. Its key is
    // percent-encoded, and the title shows the decoded name with a space.
    EXPECT_EQ(table.model()->headerData(11, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"CAN · Engine RPM");
    EXPECT_EQ(table.frozenColumns(), mapFleetIdentityColumns());
    saveScreenshot(&table, u"fleetpanel-table-20000"_qs);

    // Narrow: the identity columns leave 96 px to the rest, or give way.
    table.resize(330, 400);
    QApplication::processEvents();
    // Of 330 px, 96 are kept free, which leaves 234 for frozen columns: enough for reference, not
    // for name as well. At 200 px the remaining 104 do not hold even reference.
    EXPECT_EQ(table.frozenColumns(), QStringList {u"reference"_qs});
    table.resize(200, 400);
    QApplication::processEvents();
    EXPECT_TRUE(table.frozenColumns().isEmpty());
}

TEST(FleetTableTest, HeaderMenuReordersAndResizesAndReports)
{
    MapFleetTable table;
    table.resize(900, 400);
    table.setColumns({u"reference"_qs, u"name"_qs, u"status"_qs, u"speed"_qs, u"site"_qs});
    table.setAssets(demoAssets(30));
    QSignalSpy columns(&table, &MapFleetTable::columnsChanged);
    QSignalSpy widths(&table, &MapFleetTable::columnWidthsChanged);
    QSignalSpy sorts(&table, &MapFleetTable::sortRequested);

    // The menu is made without a parent, so the test owns it and the unique_ptr deletes it.
    std::unique_ptr<QMenu> identity(table.columnMenu(u"name"_qs, nullptr));
    EXPECT_EQ(actionNamed(identity.get(), u"Move column left"_qs), nullptr);
    std::unique_ptr<QMenu> first(table.columnMenu(u"status"_qs, nullptr));
    // Status is the first column after the identity columns, so it has nowhere to go on the left.
    // Moving it right swaps it with speed.
    EXPECT_FALSE(actionNamed(first.get(), u"Move column left"_qs)->isEnabled());
    actionNamed(first.get(), u"Move column right"_qs)->trigger();
    EXPECT_EQ(table.columns(),
              (QStringList {u"reference"_qs, u"name"_qs, u"speed"_qs, u"status"_qs, u"site"_qs}));
    ASSERT_EQ(columns.size(), 1);

    // "status" is 185 wide: two steps down reach its minimum of 130, no further.
    for (int step = 0; step < 3; ++step) {
        // The menu is built anew each round, so that its enabled state is the one for the current
        // width.
        std::unique_ptr<QMenu> menu(table.columnMenu(u"status"_qs, nullptr));
        QAction *narrower = actionNamed(menu.get(), u"Narrower column"_qs);
        EXPECT_EQ(narrower->isEnabled(), step < 3 && table.columnWidth(u"status"_qs) > 130);
        narrower->trigger();
    }
    EXPECT_EQ(table.columnWidth(u"status"_qs), 130);
    EXPECT_EQ(widths.size(), 3);
    table.resetWidth(u"status"_qs);
    EXPECT_EQ(table.columnWidth(u"status"_qs), 185);

    // Emitting the header's own signal stands for a click on a title. Section 2 is speed because
    // of the move above.
    table.view()->horizontalHeader()->sectionClicked(2);
    ASSERT_EQ(sorts.size(), 1);
    EXPECT_EQ(sorts.first().first().toString(), u"speed");

    // Dragging a column onto an identity column changes nothing.
    table.reorderColumn(u"site"_qs, u"reference"_qs, false);
    // The count is still 1, from the move made through the menu.
    EXPECT_EQ(columns.size(), 1);
}

TEST(FleetTableTest, CellsCopyTheirTextAndShowPlatformTextPlainly)
{
    MapFleetTable table;
    table.setColumns({u"reference"_qs, u"name"_qs});
    table.setAssets({assetFrom(R"({"reference": "<b>R&1</b>", "name": "N"})", "5")});
    const QModelIndex cell = table.model()->index(0, 0);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), u"<b>R&1</b>");
    // Qt may render a tooltip as rich text, so the markup is escaped there. The display text and
    // the copied text stay as the platform sent them.
    EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().contains(u"&lt;b&gt;R&amp;1&lt;/b&gt;"));

    QSignalSpy menus(&table, &MapFleetTable::assetMenuRequested);
    std::unique_ptr<QMenu> menu(table.cellMenu(0, 0, QPoint(10, 20), nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), u"Copy Reference");
    EXPECT_EQ(menu->findChild<QLabel *>(u"fleet-cell-menu-subtitle"_qs)->text(), u"<b>R&1</b>");
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"<b>R&1</b>");
    // The second action opens no menu itself; it asks for the asset menu through the signal.
    menu->actions()[1]->trigger();
    ASSERT_EQ(menus.size(), 1);

    // Removing the assets empties the rows but keeps both columns in the header.
    table.setAssets({});
    EXPECT_EQ(table.model()->rowCount(), 0);
    EXPECT_EQ(table.view()->horizontalHeader()->count(), 2);
}
