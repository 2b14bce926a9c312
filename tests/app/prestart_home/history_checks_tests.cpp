// The history replies the platform sends, each refused for one mutation.
#include "app/prestart/history/prestart_history_records.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/prestart_history_clients.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>

using namespace prestart_history;

namespace {

// The account and asset that the replies below carry and the checks are called with. Mutations use
// 13 or 3, and 41, to differ from them.
constexpr qint64 kUser = 12;
constexpr qint64 kAsset = 40;

// The status is text and the end is null, both of which the checks accept. With asset set, the row
// gains the three members used in an asset's history, among them has_reported_issues.
QJsonObject row(qint64 id, const QString &start, bool asset = false)
{
    QJsonObject made {{"id", id},
                      {"asset_id", kAsset},
                      {"operator_website_user_id", kUser},
                      {"pre_start_status", "3"},
                      {"split_from", QJsonValue::Null},
                      {"in_use", false},
                      {"asset_name", "Loader"},
                      {"asset_reference", "L-1"},
                      {"start_datetime", start},
                      {"end_datetime", QJsonValue::Null}};
    if (asset) {
        made.insert("operator_name", "Sam");
        made.insert("has_reported_issues", false);
        made.insert("is_on_hire_checklist", false);
    }
    return made;
}

// A page that passes, built to sit close to several rules. Rows 5 and 4 start together, so the
// falling id orders them. Row 3 starts at 21:00+10:00, which is 11:00Z and inside the window. With
// the limit of 3 used below, the page is exactly full.
QJsonObject completedPage()
{
    return {{"version", 1},
            {"website_user_id", kUser},
            {"results",
             QJsonArray {row(5, "2024-03-05T10:00:00Z"), row(4, "2024-03-05T10:00:00Z"),
                         row(3, "2024-03-04T21:00:00+10:00")}},
            {"has_more", true},
            {"next_cursor", "abc"}};
}

QJsonObject assetPage()
{
    // The flag is set before the row is copied into the reply. JSON objects are values, so a later
    // change would reach neither the results nor the summary.
    QJsonObject latest = row(9, "2024-03-05T10:00:00Z", true);
    latest.insert("has_reported_issues", true);
    return {{"version", 1},
            {"website_user_id", kUser},
            {"asset_id", kAsset},
            {"results", QJsonArray {latest, row(8, "2024-03-04T10:00:00Z", true)}},
            {"has_more", false},
            {"next_cursor", QJsonValue::Null},
            {"recent_issues",
             QJsonObject {{"checked_at", "2024-03-06T00:00:00Z"},
                          {"window_days", 7},
                          {"minimum_count", 5},
                          {"count", 1},
                          {"latest", latest}}}};
}

// A completed pre-start has a row's members at its top level, with answers, documents and
// signature beside them. The media paths contain its own id, 7, and the photo's path also ends in
// the photo's id, 3.
QJsonObject detail()
{
    QJsonObject made = row(7, "2024-03-05T10:00:00Z");
    made.insert("version", 1);
    made.insert("website_user_id", kUser);
    made.insert("answers",
                QJsonArray {QJsonObject {
                    {"answer", false},
                    {"photos",
                     QJsonArray {QJsonObject {
                         {"id", 3}, {"url", "/api/v1/prestart/online/history/7/photos/3/"}}}}}});
    made.insert("documents", QJsonArray {});
    made.insert("signature_url", "/api/v1/prestart/online/history/7/signature/");
    return made;
}

// Works on its own copy, so one case's change never leaks into the next.
QJsonObject mutated(QJsonObject reply, const std::function<void(QJsonObject &)> &change)
{
    change(reply);
    return reply;
}

// value() and at() return copies, so the edited row has to go back into the array and the array
// back into the reply. Without both writes the mutation would be lost. The index must name an
// existing row.
void editRow(QJsonObject &reply, int index, const std::function<void(QJsonObject &)> &change)
{
    QJsonArray rows = reply.value("results").toArray();
    QJsonObject edited = rows.at(index).toObject();
    change(edited);
    rows[index] = edited;
    reply.insert("results", rows);
}

// The message a check fails with, or empty when it passes.
QString refusal(const std::function<void()> &check)
{
    // Only the checks' own exception becomes a message. Any other type escapes and fails the test,
    // so it can't pass for a refusal.
    try {
        check();
    } catch (const OnlinePrestartException &error) {
        return error.message();
    }
    return {};
}

// The window for completed pages takes in its start but not its end: a row at 2024-03-04T00:00:00Z
// passes and one at 2024-03-06T00:00:00Z is refused.
const std::optional<QDateTime> kStart = QDateTime::fromString("2024-03-04T00:00:00Z", Qt::ISODate);
const std::optional<QDateTime> kEnd = QDateTime::fromString("2024-03-06T00:00:00Z", Qt::ISODate);

} // namespace

