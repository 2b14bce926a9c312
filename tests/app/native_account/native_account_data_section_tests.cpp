// The account's section pages (permissions, qualifications, driver IDs,
// history) and the scope search read into records.
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_section_data.h"
#include "app/native_account/native_account_section_reader.h"
#include "tests/support/async.h"
#include "toolkit/html/html_document.h"

#include "tests/app/native_account/native_account_page_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kSectionOwnerId = 7;
const QUrl kSectionOrigin(QStringLiteral("https://fleet.example"));

NativeAccountSectionData parseSection(const QString &body, NativeAccountSection section)
{
    return parseNativeAccountSection(body, section, kSectionOrigin, kSectionOwnerId);
}

QString grantsPage()
{
    return QStringLiteral(R"html(<div class="u2-ge" data-user-id="7">
<p class="u2-muted">Permissions apply at once.</p>
<p class="u2-muted u2-hint">Pick a scope.</p>
<div class="u2-ge__other">Also granted through a group.</div>
<div class="u2-ge__list">
  <div class="u2-ge__grant is-expired">
    <span class="u2-chip__obj"> North   depot </span><span class="u2-chip__role">Viewer</span>
    <span class="u2-chip__lvl">Site</span><span class="u2-when" data-tz="Australia/Perth">Until 1 May</span>
    <button onclick="u2EditGrant(11, 'site', 301, 'North depot', 'x', 'viewer', '2026-05-01 00:00', null)">Edit</button>
  </div>
  <div class="u2-ge__grant">
    <span class="u2-chip__obj">Everything</span><span class="u2-chip__role">Admin</span>
    <button onclick="u2EditGrant(12, 'account', 1, 'Everything', 'x', 'admin', '', null);">Edit</button>
  </div>
  <div class="u2-ge__grant">
    <span class="u2-chip__obj">Seven arguments</span>
    <button onclick="u2EditGrant(13, 'site', 2, 'S', 'x', 'viewer', '')">Edit</button>
  </div>
  <div class="u2-ge__grant"><span class="u2-chip__role">No title</span></div>
  <div><div class="u2-ge__grant"><span class="u2-chip__obj">Not a direct row</span></div></div>
</div>
<form id="u2-grant-form">
  <p class="u2-muted">Inside the form.</p>
  <select name="role"><option value="viewer">Viewer</option><option value="">None</option><option>No value</option></select>
  <select name="lasts"><option value="forever">Forever</option><option value="until">Until</option></select>
</form>
</div>)html");
}

QString qualificationsPage()
{
    return QStringLiteral(R"html(<div class="u2-qe" data-user-id="7"><div class="u2-ge__list">
  <div class="u2-ge__grant">
    <div class="u2-qual__name">Forklift</div>
    <div class="u2-qual__meta">Expires 2025 <a href="media/q/forklift.pdf">document</a> <span class="is-expired">expired</span></div>
    <div class="u2-qual__notes">Renew soon</div>
    <button onclick="u2QualEdit(5, 3, '2025-01-01', 'Renew \'soon\'')">Edit</button>
  </div>
  <div class="u2-ge__grant">
    <div class="u2-qual__name">First aid</div>
    <a href="javascript:alert(1)">bad</a>
    <button onclick="u2QualEdit(6, 4, '')">Edit</button>
  </div>
</div>
<form id="u2-qual-form"><select name="qualification_id"><option value="3">Forklift</option></select></form>
</div>)html");
}

QString driverIdsPage()
{
    return QStringLiteral(R"html(<div class="u2-did" data-user-id="7"><div class="u2-ge__list">
  <div class="u2-ge__grant">
    <div class="u2-qual__name">Keypad 1234</div>
    <a href="https://user:pw@fleet.example/media/x">bad</a>
    <button onclick="u2DidEdit(8, '7', '1234', 'GgAA', 'EBI0')">Edit</button>
  </div>
</div></div>)html");
}

