/*
 * Exercises what the fleet table adds to plain cells: the copy button, the cell menu, column
 * dragging and the header's options menu. The tests act as a user would, sending mouse, key and
 * drag events to the viewports of a shown table, and read the outcome from the clipboard, the
 * active popup and the table's signals. Most share the ShownTable fixture and the popup helpers.
 * Popups and the clipboard belong to the whole application, so tests close popups and clear the
 * clipboard before relying on either.
 */
#include "app/fleet_panel/fleet_copy_cell.h"
#include "app/fleet_panel/map_fleet_column_drag.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_fleet_table_model.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// A shown table of three assets with the columns reference, name, status,
// site and speed; none of them frozen, so every cell is in the main view.
// The copy button and menu opener of the table's scrolling view.
FleetCopyCell *tableCopyCell(const MapFleetTable &table)
{
    // The search stops at direct children, so a copy cell nested deeper under the view is not
    // returned by mistake.
    return table.view()->findChild<FleetCopyCell *>(QString(), Qt::FindDirectChildrenOnly);
}

// The cell whose copy button shows; invalid when none does.
QModelIndex copyButtonCell(const FleetCopyCell &cell, QTableView *view)
{
    // The cell is found from the middle of the button. This takes the button's geometry as
    // viewport coordinates, which is what indexAt expects.
    const QToolButton *button = cell.button();
    return button->isVisible() ? view->indexAt(button->geometry().center()) : QModelIndex();
}

// The asset in row r has id r + 1, so row 2 is asset 3. That asset has no site. Columns count from
// 0 in the order given, which makes 2 the status and 3 the site.
struct ShownTable
{
    ShownTable()
    {
        table.resize(900, 300);
        table.setColumns({u"reference"_qs, u"name"_qs, u"status"_qs, u"site"_qs, u"speed"_qs});
        table.setAssets(
            {assetFrom(R"({"reference": "R1", "name": "Hino", "site_name": "North"})", "1"),
             assetFrom(R"({"reference": "R2", "name": "Isuzu", "site_name": "South"})", "2"),
             assetFrom(R"({"reference": "R3", "name": "Volvo"})", "3")});
        table.show();
        // Cell positions, hovering and popups need a window that is really on screen. A
        // constructor cannot use the ASSERT macros, because they return from the function, so a
        // failure here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    QTableView *view() const { return table.view(); }
    // The point is in viewport coordinates, ready for mouse events; map it to global before
    // comparing it with a menu's position.
    QPoint centreOf(int row, int column) const
    {
        return view()->visualRect(table.model()->index(row, column)).center();
    }
    FleetCopyCell *copyCell() const { return tableCopyCell(table); }

    MapFleetTable table;
};

QMenu *openPopupMenu()
{
    // The result is null when no popup is open, and also when the active popup is not a menu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void closePopups()
{
    // Closing one popup can uncover another beneath it, so this repeats until none is active. It
    // ends because a closed popup stops being the active one.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Drags `column` of the table with `token` over `header` to `position`,
// and drops it there when `drop` is set. Whether the header took it.
bool dragOver(MapFleetHeaderView *header, quint64 token, const QString &column,
              const QPoint &position, bool drop)
{
    // The drag events hold a pointer to this data without owning it, so it has to outlive them.
    // They are sent straight to the viewport, which runs the handlers at once without a real drag
    // loop.
    MapFleetColumnDrag data(token, column);
    QDragEnterEvent enter(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &enter);
    // A refused enter ends the drag, so no move or drop follows it.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    // Without a drop the drag ends with a leave, and the answer is whether the last move was
    // accepted.
    if (!drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(header->viewport(), &leave);
        return move.isAccepted();
    }
    QDropEvent dropped(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &dropped);
    return dropped.isAccepted();
}

} // namespace

TEST(FleetTableExtrasTest, CopyButtonFollowsTheHoveredCellAndCopiesItsText)
{
    ShownTable shown;
    // A focused cell also shows the button, so focus is taken away to start with none visible.
    shown.view()->clearFocus();
    EXPECT_FALSE(copyButtonCell(*shown.copyCell(), shown.view()).isValid());
    QTest::mouseMove(shown.view()->viewport(), shown.centreOf(1, 3));
    // Row 1, column 3 is the site of the second asset, which is why the button is named "Copy
    // Site" and later copies "South".
    ASSERT_EQ(copyButtonCell(*shown.copyCell(), shown.view()), shown.table.model()->index(1, 3));
    QToolButton *button = shown.copyCell()->button();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->accessibleName(), u"Copy Site");
    EXPECT_TRUE(button->toolTip().contains(u"Copy Site"));
    EXPECT_EQ(button->size(), QSize(FleetCopyCell::kButtonWidth, FleetCopyCell::kButtonHeight));
    const QRect cell = shown.view()->visualRect(shown.table.model()->index(1, 3));
    EXPECT_EQ(button->geometry().right(), cell.right());

    // With the clipboard emptied first, the text found afterwards can only come from the click.
    QApplication::clipboard()->clear();
    QSignalSpy opened(&shown.table, &MapFleetTable::assetOpened);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), u"South");
    EXPECT_TRUE(opened.isEmpty()) << "copying is not opening the asset";

    // Without the pointer, only the focused cell keeps a button.
    shown.view()->clearFocus();
    // The leave event is sent by hand, since moving the pointer away would depend on what else is
    // on the screen.
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(shown.view()->viewport(), &left);
    EXPECT_FALSE(button->isVisible());
    shown.view()->setFocus();
    shown.view()->setCurrentIndex(shown.table.model()->index(2, 1));
    // Focus may arrive a little later than the call, so the button is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }));
    EXPECT_EQ(copyButtonCell(*shown.copyCell(), shown.view()), shown.table.model()->index(2, 1));
    EXPECT_EQ(button->accessibleName(), u"Copy Name");
}

