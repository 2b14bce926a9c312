// The CSV export and the export's file names as tables: cells a spreadsheet
// would run as formulas, numbers kept as numbers, local times, columns of
// every property, and names that never replace a file.
#include "app/history/exports/history_exports.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace historyfixture;

// Each pair is an input and its finished cell. A cell is put in quotes with inner quotes doubled,
// and gets a leading apostrophe when its first character could start a formula.
TEST(HistoryExportsTest, cellsAreQuotedAndFormulaStartsDefusedButDecimalsStayNumbers)
{
    // The minus sign depends on what follows: "-27.5" and "-1e-07" read as numbers and stay, "-x"
    // becomes "'-x". The position matters as well: "a=b" is left alone because its equals sign is
    // not first.
    const QList<QPair<QString, QString>> cases {
        {u"plain"_s, u"\"plain\""_s},
        {QString(), u"\"\""_s},
        {u"-27.5"_s, u"\"-27.5\""_s},
        {u"-1e-07"_s, u"\"-1e-07\""_s},
        {u"-x"_s, u"\"'-x\""_s},
        {u"=SUM(A1)"_s, u"\"'=SUM(A1)\""_s},
        {u"+61 7"_s, u"\"'+61 7\""_s},
        {u"@cmd"_s, u"\"'@cmd\""_s},
        {u"\tx"_s, u"\"'\tx\""_s},
        {u"\rx"_s, u"\"'\rx\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"a=b"_s, u"\"a=b\""_s},
    };
    for (const auto &[text, cell] : cases)
        EXPECT_EQ(HistoryExports::_csv(text), cell) << text.toStdString();
}

TEST(HistoryExportsTest, everyRecordBecomesARowWithEveryPropertyKeyInOrder)
{
    // The two records share no property key. The first brings five and the second two, so the
    // header must hold the sorted union of seven after the four fixed columns, eleven in all.
    const AssetHistory history = historyfixture::history({
        {localTime(10, 0), -27.5, 153.0,
         QJsonObject {{u"speed"_s, 42},
                      {u"note"_s, u"=cmd"_s},
                      {u"ratio"_s, 0.25},
                      {u"event_reason"_s, u"1"_s},
                      {u"tags"_s, QJsonArray {1, u"a"_s}}}},
        {localTime(10, 1) + std::chrono::microseconds(250), std::nullopt, std::nullopt,
         QJsonObject {{u"flag"_s, true}, {u"gone"_s, QJsonValue::Null}}},
    });
    // `csv` may give no value; an empty array then fails the next assertion instead of an empty
    // optional being read.
    const QByteArray bytes = HistoryExports::csv(history).value_or(QByteArray());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.endsWith("\r\n"));
    // The byte order mark is three bytes long and is cut off before decoding. With no break at the
    // end, the split gives the header and two records, without an empty fourth row.
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0),
              u"\"Time\",\"Event\",\"Latitude\",\"Longitude\",\"event_reason\","
              "\"flag\",\"gone\",\"note\",\"ratio\",\"speed\",\"tags\""_s);
    // 153.0 keeps its decimal while the integer 42 gets none. The list is written as compact JSON,
    // [1,"a"], and its quotes are then doubled like those of other text.
    EXPECT_EQ(rows.at(1),
              u"\"2024-05-03T10:00:00.000\",\""_s + history.records().at(0).eventLabel()
                  + u"\",\"-27.5\",\"153.0\",\"1\",\"\",\"\",\"'=cmd\",\"0.25\",\"42\","
                    "\"[1,\"\"a\"\"]\""_s);
    // The extra 250 microseconds widen the fraction from three digits to six. A null property and
    // a missing one both give an empty cell, as does a missing position.
    EXPECT_EQ(rows.at(2),
              u"\"2024-05-03T10:01:00.000250\",\"\",\"\",\"\",\"\",\"true\",\"\",\"\","
              "\"\",\"\",\"\""_s);
    EXPECT_EQ(QString::fromUtf8(
                  HistoryExports::csv(historyfixture::history({{localTime(9, 0), 1.0, 2.0, {}}}))
                      .value_or(QByteArray()))
                  .split(u"\r\n"_s)
                  .first(),
              u"\"Time\",\"Event\",\"Latitude\",\"Longitude\""_s);
}