TEST(CompletedHistoryPage, OneMutationPerRowIsRefused)
{
    // The limit equals the number of rows in completedPage(), so one row more is too many.
    const auto check = [](const QJsonObject &page) {
        return refusal([&] { checkCompletedPage(page, kUser, kStart, kEnd, 3); });
    };
    EXPECT_EQ(check(completedPage()), QString());
    EXPECT_EQ(check(mutated(completedPage(),
                            [](QJsonObject &r) {
                                // On a last page an empty next_cursor counts as no cursor, just as
                                // null does.
                                r.insert("has_more", false);
                                r.insert("next_cursor", "");
                            })),
              QString());
    // The unchanged page passes, so each refusal comes from the one change made. For the ids, a
    // second 5 repeats the first row's, and a 6 below a 5 with the same start breaks the falling
    // order.
    const std::pair<const char *, std::function<void(QJsonObject &)>> refused[] = {
        {"more without cursor", [](QJsonObject &r) { r.insert("next_cursor", QJsonValue::Null); }},
        {"cursor without more", [](QJsonObject &r) { r.insert("has_more", false); }},
        {"longer than the limit",
         [](QJsonObject &r) {
             // The added row is older than row 3, has a new id and lies in the window, so only the
             // count is wrong.
             QJsonArray rows = r.value("results").toArray();
             rows.append(row(2, "2024-03-04T01:00:00Z"));
             r.insert("results", rows);
         }},
        {"repeated id",
         [](QJsonObject &r) { editRow(r, 1, [](QJsonObject &o) { o.insert("id", 5); }); }},
        {"equal start, rising id",
         [](QJsonObject &r) { editRow(r, 1, [](QJsonObject &o) { o.insert("id", 6); }); }},
        {"starts at the end",
         [](QJsonObject &r) {
             // Moving the newest row later keeps the order intact, which leaves the window's end
             // as the only rule broken.
             editRow(r, 0,
                     [](QJsonObject &o) { o.insert("start_datetime", "2024-03-06T00:00:00Z"); });
         }},
        {"zoneless start",
         [](QJsonObject &r) {
             // The digits are row 3's start in UTC, but without a zone they don't name an instant,
             // so the row is refused rather than read as local time.
             editRow(r, 2,
                     [](QJsonObject &o) { o.insert("start_datetime", "2024-03-04T11:00:00"); });
         }},
        {"65-character time",
         [](QJsonObject &r) {
             editRow(r, 2, [](QJsonObject &o) {
                 // The same instant as row 3's own start, with zeros padding the fraction, so it
                 // is the length alone that is refused.
                 o.insert("start_datetime",
                          "2024-03-04T11:00:00.0000000000000000000000000000000000000000+00:00");
             });
         }},
        {"split row",
         [](QJsonObject &r) { editRow(r, 0, [](QJsonObject &o) { o.insert("split_from", 4); }); }},
        {"numeric status",
         [](QJsonObject &r) {
             editRow(r, 0, [](QJsonObject &o) { o.insert("pre_start_status", 1); });
         }},
        {"end before start",
         [](QJsonObject &r) {
             // One second before the row's start of 10:00:00Z.
             editRow(r, 0,
                     [](QJsonObject &o) { o.insert("end_datetime", "2024-03-05T09:59:59Z"); });
         }},
        {"another operator",
         [](QJsonObject &r) {
             editRow(r, 0, [](QJsonObject &o) { o.insert("operator_website_user_id", 13); });
         }},
    };
    for (const auto &[name, change] : refused)
        EXPECT_EQ(check(mutated(completedPage(), change)), kCompletedIncomplete) << name;
    // A different account on the page itself gets its own message. Another operator on a single
    // row, as in the last case above, only makes the page incomplete.
    EXPECT_EQ(
        check(mutated(completedPage(), [](QJsonObject &r) { r.insert("website_user_id", 13); })),
        kCompletedChanged);
    // A row that starts exactly at the start is inside.
    EXPECT_EQ(check(mutated(completedPage(),
                            [](QJsonObject &r) {
                                editRow(r, 2, [](QJsonObject &o) {
                                    o.insert("start_datetime", "2024-03-04T00:00:00Z");
                                });
                            })),
              QString());
}