TEST(FleetTableExtrasTest, ShiftF10AndTheMenuKeyOpenTheFocusedCellsMenu)
{
    ShownTable shown;
    shown.view()->setFocus();
    shown.view()->setCurrentIndex(shown.table.model()->index(1, 1));
    // Both shortcuts must open the same menu on the same cell. The Shift+F10 round then chooses
    // the asset action, and the menu key round clicks the copy item.
    for (const auto &[key, modifiers] :
         {std::pair {Qt::Key_F10, Qt::ShiftModifier}, std::pair {Qt::Key_Menu, Qt::NoModifier}}) {
        QTest::keyClick(shown.view(), key, modifiers);
        QMenu *menu = openPopupMenu();
        ASSERT_NE(menu, nullptr) << "key " << key;
        EXPECT_EQ(menu->objectName(), u"fleet-cell-menu");
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), u"Copy Name");
        EXPECT_EQ(menu->findChild<QLabel *>(u"fleet-cell-menu-subtitle"_qs)->text(), u"Isuzu");
        EXPECT_EQ(menu->actions()[1]->text(), u"Asset actions");
        saveScreenshot(menu, u"fleetui-cell-menu"_qs);
        // The keyboard gives no pointer position, so the menu opens at the centre of the cell,
        // give or take 2 px.
        const QPoint centre = shown.view()->viewport()->mapToGlobal(shown.centreOf(1, 1));
        EXPECT_LE((menu->pos() - centre).manhattanLength(), 2);

        if (key == Qt::Key_Menu) {
            // A click on the copy item copies the cell and closes the menu.
            QApplication::clipboard()->clear();
            // The copy item is a widget inside the menu. It is reached through its subtitle label,
            // whose parent is the clickable row.
            QWidget *item
                = menu->findChild<QLabel *>(u"fleet-cell-menu-subtitle"_qs)->parentWidget();
            QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
            EXPECT_EQ(QApplication::clipboard()->text(), u"Isuzu");
            EXPECT_TRUE(QTest::qWaitFor([] { return openPopupMenu() == nullptr; }));
            continue;
        }
        QStringList assetMenus;
        // The slot writes to a list that lives for this round only, while the table lives on, so
        // the connection is cut before the round ends.
        const auto connection = QObject::connect(
            &shown.table, &MapFleetTable::assetMenuRequested,
            [&](const LiveMapAsset &asset, const QPoint &position) {
                assetMenus.append(asset.id() + u'@' + QString::number(position.x()) + u','
                                  + QString::number(position.y()));
            });
        menu->actions()[1]->trigger();
        QObject::disconnect(connection);
        // The request carries the asset's id and the exact global centre of the cell. Row 1 holds
        // asset 2, hence the "2@" in front.
        EXPECT_EQ(assetMenus,
                  QStringList {u"2@"_qs + QString::number(centre.x()) + u','
                               + QString::number(centre.y())});
        closePopups();
    }
    // The keyboard reaches the copy item too.
    QTest::keyClick(shown.view(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = openPopupMenu();
    ASSERT_NE(menu, nullptr);
    QApplication::clipboard()->clear();
    // A menu opened from the keyboard has no active item at first; the first Down lands on the
    // copy item and Return triggers it.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), menu->actions()[0]);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Isuzu");
    closePopups();
    // Plain F10 is not the menu.
    QTest::keyClick(shown.view(), Qt::Key_F10);
    EXPECT_EQ(openPopupMenu(), nullptr);
}

TEST(FleetTableExtrasTest, LongPressOpensTheCellMenuAtThePressAndOpensNoAsset)
{
    ShownTable shown;
    QSignalSpy opened(&shown.table, &MapFleetTable::assetOpened);
    // The press is off the cell's centre by 20 px to the left and 3 px down, so a menu placed at
    // the centre would fail the position check below.
    const QPoint press = shown.centreOf(0, 2) + QPoint(-20, 3);
    QTest::mousePress(shown.view()->viewport(), Qt::LeftButton, {}, press);
    // The button stays down while waiting, because the long press has to be recognised before the
    // release.
    EXPECT_TRUE(QTest::qWaitFor([] { return openPopupMenu() != nullptr; }, 5000));
    QMenu *menu = openPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions()[0]->text(), u"Copy Status");
    EXPECT_EQ(menu->pos(), shown.view()->viewport()->mapToGlobal(press));
    closePopups();
    // This release ends the long press. It comes after the menu has closed and must still not
    // count as a click on the row.
    QTest::mouseRelease(shown.view()->viewport(), Qt::LeftButton, {}, press);
    EXPECT_TRUE(opened.isEmpty());

    // A short click opens the asset and no menu.
    QTest::mouseClick(shown.view()->viewport(), Qt::LeftButton, {}, press);
    EXPECT_EQ(opened.size(), 1);
    // Waiting past the long press time shows that the release cancelled the pending menu.
    QTest::qWait(FleetCopyCell::kLongPressMs + 100);
    EXPECT_EQ(openPopupMenu(), nullptr);
}