QString historyPage()
{
    return QStringLiteral(R"html(<div class="alert alert-info">Last 90 days.</div>
<div id="nav-pre-start"><table>
  <thead><tr><th>Date</th><th>Asset</th><th>Result</th><th>Actions</th></tr></thead>
  <tbody>
    <tr><td><a href="/asset-usage-history-answers/?pre_start_history_id=31&amp;return_to=x">1 May</a></td><td>Truck 4</td><td>Passed</td><td>View</td><td>extra</td></tr>
    <tr><td><a href="/asset-usage-history-answers/?pre_start_history_id=031">2 May</a></td><td>Truck 5</td></tr>
    <tr><td><a href="/asset-usage-history-answers/?pre_start_history_id=0">3 May</a></td><td></td><td>Failed</td></tr>
    <tr><td><a href="/other/?pre_start_history_id=4">4 May</a></td><td>Van</td><td>Passed</td></tr>
    <tr></tr>
  </tbody></table></div>
<div id="nav-driver-id"><table>
  <thead><tr><th>Tag</th><th>Asset</th></tr></thead>
  <tbody><tr><th>A1B2</th><td>Truck 4</td><td>unheaded</td></tr></tbody></table></div>)html");
}

TEST(NativeAccountSectionPage, readsPermissionRowsChoicesAndMessages)
{
    const NativeAccountSectionData data
        = parseSection(grantsPage(), NativeAccountSection::permissions);
    ASSERT_EQ(data.records.size(), 3);
    const NativeAccountSectionRecord &site = data.records.at(0);
    EXPECT_EQ(site.title, u"North depot");
    EXPECT_EQ(site.subtitle, u"Viewer");
    EXPECT_EQ(site.details, QStringList({"Site", "Until 1 May"}));
    EXPECT_TRUE(site.expired);
    EXPECT_EQ(site.kind, u"");
    EXPECT_EQ(site.document, std::nullopt);
    EXPECT_EQ(site.arguments,
              (QMap<QString, QString> {{"grant_id", "11"},
                                       {"level", "site"},
                                       {"object_id", "301"},
                                       {"scope_label", "North depot"},
                                       {"role", "viewer"},
                                       {"until", "2026-05-01 00:00"},
                                       {"lasts", "until"}}));
    EXPECT_EQ(data.records.at(1).arguments.value("lasts"), u"");
    EXPECT_TRUE(data.records.at(1).arguments.contains("lasts"));
    EXPECT_FALSE(data.records.at(1).expired);
    EXPECT_TRUE(data.records.at(2).arguments.isEmpty());

    EXPECT_TRUE(data.canEdit);
    EXPECT_FALSE(data.canDownloadPrestarts);
    EXPECT_EQ(data.timeZone, u"Australia/Perth");
    EXPECT_EQ(data.messages,
              QStringList({"Permissions apply at once.", "Also granted through a group."}));
    EXPECT_EQ(data.choices.value("role"),
              QList<NativeAccountChoice>({{"viewer", "Viewer"}, {"", "None"}}));
    EXPECT_EQ(data.choices.value("lasts").size(), 2);
}

TEST(NativeAccountSectionPage, withoutItsFormRowsStayButNothingIsEditable)
{
    const QString page = replaced(grantsPage(), "id=\"u2-grant-form\"", "id=\"other\"");
    const NativeAccountSectionData data = parseSection(page, NativeAccountSection::permissions);
    EXPECT_FALSE(data.canEdit);
    EXPECT_EQ(data.records.size(), 3);
    EXPECT_TRUE(data.choices.value("role").isEmpty());
    EXPECT_TRUE(data.choices.value("lasts").isEmpty());
}

TEST(NativeAccountSectionPage, rowsWithoutTitlesLeaveMessagesAndChoices)
{
    QString page = grantsPage();
    page.replace("u2-chip__obj", "u2-chip__gone");
    const NativeAccountSectionData data = parseSection(page, NativeAccountSection::permissions);
    EXPECT_TRUE(data.records.isEmpty());
    EXPECT_EQ(data.messages.size(), 2);
    EXPECT_EQ(data.choices.value("role").size(), 2);
}

