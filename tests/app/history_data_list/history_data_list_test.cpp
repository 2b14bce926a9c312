/*
 * Drives the data list widget through its search field, header clicks, column moves and saved
 * layouts, and reads the outcome from the status label, the table model and the preferences. Shown
 * opens lists that share one temporary directory and one account, so a layout saved by one list
 * can be loaded by the next. Rows and preferences arrive asynchronously: after each change that
 * affects the rows a test waits with listed() before it reads them, and it waits separately for a
 * stored layout.
 */
#include "app/history/data_list/history_data_list.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;
using std::chrono::minutes;

namespace {

// Record i is i minutes after 10:00 with id 1000 + i, speed (i * 37) % 90 and rpm 800 + i. Odd
// records are in Queen Street and even ones in Ann Street, so expected counts and orders can be
// worked out from i.
AssetHistory records(int count)
{
    std::vector<RecordShape> shapes;
    for (int i = 0; i < count; ++i) {
        shapes.push_back({localTime(10, 0) + minutes(i), -27.47 + i * 0.001, 153.02,
                          QJsonObject {{u"id"_s, 1000 + i},
                                       {u"speed"_s, (i * 37) % 90},
                                       {u"address"_s, i % 2 ? u"Queen Street"_s : u"Ann Street"_s},
                                       {u"can"_s, QJsonObject {{u"rpm"_s, 800 + i}}}}});
    }
    return history(shapes);
}

// Declared ahead because Shown::open waits with it.
bool listed(HistoryDataList &list);

// The lists it opens call back into this object, so it has to be declared before them and outlive
// them.
struct Shown
{
    // Handed to every list opened here, which is what lets a second list find the layout of the
    // first.
    QTemporaryDir dir;
    // Read each time a list asks for it, so a test can switch accounts while a list is open.
    std::optional<QString> account = u"https://demo.corvessen.test|15"_s;
    // Collects what the list reports as selected, one entry per call.
    std::vector<const AssetHistoryRecord *> selected;