TEST(AssetHistoryPage, RecentIssuesAreCheckedWithTheRows)
{
    // The page is checked against the asset and the account asked for, with room for 25 rows and
    // no time window.
    const auto check = [](const QJsonObject &page) {
        return refusal([&] { checkAssetPage(page, kAsset, kUser, 25); });
    };
    EXPECT_EQ(check(assetPage()), QString());
    // Lifts a change to the summary into a change to the whole reply. The change is captured by
    // value because the returned lambda outlives the temporary it was given; a reference would
    // dangle by the time the loop runs it.
    const auto issues = [](const std::function<void(QJsonObject &)> &change) {
        return [change](QJsonObject &r) {
            QJsonObject recent = r.value("recent_issues").toObject();
            change(recent);
            r.insert("recent_issues", recent);
        };
    };
    // The count and the latest row must agree: zero issues can't come with a latest row, and two
    // can't come without one. The valid page has a count of 1, under its minimum_count of 5, so a
    // low count is no error.
    const std::pair<const char *, std::function<void(QJsonObject &)>> refused[] = {
        {"no issues with a latest", issues([](QJsonObject &o) { o.insert("count", 0); })},
        {"issues without a latest", issues([](QJsonObject &o) {
             o.insert("count", 2);
             o.insert("latest", QJsonValue::Null);
         })},
        {"another window", issues([](QJsonObject &o) { o.insert("window_days", 14); })},
        {"latest without issues", issues([](QJsonObject &o) {
             // The latest row sits two levels down, so the edited copy is put back into the
             // summary here, and issues() puts the summary back into the reply.
             QJsonObject latest = o.value("latest").toObject();
             latest.insert("has_reported_issues", false);
             o.insert("latest", latest);
         })},
        {"missing summary", [](QJsonObject &r) { r.remove("recent_issues"); }},
        {"another asset", [](QJsonObject &r) { r.insert("asset_id", 41); }},
        {"row of another asset",
         [](QJsonObject &r) { editRow(r, 1, [](QJsonObject &o) { o.insert("asset_id", 41); }); }},
    };
    for (const auto &[name, change] : refused)
        EXPECT_EQ(check(mutated(assetPage(), change)), kAssetIncomplete) << name;
    // As with completed pages, another account has a message of its own, while another asset
    // counts as incomplete.
    EXPECT_EQ(check(mutated(assetPage(), [](QJsonObject &r) { r.insert("website_user_id", 3); })),
              kAssetChanged);
}

TEST(CompletedHistoryDetail, AnswersAndMediaPathsAreChecked)
{
    // The 7 is the pre-start that was asked for. The reply's id and its media paths are held to
    // it.
    const auto check = [](const QJsonObject &reply) {
        return refusal([&] { checkCompletedDetail(reply, kUser, 7); });
    };
    EXPECT_EQ(check(detail()), QString());
    // A pre-start may have no signature, which the reply says with null. A path other than its own
    // is refused below.
    EXPECT_EQ(check(mutated(detail(),
                            [](QJsonObject &r) { r.insert("signature_url", QJsonValue::Null); })),
              QString());
    const std::pair<const char *, std::function<void(QJsonObject &)>> refused[] = {
        {"another pre-start's photo",
         [](QJsonObject &r) {
             // The photo's id still matches the path. Only the pre-start's number differs, 8
             // instead of 7, so a detail can't point at another one's media.
             r.insert(
                 "answers",
                 QJsonArray {QJsonObject {
                     {"answer", true},
                     {"photos",
                      QJsonArray {QJsonObject {
                          {"id", 3}, {"url", "/api/v1/prestart/online/history/8/photos/3/"}}}}}});
         }},
        {"answer without photos",
         [](QJsonObject &r) {
             // The list must be there even when no photo was taken; the long case below sends an
             // empty one for each answer.
             r.insert("answers", QJsonArray {QJsonObject {{"answer", true}}});
         }},
        {"2,001 answers",
         [](QJsonObject &r) {
             // Each answer is well formed, so it is the number of them that is refused.
             QJsonArray answers;
             for (int i = 0; i < 2001; ++i)
                 answers.append(QJsonObject {{"answer", true}, {"photos", QJsonArray {}}});
             r.insert("answers", answers);
         }},
        {"another id", [](QJsonObject &r) { r.insert("id", 8); }},
        {"other signature", [](QJsonObject &r) { r.insert("signature_url", "/elsewhere/"); }},
    };
    for (const auto &[name, change] : refused)
        EXPECT_EQ(check(mutated(detail(), change)), kCompletedIncomplete) << name;
}