TEST(NativeAccountSectionPage, readsQualificationsAndDriverIds)
{
    const NativeAccountSectionData qualifications
        = parseSection(qualificationsPage(), NativeAccountSection::qualifications);
    ASSERT_EQ(qualifications.records.size(), 2);
    const NativeAccountSectionRecord &forklift = qualifications.records.at(0);
    EXPECT_EQ(forklift.title, u"Forklift");
    EXPECT_EQ(forklift.subtitle, u"Expires 2025 document expired");
    EXPECT_EQ(forklift.details, QStringList({"Renew soon"}));
    EXPECT_TRUE(forklift.expired);
    // Against the origin's root, not the page's address.
    EXPECT_EQ(forklift.document, QUrl("https://fleet.example/media/q/forklift.pdf"));
    EXPECT_EQ(forklift.arguments,
              (QMap<QString, QString> {{"qual_id", "5"},
                                       {"qualification_id", "3"},
                                       {"expiry_date", "2025-01-01"},
                                       {"notes", "Renew 'soon'"}}));
    const NativeAccountSectionRecord &firstAid = qualifications.records.at(1);
    EXPECT_EQ(firstAid.document, std::nullopt);
    EXPECT_TRUE(firstAid.arguments.isEmpty());
    EXPECT_FALSE(firstAid.expired);
    EXPECT_EQ(qualifications.choices.value("qualification_id"),
              QList<NativeAccountChoice>({{"3", "Forklift"}}));

    const NativeAccountSectionData driverIds
        = parseSection(driverIdsPage(), NativeAccountSection::driverIds);
    ASSERT_EQ(driverIds.records.size(), 1);
    EXPECT_EQ(driverIds.records.at(0).document, std::nullopt);
    EXPECT_EQ(driverIds.records.at(0).arguments,
              (QMap<QString, QString> {{"driverid_id", "8"},
                                       {"data_type", "7"},
                                       {"stored_code", "1234"},
                                       {"data", "GgAA"},
                                       {"data_2", "EBI0"}}));
    EXPECT_FALSE(driverIds.canEdit);
    EXPECT_EQ(driverIds.choices.value("data_type"), QList<NativeAccountChoice>());
}

TEST(NativeAccountSectionPage, readsBothHistoryTables)
{
    const NativeAccountSectionData data
        = parseSection(historyPage(), NativeAccountSection::history);
    ASSERT_EQ(data.records.size(), 5);
    const NativeAccountSectionRecord &first = data.records.at(0);
    EXPECT_EQ(first.kind, u"Pre-start");
    EXPECT_EQ(first.title, u"Passed");
    EXPECT_EQ(first.subtitle, u"1 May");
    EXPECT_EQ(first.details, QStringList({"Asset: Truck 4", "Result: Passed"}));
    EXPECT_EQ(first.document,
              QUrl("https://fleet.example/asset-usage-history-answers/"
                   "?pre_start_history_id=31&return_to=x"));
    // Two cells: the title is the first.
    EXPECT_EQ(data.records.at(1).title, u"2 May");
    EXPECT_EQ(data.records.at(1).document, std::nullopt);
    EXPECT_EQ(data.records.at(2).document, std::nullopt);
    EXPECT_EQ(data.records.at(2).details, QStringList({"Result: Failed"}));
    EXPECT_EQ(data.records.at(3).document, std::nullopt);
    const NativeAccountSectionRecord &tag = data.records.at(4);
    EXPECT_EQ(tag.kind, u"Driver ID");
    EXPECT_EQ(tag.title, u"A1B2");
    EXPECT_EQ(tag.subtitle, u"");
    EXPECT_EQ(tag.details, QStringList({"Tag: A1B2", "Asset: Truck 4"}));
    EXPECT_EQ(data.messages, QStringList({"Last 90 days."}));
    EXPECT_TRUE(data.canDownloadPrestarts);
    EXPECT_FALSE(data.canEdit);

    const QString withoutPrestarts = replaced(historyPage(), "id=\"nav-pre-start\"", "id=\"x\"");
    const NativeAccountSectionData tagsOnly
        = parseSection(withoutPrestarts, NativeAccountSection::history);
    EXPECT_FALSE(tagsOnly.canDownloadPrestarts);
    EXPECT_EQ(tagsOnly.records.size(), 1);
}