    std::unique_ptr<HistoryDataList> open(const AssetHistory &loaded,
                                          CVTheme theme = CVTheme::light)
    {
        auto list = std::make_unique<HistoryDataList>(HistoryDataList::Inputs {
            .selectRecord
            = [this](const AssetHistoryRecord *record) { selected.push_back(record); },
            .accountNamespace = [this]() -> QCoro::Task<std::optional<QString>> {
                std::optional<QString> now = account;
                co_return now;
            },
            .supportDirectory = [path = dir.path()]() -> QCoro::Task<QString> { co_return path; }});
        CVThemeScope::attach(list.get(), CVThemeScopeData {.theme = theme});
        list->resize(1000, 500);
        list->show(loaded, nullptr);
        // Qualified because the list has a show of its own, which takes records.
        list->QWidget::show();
        // An ASSERT would not compile here, since it returns without a value and this function
        // returns the list.
        EXPECT_TRUE(listed(*list));
        return list;
    }
};

// Waits for the rows of what the list was last asked, made off the UI thread.
bool listed(HistoryDataList &list)
{
    return awaitCondition([&] { return list.model().rowsCurrent(); });
}

// Reads the titles in model order, including the arrow that marks the sorted column.
QStringList headers(HistoryDataList &list)
{
    const QAbstractItemModel *model = list.findChild<QTableView *>()->model();
    QStringList out;
    for (int i = 0; i < model->columnCount(); ++i)
        out << model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

QString cell(HistoryDataList &list, int row, int column)
{
    const QAbstractItemModel *model = list.findChild<QTableView *>()->model();
    return model->data(model->index(row, column)).toString();
}

} // namespace

TEST(HistoryDataList, SearchesSortsAndSelects)
{
    Shown shown;
    const AssetHistory loaded = records(500);
    auto list = shown.open(loaded);
    auto *status = list->findChild<QLabel *>(u"history-data-status"_s);
    EXPECT_EQ(status->text(), u"500 of 500 records. Select a row to show it on the map."_s);
    // The chooser offers every key path of the properties, nested ones too.
    ASSERT_TRUE(awaitCondition(
        [&] { return list->model().available().size() > HistoryDataColumn::builtIn().size(); }));
    QStringList titles;
    for (const HistoryDataColumn &column : list->model().available())
        titles << column.title();
    EXPECT_TRUE(titles.contains(u"Raw: [\"can\"][\"rpm\"]"_s)) << titles.join(u", ").toStdString();
    EXPECT_TRUE(titles.contains(u"Raw: [\"can\"]"_s));
    auto *search = list->findChild<QLineEdit *>(u"history-data-search"_s);
    // A search of nothing but spaces counts as no search, so all records remain.
    search->setText(u"   "_s);
    ASSERT_TRUE(listed(*list));
    EXPECT_TRUE(status->text().startsWith(u"500 of 500"_s));
    // Ids 1100, 1101, ..., and 1010 and 1110 hold "110"; raw fields count.
    search->setText(u" \"rpm\": 1299 "_s);
    ASSERT_TRUE(listed(*list));
    // The spaces around the query are trimmed. 800 + i is 1299 only for i = 499, which leaves one
    // record.
    EXPECT_TRUE(status->text().startsWith(u"1 of 500"_s));
    search->setText(u"nowhere at all"_s);
    ASSERT_TRUE(listed(*list));
    EXPECT_FALSE(list->findChild<QTableView *>()->isVisible());
    // A burst of keystrokes lists what the last one asked.
    for (const QString &typed : {u"Q"_s, u"QU"_s, u"QUE"_s, u"QUEE"_s, u"QUEEN"_s})
        search->setText(typed);
    ASSERT_TRUE(listed(*list));
    // "QUEEN" matches "Queen Street" whatever the case, and half of the 500 records, the odd ones,
    // have that address.
    EXPECT_TRUE(status->text().startsWith(u"250 of 500"_s));

    QHeaderView *header = list->findChild<QTableView *>()->horizontalHeader();
    EXPECT_EQ(headers(*list).front(), u"Time (GPS/display) ↑"_s);
    // Clicking the column that is already sorted turns the order round. The search is still
    // active, but record 499 is odd and therefore listed, so it becomes the first row.
    Q_EMIT header->sectionClicked(0);
    ASSERT_TRUE(listed(*list));
    EXPECT_EQ(headers(*list).front(), u"Time (GPS/display) ↓"_s);
    EXPECT_EQ(cell(*list, 0, 0), historyDataLocalTime(loaded.records()[499].time()));
    // Clicking another column starts ascending again instead of keeping the descending order.
    Q_EMIT header->sectionClicked(1);
    ASSERT_TRUE(listed(*list));
    EXPECT_EQ(headers(*list)[1], u"Speed ↑"_s);
    // Speed 0 needs an i divisible by 90, which is even and so filtered out. The lowest speed left
    // is 1, from i = 73: 73 * 37 = 2701 = 30 * 90 + 1.
    EXPECT_EQ(cell(*list, 0, 1), u"1 km/h"_s);

    QTableView *table = list->findChild<QTableView *>();
    Q_EMIT table->clicked(table->model()->index(2, 0));
    ASSERT_EQ(shown.selected.size(), 1u);
    QApplication::processEvents();
    saveScreenshot(list.get(), u"history-data-list-light"_s);
}

TEST(HistoryDataList, ColumnsMoveResizeAndSurviveARestart)
{
    Shown shown;
    const AssetHistory loaded = records(5);
    {
        auto list = shown.open(loaded);
        // The first of five onto the third puts it third.
        list->moveColumn(0, 2);
        EXPECT_EQ(
            list->model().preferences().columns(),
            (QStringList {u"speed"_s, u"event"_s, u"time"_s, u"address"_s, u"coordinates"_s}));
        // Dropping a column on itself changes nothing.
        const int generation = list->model().generation();
        list->moveColumn(1, 1);
        EXPECT_EQ(list->model().generation(), generation);
        // Column 0 is now speed. The requested width of 10 is raised to 80, and the raised width
        // is what gets stored.
        list->resizeColumn(0, 10);
        // The list is destroyed at the end of this block, so the next one can learn the layout
        // only from the stored file.
        list->queueSave();
        EXPECT_EQ(list->model().preferences().width(u"speed"_s), 80);
    }
    auto again = shown.open(loaded, CVTheme::dark);
    // listed() covers only the rows, so the stored layout needs its own wait. Until it is loaded
    // the front column is the default, time.
    ASSERT_TRUE(
        awaitCondition([&] { return again->model().preferences().columns().front() == u"speed"_s; },
                       std::chrono::seconds(2)));
    EXPECT_EQ(again->model().preferences().width(u"speed"_s), 80);
    EXPECT_EQ(headers(*again)[2], u"Time (GPS/display) ↑"_s);
    QApplication::processEvents();
    saveScreenshot(again.get(), u"history-data-list-dark"_s);

    // A save asked for after the account changed is not written.
    shown.account = u"https://demo.corvessen.test|16"_s;
    // Moves speed from first to last, which would leave event in front. Had this been saved for
    // the first account, the third list would never show speed in front and the wait below would
    // run out.
    again->moveColumn(0, 4);
    QApplication::processEvents();
    shown.account = u"https://demo.corvessen.test|15"_s;
    auto third = shown.open(loaded);
    ASSERT_TRUE(
        awaitCondition([&] { return third->model().preferences().columns().front() == u"speed"_s; },
                       std::chrono::seconds(2)));
}

TEST(HistoryDataList, ListsTheFilteredRecordsOfTheWholeHistory)
{
    Shown shown;
    const AssetHistory loaded = records(10);
    auto list = shown.open(loaded);
    // The records are given out of order, 7 before 2, to show that the list sorts them itself. The
    // total in the status still counts the whole history.
    list->show(
        loaded, nullptr,
        std::vector<const AssetHistoryRecord *> {&loaded.records()[7], &loaded.records()[2]});
    ASSERT_TRUE(listed(*list));
    EXPECT_EQ(list->findChild<QLabel *>(u"history-data-status"_s)->text(),
              u"2 of 10 records. Select a row to show it on the map."_s);
    // Sorted by time like every list.
    EXPECT_EQ(cell(*list, 0, 0), historyDataLocalTime(loaded.records()[2].time()));
    // Showing the history without a selection of records drops the earlier one and lists all ten
    // again.
    list->show(loaded, nullptr);
    ASSERT_TRUE(listed(*list));
    EXPECT_TRUE(
        list->findChild<QLabel *>(u"history-data-status"_s)->text().startsWith(u"10 of 10"_s));
}
