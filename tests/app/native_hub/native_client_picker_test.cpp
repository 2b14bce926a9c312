// The client picker against the demo platform, and the summary's sections
// as the inbox shows them.
#include "app/native_hub/screens/native_client_picker.h"
#include "app/native_hub/screens/native_notification_sections.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "tests/app/native_hub/native_hub_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs the client picker and its feed against the demo platform, then builds notification sections
// from JSON to see which tiles and labels come out. The fixture signs in as the demo admin and
// puts a hub client on a platform client that carries that session. The tests count requests
// through the records the demo keeps in its DemoNativeHub state, so a load from memory can be told
// from one that went to the server. The sections test needs no server and stands apart from the
// fixture.
class ClientPickerTest : public DemoPlatformTest
{
protected:
    // The base set-up has to run first, because demo() is used straight after it. The key is
    // captured by value, as the session callback outlives this function.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
        m_platform
            = std::make_unique<LiveMapApi>(demo().origin(), [key] { return sessionOf(key); });
        m_hub = std::make_unique<NativeHubApi>(*m_platform,
                                               QString::number(DemoPlatformFixture::kDemoAdminId));
    }

    static DemoNativeHub &knobs() { return demo().state().feature<DemoNativeHub>(); }
    NativeHubApi &hub() { return *m_hub; }

private:
    // Declared before the hub client built on it, so that it is destroyed after it.
    std::unique_ptr<LiveMapApi> m_platform;
    std::unique_ptr<NativeHubApi> m_hub;
};

TEST_F(ClientPickerTest, opensOnTheInboxsPageAndSearchesOnceAfterABurstOfTyping)
{
    const NativeNotificationClientsPage first = awaitTask(hub().notificationClients(), kHubWait);
    // The test reads clients.at(1) below, so fewer than two clients must stop it here.
    ASSERT_GE(first.clients.size(), 2);
    // The listing awaited above is already on record. The later checks compare against this count
    // instead of assuming zero.
    const qsizetype asked = knobs().requestsTo(u"notification-clients"_s).size();
    std::optional<NativeNotificationClient> chosen;
    NativeClientPicker picker({.api = hub(),
                               .chosenClientId = first.clients.at(1).id,
                               .firstPage = first,
                               .onChosen = [&](const auto &client) { chosen = client; }});
    EXPECT_EQ(picker.feed().clients().size(), first.clients.size()) << "at once";
    EXPECT_EQ(knobs().requestsTo(u"notification-clients"_s).size(), asked) << "without a request";
    // Buttons are found by object name: "native-client-" and the client's id, or
    // "native-client-all" for the choice of no single client.
    const auto checked
        = [&](const QString &name) { return picker.findChild<CVButton *>(name)->isChecked(); };
    EXPECT_FALSE(checked(u"native-client-all"_s));
    EXPECT_TRUE(checked(u"native-client-"_s + first.clients.at(1).id));
    EXPECT_FALSE(checked(u"native-client-"_s + first.clients.at(0).id));

    const QString typed = first.clients.at(0).name.left(2);
    auto *search = picker.findChild<QLineEdit *>(u"native-client-search"_s);
    // Two letters arrive as separate key presses. The feed must drop its old clients and report
    // loading at once, before the reply, so that no stale row can be chosen meanwhile.
    QTest::keyClicks(search, typed);
    EXPECT_TRUE(picker.feed().loading());
    EXPECT_TRUE(picker.feed().clients().isEmpty());
    ASSERT_TRUE(awaitCondition([&] { return !picker.feed().loading(); }, kHubWait));
    const QList<DemoNativeHub::Seen> sent = knobs().requestsTo(u"notification-clients"_s);
    // One more than the baseline: a request for each letter would give asked + 2. The query must
    // hold both letters and start again at offset 0.
    ASSERT_EQ(sent.size(), asked + 1) << "one request for the burst";
    EXPECT_EQ(sent.last().query.queryItemValue(u"q"_s), typed);
    EXPECT_EQ(sent.last().query.queryItemValue(u"offset"_s), u"0"_s);
    ASSERT_FALSE(picker.feed().clients().isEmpty());
    // The click calls onChosen directly, so the result can be checked without waiting.
    picker.findChild<CVButton *>(u"native-client-"_s + picker.feed().clients().first().id)->click();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->id, picker.feed().clients().first().id);
}