struct SectionRefusal
{
    const char *name;
    QString page;
    NativeAccountSection section;
    QString message;
    bool sessionExpired;
};

class NativeAccountSectionRefusal : public testing::TestWithParam<SectionRefusal>
{
};

TEST_P(NativeAccountSectionRefusal, failsWithItsSentence)
{
    const SectionRefusal &refusal = GetParam();
    try {
        parseSection(refusal.page, refusal.section);
        FAIL() << "accepted";
    } catch (const NativeAccountException &error) {
        EXPECT_EQ(error.message(), refusal.message);
        EXPECT_EQ(error.sessionExpired(), refusal.sessionExpired);
    }
}

const QString kChanged = QStringLiteral("Your account changed. Reopen My account.");
const QString kMissing
    = QStringLiteral("This account section could not be loaded. Please try again.");

INSTANTIATE_TEST_SUITE_P(
    Pages, NativeAccountSectionRefusal,
    testing::Values(
        SectionRefusal {"anotherUser",
                        replaced(grantsPage(), "data-user-id=\"7\"", "data-user-id=\"8\""),
                        NativeAccountSection::permissions, kChanged, true},
        SectionRefusal {"paddedUser",
                        replaced(grantsPage(), "data-user-id=\"7\"", "data-user-id=\" 7\""),
                        NativeAccountSection::permissions, kChanged, true},
        SectionRefusal {"noUser", replaced(driverIdsPage(), "data-user-id=\"7\"", {}),
                        NativeAccountSection::driverIds, kChanged, true},
        SectionRefusal {"otherSectionsRoot", grantsPage(), NativeAccountSection::qualifications,
                        kMissing, false},
        SectionRefusal {"notAPageSection", grantsPage(), NativeAccountSection::security,
                        QStringLiteral("This account section is unavailable."), false}),
    [](const testing::TestParamInfo<SectionRefusal> &info) {
        return std::string(info.param.name);
    });

// The section view's road: the page the transport parsed, read on a worker.
TEST(NativeAccountSectionReader, readsOnAWorkerAndHandsFailuresBack)
{
    NativeAccountResponse response;
    response.body = grantsPage();
    response.document = HtmlDocument::parseWithin(response.body);
    const NativeAccountSectionData data = awaitTask(readNativeAccountSection(
        response, NativeAccountSection::permissions, kSectionOrigin, kSectionOwnerId));
    EXPECT_EQ(data.records.size(), 3);

    // Without a parsed page the body is read.
    response.document.reset();
    EXPECT_EQ(awaitTask(readNativeAccountSection(response, NativeAccountSection::permissions,
                                                 kSectionOrigin, kSectionOwnerId))
                  .records.size(),
              3);
    try {
        awaitTask(readNativeAccountSection(response, NativeAccountSection::permissions,
                                           kSectionOrigin, 8));
        FAIL() << "another user's section was read";
    } catch (const NativeAccountException &error) {
        EXPECT_EQ(error.message(), kChanged);
        EXPECT_TRUE(error.sessionExpired());
    }
}

TEST(NativeAccountScopeChoices, takesOptionsWithExactlyFourArguments)
{
    const QList<NativeAccountScopeChoice> choices = parseNativeAccountScopeChoices(QStringLiteral(
        R"html(<button class="u2-scope-opt" onclick="u2PickScope('site', 301, 'North depot', '3 assets')">a</button>
<button class="u2-scope-opt" onclick="u2PickScope('site', 302, 'Three')">b</button>
<button class="u2-scope-opt" onclick="u2PickScope('a', 1, 'b', 'c', 'd')">c</button>
<button class="u2-scope-opt" onclick="other('a', 1, 'b', 'c')">d</button>
<button class="u2-scope-opt">e</button>
<button class="u2-scope-opt" onclick="u2PickScope(&quot;account&quot;, 1, 'All', '')">f</button>)html"));
    EXPECT_EQ(choices,
              QList<NativeAccountScopeChoice>(
                  {{"site", "301", "North depot", "3 assets"}, {"account", "1", "All", ""}}));
}

} // namespace