TEST(HistoryExportsTest, fileNamesTakeTheAssetAndTheFirstDayAndNeverReplaceAFile)
{
    const AssetHistoryWindow day = AssetHistoryWindow::forDay(QDate(2024, 5, 3));
    // An empty reference falls back to the name. The blank, the slash and the letter outside ASCII
    // each become an underscore, so three follow the "A": the blank, the "é" and the separator
    // before the date.
    const LiveMapAsset named = LiveMapAsset::fromJson(
        u"9"_s, QJsonObject {{u"reference"_s, QString()}, {u"name"_s, u"Truck 7/A é"_s}});
    EXPECT_EQ(HistoryExports::csvFileName(named, day), u"history_Truck_7_A___2024-05-03.csv"_s);
    const LiveMapAsset referenced
        = LiveMapAsset::fromJson(u"9"_s, QJsonObject {{u"reference"_s, u"ABC-1"_s}});
    EXPECT_EQ(HistoryExports::reportFileName(referenced, day, u"excel"_s),
              u"trips_ABC-1_2024-05-03.xlsx"_s);
    EXPECT_EQ(HistoryExports::reportFileName(referenced, day, u"pdf"_s),
              u"trips_ABC-1_2024-05-03.pdf"_s);

    QTemporaryDir folder;
    const QString first = HistoryExports::unusedPath(folder.path(), u"trips.pdf"_s);
    EXPECT_EQ(first, folder.filePath(u"trips.pdf"_s));
    // Empty files are enough to occupy both names; each closes at the end of its turn.
    for (const QString &name : {u"trips.pdf"_s, u"trips (2).pdf"_s}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The numbering of copies starts at 2, and the first free number is taken: the plain name and
    // (2) exist, so (3) comes next.
    EXPECT_EQ(HistoryExports::unusedPath(folder.path(), u"trips.pdf"_s),
              folder.filePath(u"trips (3).pdf"_s));
}

TEST(HistoryExportsTest, aCsvTellsItsProgressAndGoesToTheDownloadsWithoutAHostButNotOnceStale)
{
    // Enough records that the build spans several progress ticks.
    std::vector<RecordShape> shapes;
    // Two seconds apart, the last record falls 79998 seconds after midnight, about 22:13, so all
    // stay within the one day. The remainder keeps the positions within half a degree of the
    // start.
    for (int i = 0; i < 40000; ++i)
        shapes.push_back(driving(localTime(0, 0) + std::chrono::seconds(2 * i), i % 500));
    const AssetHistory history = historyfixture::history(shapes);
    const LiveMapAsset asset
        = LiveMapAsset::fromJson(u"9"_s, QJsonObject {{u"reference"_s, u"ABC-1"_s}});
    HistoryExportRequest request(asset, history, AssetHistoryWindow::forDay(QDate(2024, 5, 3)));
    request.format = u"csv"_s;
    request.stillWanted = [] { return true; };
    QList<double> told;
    // Keeps a reference to `told`, which therefore has to outlive each export made with this
    // request.
    request.onProgress = [&told](double done) { told.append(done); };
    HistoryExports exports(nullptr);

    const std::optional<QString> saved = awaitTask(exports.exportHistory(request), 60s);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The name carries no number, so the expectation holds just when the downloads folder has no
    // such file beforehand.
    const QString path = QDir(downloads).filePath(u"history_ABC-1_2024-05-03.csv"_s);
    EXPECT_EQ(saved, u"Saved "_s + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 40000);
    ASSERT_FALSE(told.isEmpty());
    // Repeated values pass, a step back does not, and the last must be exactly 1.0.
    EXPECT_TRUE(std::is_sorted(told.cbegin(), told.cend()));
    EXPECT_EQ(told.last(), 1.0);

    // Stale from the start (another export, a load, the screen gone):
    // nothing is saved.
    request.stillWanted = [] { return false; };
    EXPECT_EQ(awaitTask(exports.exportHistory(request), 60s), std::nullopt);
    // The first export's file still holds the plain name, so a save made by mistake would show up
    // under (2).
    EXPECT_FALSE(QFile::exists(QDir(downloads).filePath(u"history_ABC-1_2024-05-03 (2).csv"_s)));
}