TEST_F(ClientPickerTest, aMissingEndpointSaysTheServerNeedsAnUpdate)
{
    // The status has to be set before start(), which sends the request it applies to.
    knobs().status.insert(u"notification-clients"_s, 404);
    NativeClientPickerFeed feed(hub(), std::nullopt);
    feed.start();
    ASSERT_TRUE(awaitCondition([&] { return !feed.loading(); }, kHubWait));
    EXPECT_EQ(feed.error(), u"This feature needs the Corvessen server update."_s);
    // queryItemValue gives an empty string for a missing key as well as for an empty one, so
    // either form of an unfiltered request passes.
    EXPECT_EQ(knobs().requestsTo(u"notification-clients"_s).first().query.queryItemValue(u"q"_s),
              QString());
}

// Goes through fromJson, so a section made here has also passed the parser's checks. The count is
// separate from the number of entries because a source may count more than it previews.
NativeNotificationSection section(const QString &kind, int count, int entries)
{
    QJsonArray items;
    for (int index = 0; index < entries; ++index)
        items.append(QJsonObject {{"id", QString::number(41 + index)},
                                  {"title", "Entry"},
                                  {"subtitle", ""},
                                  {"occurred_at", QJsonValue()},
                                  {"status", QJsonValue()},
                                  {"action", QJsonObject {{"kind", "web"}, {"path", "/issues/"}}}});
    // The action path depends on the kind: "issues" gives "/issues/", while "service" opens the
    // schedule page.
    const QString path = kind == u"service"_s ? u"/service-schedule/"_s : u"/"_s + kind + u'/';
    QJsonObject json {{"kind", kind},
                      {"count", count},
                      {"action", QJsonObject {{"kind", "web"}, {"path", path}}},
                      {"items", items},
                      {"title", kind},
                      {"action_label", "Open"}};
    // Service previews must point at a reminder, so each entry is copied, given that action and
    // collected in a new list. QJsonValue::toObject returns a copy, so changing it would leave the
    // original items as they were.
    if (kind == u"service"_s) {
        QJsonArray reminders;
        for (const QJsonValue &entry : items) {
            QJsonObject reminder = entry.toObject();
            reminder.insert(
                "action",
                QJsonObject {{"kind", "web"}, {"path", "/service-reminders/?reminder_id=41"}});
            reminders.append(reminder);
        }
        json.insert("items", reminders);
    }
    if (kind == u"messages"_s) {
        json.insert("action", QJsonObject {{"kind", "web"}, {"path", "/messaging/inbox/"}});
    }
    return NativeNotificationSection::fromJson(json);
}

TEST(NativeNotificationSections, showOnlyCountedSourcesWithWhatTheyLeaveOut)
{
    const QList<NativeNotificationSection> sections {
        section(u"messages"_s, 0, 0), section(u"service"_s, 12, 8), section(u"issues"_s, 3, 3)};
    // Messages count 0 and get no card, which leaves two sources. expandSingle therefore has no
    // effect here, while the lone issues section further down starts open.
    NativeNotificationSections shown({.sections = sections, .expandSingle = true});
    EXPECT_EQ(shown.findChild<CVCard *>(u"native-notifications-messages"_s), nullptr);
    auto *service = shown.findChild<CVButton *>(u"native-notifications-service-tile"_s);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->label(), u"service · 12 items"_s);
    QStringList texts;
    for (const QLabel *label : shown.findChildren<QLabel *>())
        texts.append(label->text());
    // Service counts 12 and previews 8, so the gap is spelled out. Issues previews all 3 of its 3
    // and gets no such line.
    EXPECT_TRUE(texts.contains(u"Showing 8 of 12"_s));
    EXPECT_FALSE(texts.contains(u"Showing 3 of 3"_s));
    EXPECT_EQ(NativeNotificationSections::countText(1), u"1 item"_s);
    EXPECT_EQ(service->iconName(), u"expand_more"_s) << "two sources start collapsed";
    NativeNotificationSections single(
        {.sections = {section(u"issues"_s, 3, 3)}, .expandSingle = true});
    EXPECT_EQ(single.findChild<CVButton *>(u"native-notifications-issues-tile"_s)->iconName(),
              u"expand_less"_s);
}

} // namespace