TEST(FleetTableExtrasTest, ColumnDragsRules)
{
    MapFleetColumnDrag drag(7, u"speed"_qs);
    struct Case
    {
        quint64 token;
        const char *target;
        bool accepted;
    };
    // A column is accepted when the token matches and the target is another, movable column.
    // Refused are the column itself, the identity columns reference and name, a foreign token and
    // an empty target.
    const Case cases[] = {
        {7, "status", true}, {7, "gauge:Engine%20RPM", true},
        {7, "speed", false}, {7, "reference", false},
        {7, "name", false},  {8, "status", false},
        {7, "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(acceptsMapFleetColumnDrag(drag, c.token, QString::fromLatin1(c.target)),
                  c.accepted)
            << c.token << " " << c.target;
    // The column goes after the target only past its middle: on a width of 100, exactly 50 still
    // means before and 50.5 means after.
    EXPECT_FALSE(mapFleetColumnDropsAfter(50, 100));
    EXPECT_TRUE(mapFleetColumnDropsAfter(50.5, 100));

    const QPixmap card = mapFleetColumnDragCard(u"Status"_qs, QFont(), QPalette(), 1);
    // The card draws its title in demi-bold, so the expected width is measured with that weight.
    // The plain font could give another number.
    const int text = QFontMetrics([] {
                         QFont bold;
                         bold.setWeight(QFont::DemiBold);
                         return bold;
                     }())
                         .horizontalAdvance(u"Status"_qs);
    EXPECT_EQ(card.width(), text + 24 + 2 * kMapFleetDragCardShadow);
    QLabel shown;
    shown.setPixmap(mapFleetColumnDragCard(u"Fuel level"_qs, shown.font(), shown.palette(), 1));
    shown.setStyleSheet(u"background: #d8dde2; padding: 12px;"_qs);
    shown.show();
    saveScreenshot(&shown, u"fleetui-column-drag-card"_qs);
}

TEST(FleetTableExtrasTest, HeaderTakesThisTablesColumnDropsOnMovableCells)
{
    ShownTable shown;
    MapFleetHeaderView *header = shown.table.header();
    QSignalSpy changed(&shown.table, &MapFleetTable::columnsChanged);
    EXPECT_TRUE(header->handleRect(0).isEmpty()) << "identity columns do not move";
    EXPECT_EQ(header->handleRect(2).width(), MapFleetHeaderView::kHandleWidth);

    // Gives a point at a fraction of a section's width, halfway down the header. The section's
    // position is read on each call, so it stays right after columns have moved.
    const auto at = [&](int section, double fraction) {
        return QPoint(header->sectionViewportPosition(section)
                          + int(header->sectionSize(section) * fraction),
                      header->height() / 2);
    };
    EXPECT_FALSE(dragOver(header, header->token() + 1, u"speed"_qs, at(2, 0.2), true))
        << "a drag from another table";
    EXPECT_FALSE(dragOver(header, header->token(), u"speed"_qs, at(0, 0.8), true));
    EXPECT_TRUE(changed.isEmpty());
    // The column may be dropped here, but the drag leaves instead, so the order stays as it was.
    EXPECT_TRUE(dragOver(header, header->token(), u"speed"_qs, at(2, 0.3), false));
    EXPECT_FALSE(header->dropTarget()) << "the tint goes when the drag leaves";

    // At 0.3 the pointer is in the left half of status, so speed lands before it.
    ASSERT_TRUE(dragOver(header, header->token(), u"speed"_qs, at(2, 0.3), true));
    EXPECT_EQ(shown.table.columns(),
              (QStringList {u"reference"_qs, u"name"_qs, u"speed"_qs, u"status"_qs, u"site"_qs}));
    // Section 4 is now site, and 0.7 is in its right half, so speed goes after it and the first
    // order is back.
    ASSERT_TRUE(dragOver(header, header->token(), u"speed"_qs, at(4, 0.7), true));
    EXPECT_EQ(shown.table.columns(),
              (QStringList {u"reference"_qs, u"name"_qs, u"status"_qs, u"site"_qs, u"speed"_qs}));
    // Just the two completed drops are reported; the refused drags and the one that left add
    // nothing.
    EXPECT_EQ(changed.size(), 2);
}

TEST(FleetTableExtrasTest, TwentyThousandDemoAssetsAndTheCopyButton)
{
    DemoFleet fleet;
    fleet.setPushInterval(std::chrono::milliseconds(0));
    fleet.regenerate(20000);
    QList<LiveMapAsset> assets;
    for (const QString &id : fleet.assetIds())
        assets.append(LiveMapAsset::fromJson(id, fleet.asset(id)));
    ASSERT_EQ(assets.size(), 20000);

    MapFleetTable table;
    table.resize(1160, 700);
    table.setAssets(assets);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    // Row 3 is near the top, so it can be hovered without scrolling, while the model behind it
    // holds the full 20000 rows.
    const QModelIndex cell = table.model()->index(3, 3);
    QTest::mouseMove(table.view()->viewport(), table.view()->visualRect(cell).center());
    EXPECT_EQ(copyButtonCell(*tableCopyCell(table), table.view()), cell);
    EXPECT_TRUE(tableCopyCell(table)->button()->isVisible());
    EXPECT_EQ(table.model()->rowCount(), 20000);
    saveScreenshot(&table, u"fleetui-table-20000-copy"_qs);
}

TEST(FleetTableExtrasTest, HeaderOptionsOpenTheColumnMenuAndASecondaryClickTheAssetMenu)
{
    ShownTable shown;
    MapFleetHeaderView *header = shown.table.header();
    QSignalSpy sorts(&shown.table, &MapFleetTable::sortRequested);
    const QRect options = header->optionsRect(2);
    ASSERT_EQ(options.width(), MapFleetHeaderView::kOptionsWidth);
    // The options button ends where the resize strip begins. QRect::right() is the last pixel
    // inside the rectangle, so 1 is added to reach the edge.
    EXPECT_EQ(options.right() + 1 + MapFleetHeaderView::kResizeWidth,
              header->sectionViewportPosition(2) + header->sectionSize(2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, options.center());
    QMenu *menu = openPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), u"fleet-column-options-menu");
    // Separators are written as "-" so that their places in the menu are checked along with the
    // titles.
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->isSeparator() ? u"-"_qs : action->text());
    EXPECT_EQ(items,
              (QStringList {u"Move column left"_qs, u"Move column right"_qs, u"-"_qs,
                            u"Narrower column"_qs, u"Wider column"_qs, u"Reset column width"_qs}));
    closePopups();
    EXPECT_TRUE(sorts.isEmpty()) << "the options button is no click on the title";

    QStringList assetMenus;
    QObject::connect(
        &shown.table, &MapFleetTable::assetMenuRequested,
        [&](const LiveMapAsset &asset, const QPoint &) { assetMenus.append(asset.id()); });
    const QPoint cell = shown.centreOf(2, 3);
    // The event is sent directly because platforms differ in whether the press or the release of
    // the secondary button asks for a menu.
    QContextMenuEvent secondary(QContextMenuEvent::Mouse, cell,
                                shown.view()->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(shown.view()->viewport(), &secondary);
    EXPECT_EQ(assetMenus, QStringList {u"3"_qs});
    EXPECT_EQ(openPopupMenu(), nullptr) << "no cell menu on a secondary click";
}