TEST(HistoryFilters, BadLimitsCursorsAndRangesAreRefusedBeforeSending)
{
    // A range whose start equals its end holds no instant, since the end is left out, so it is
    // refused like a bad limit.
    const std::optional<QDateTime> same = kStart;
    EXPECT_EQ(refusal([] { checkFilters(25, std::nullopt, kStart, kEnd); }), QString());
    // Limits of 0 and 51 are out of range, while 25 passes above. A missing cursor is fine, but
    // one that is given must have text, and 4097 characters are too many. The first pair spells
    // out its type because the braced list's element type is deduced from it.
    for (const auto &[limit, cursor] : {std::pair<int, std::optional<QString>> {0, std::nullopt},
                                        {51, std::nullopt},
                                        {25, QString()},
                                        {25, QString(4097, u'x')}})
        EXPECT_EQ(refusal([&] { checkFilters(limit, cursor); }), kInvalidFilters) << limit;
    EXPECT_EQ(refusal([&] { checkFilters(25, std::nullopt, kStart, same); }), kInvalidFilters);
}

TEST(HistoryRowIds, WholeNumbersOf64BitsOrTheirDigits)
{
    // 7.0 is whole and gives 7, while 7.5 has no id rather than a rounded one. 1e30 and -1e300 are
    // whole too but don't fit 64 bits. Converting such a double to an integer is undefined in C++,
    // so the range has to be tested before the cast.
    const struct
    {
        QJsonValue value;
        std::optional<qint64> id;
    } cases[] = {
        {7, 7},
        {7.0, 7},
        {QStringLiteral("7"), 7},
        {7.5, std::nullopt},
        {1e30, std::nullopt},
        {-1e300, std::nullopt},
        {QStringLiteral("x"), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto &[value, id] : cases)
        EXPECT_EQ(historyRowId(value), id) << value.toVariant().toString().toStdString();
}

TEST(HistoryTexts, NumbersKeepEveryDigitAndReadingsAreGrouped)
{
    // Six significant digits, the default when Qt formats a double, would turn 1234567 into
    // 1.23457e+06 and 1000001 into 1e+06, so these values catch a plain conversion. Readings group
    // only the digits before the point: 123456.7 becomes 123,456.7. Text is passed on as it came,
    // even when it looks like a number, and null shows as nothing.
    const struct
    {
        QJsonValue value;
        const char *shown;
        const char *reading;
    } cases[] = {
        {1234567, "1234567", "1,234,567"},
        {123456.7, "123456.7", "123,456.7"},
        {1000001, "1000001", "1,000,001"},
        {12.0, "12", "12"},
        {0.25, "0.25", "0.25"},
        {QStringLiteral("1 234 h"), "1 234 h", "1 234 h"},
        {true, "true", "true"},
        {QJsonValue(), "", ""},
    };
    for (const auto &[value, shown, reading] : cases) {
        // Names the value in any failure below, since both expectations are shared by all the
        // cases.
        SCOPED_TRACE(shown);
        EXPECT_EQ(historyValueText(value), QString::fromUtf8(shown));
        EXPECT_EQ(historyReadingText(value), QString::fromUtf8(reading));
    }
}
