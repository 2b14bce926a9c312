/*
 * Covers the billing of a work order at two levels: MaintenanceBillingState called directly, and
 * the screen driven by clicks on named widgets. Both talk to a demo server that can hold a reply,
 * answer with a conflict or send a faulty page. The central rule is that raising a quote or
 * invoice must not make two drafts: a raise with a lost reply stays pending, blocks new ones and
 * is retried with the same request. The screen tests also check what the tab's ready and guard
 * callbacks answer meanwhile.
 */
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/records/maintenance_billing_pages.h"
#include "app/maintenance/records/maintenance_billing_screen.h"
#include "app/maintenance/records/maintenance_billing_state.h"
#include "tests/app/maintenance_records/record_tools_fixture.h"
#include "tests/support/screenshots.h"

#include <QLabel>

namespace {

using namespace std::chrono_literals;

// Says yes to the question confirmCreate asks, so a raise goes ahead without a dialog.
QCoro::Task<bool> confirmed(QString, QStringList, QString)
{
    co_return true;
}

class BillingTest : public RecordToolsTest
{
protected:
    DemoMaintenanceBilling &billing() { return demo().state().feature<DemoMaintenanceBilling>(); }

    // The billing of the first work order, loaded.
    std::unique_ptr<MaintenanceBillingState> loaded(std::chrono::milliseconds timeout = 10s)
    {
        // The timeout decides how a held reply ends. With 1500ms a reply held for 3s is lost, with
        // the default 10s it would still arrive.
        order = record(QStringLiteral("orders"));
        auto state = std::make_unique<MaintenanceBillingState>(context(timeout), order);
        awaitTask(state->load());
        // An EXPECT because fatal assertions need a function returning void. A failed load is
        // reported here, but the state is still returned.
        EXPECT_TRUE(state->billing().has_value()) << state->error().value_or("").toStdString();
        return state;
    }

    // Keys of the shown documents of one kind, in display order, such as "invoice:7001".
    static QStringList keys(const MaintenanceBillingState &state, const QString &kind)
    {
        QStringList found;
        for (const MaintenanceValue &document : state.documents()) {
            if (document[u"kind"] == MaintenanceValue(kind))
                found.append(maintenanceBillingKey(document));
        }
        return found;
    }

    // Set by loaded() or by the screen tests before they open the screen.
    MaintenanceRecord order;
};

TEST_F(BillingTest, ARaiseWhoseReplyWasLostStaysPendingThroughARefreshAndItsRetryMakesOneDraft)
{
    const auto state = loaded(1500ms);
    QStringList messages;
    QObject::connect(state.get(), &MaintenanceBillingState::message,
                     [&](const QString &text) { messages.append(text); });
    // Noted before the raise, as the refresh further down reads the billing again and the retry
    // must still send this revision.
    const QString revision = maintenanceText((*state->billing())[u"revision"]);
    // Twice the client's timeout, so the server makes the draft and the client never learns of it
    // in this try.
    knobs().holdNextReply = 3s;
    awaitTask(state->confirmCreate(QStringLiteral("raise_quote"), confirmed), 8s);
    EXPECT_EQ(billing().raises, 1) << "the server made the draft before the reply was lost";
    ASSERT_EQ(state->pendingAction(), QStringLiteral("raise_quote"));
    // While the outcome is unknown a new raise could make a second draft, so only the retry is
    // open.
    EXPECT_FALSE(state->canRaise());
    EXPECT_FALSE(state->canPrepareUpdate());

    // A refresh does not settle the raise: it stays pending even though fresh data has arrived.
    awaitTask(state->load());
    EXPECT_EQ(state->pendingAction(), QStringLiteral("raise_quote"));
    EXPECT_FALSE(state->canRaise());

    // Sends the pending raise again. The server sees two requests with one id and still counts one
    // raise.
    awaitTask(state->attemptCreation());
    EXPECT_FALSE(state->pendingAction());
    EXPECT_TRUE(state->canPrepareUpdate());
    EXPECT_EQ(billing().raises, 1);
    const QList<QJsonObject> raises = knobs().writeBodies(QStringLiteral("raise_quote"));
    ASSERT_EQ(raises.size(), 2);
    EXPECT_EQ(raises.at(0).value("request_id"), raises.at(1).value("request_id"));
    EXPECT_EQ(raises.at(1).value("revision").toString(), revision)
        << "the retry keeps the revision the user confirmed";
    // Success selects the new draft, and the filter is "all", under which it can be seen. The
    // single message shows that the lost try announced nothing.
    ASSERT_TRUE(state->selected());
    EXPECT_EQ(maintenanceText((*state->selected())[u"number"]), QStringLiteral("Q-0004"));
    EXPECT_EQ(state->filter(), QStringLiteral("all"));
    EXPECT_EQ(messages, QStringList {QStringLiteral("Created Q-0004.")});
}

TEST_F(BillingTest, AConflictOrAPageOfAnotherRevisionMakesTheScreenStaleUntilALoad)
{
    const auto state = loaded();
    // The next page then belongs to another revision than the documents shown. Joining the two
    // would mix states, so the page is refused and the state turns stale until a load.
    billing().otherRevision = true;
    awaitTask(state->moreDocuments(QStringLiteral("quote")));
    EXPECT_TRUE(state->stale());
    EXPECT_EQ(state->moreError(QStringLiteral("quote")),
              QStringLiteral("Billing documents changed. Refresh before loading more."));
    EXPECT_FALSE(state->canRaise());
    awaitTask(state->load());
    EXPECT_FALSE(state->stale());

    // A 409 also makes the state stale, but unlike a lost reply it leaves nothing to retry.
    billing().raiseStatus = 409;
    awaitTask(state->confirmCreate(QStringLiteral("raise_invoice"), confirmed));
    EXPECT_TRUE(state->stale());
    EXPECT_FALSE(state->pendingAction()) << "a conflict is a definite answer";
    // Counting requests shows that paging stops before the network, not merely that its result is
    // ignored.
    const qsizetype before = knobs().requests.size();
    awaitTask(state->moreDocuments(QStringLiteral("invoice")));
    EXPECT_EQ(knobs().requests.size(), before) << "paging is blocked while stale";
}

TEST_F(BillingTest, ARepeatedCursorIsRefusedAndTheShownItemsStay)
{
    const auto state = loaded();
    const QStringList before = keys(*state, QStringLiteral("quote"));
    // A page that hands back the cursor it was asked with would make paging go round in circles.
    // It counts as an error, and the items already shown stay.
    billing().repeatCursor = true;
    awaitTask(state->moreDocuments(QStringLiteral("quote")));
    EXPECT_EQ(state->moreError(QStringLiteral("quote")), maintenanceFallbackMessage());
    EXPECT_EQ(keys(*state, QStringLiteral("quote")), before);
    // A bad cursor says nothing about the revision, so raising need not be blocked.
    EXPECT_FALSE(state->stale());

    state->selectDocument(state->documents().first());
    // Selecting a document starts reading its lines, and the count below is only meaningful once
    // that has ended.
    ASSERT_TRUE(awaitCondition([&] { return !state->loadingLines(); }, 5s));
    const qsizetype lines = (*state->selected())[u"lines"].items().size();
    // The same rule for the lines of a document, which have a cursor and an error of their own.
    billing().repeatCursor = true;
    awaitTask(state->loadLines(true));
    EXPECT_EQ(state->linesError(), maintenanceFallbackMessage());
    EXPECT_EQ(qsizetype((*state->selected())[u"lines"].items().size()), lines);
}

TEST_F(BillingTest, PagesAppendAndADuplicateDocumentShowsOnce)
{
    const auto state = loaded();
    // The page repeats a document that is already shown. Its key must appear once, while the new
    // one on the same page is still added.
    billing().duplicateDocument = true;
    awaitTask(state->moreDocuments(QStringLiteral("invoice")));
    EXPECT_EQ(keys(*state, QStringLiteral("invoice")),
              (QStringList {"invoice:7001", "invoice:7002", "invoice:7003"}));
    // No cursor is left after the last page.
    EXPECT_FALSE(state->nextCursor(QStringLiteral("invoice")));

    // Lines come in pages; a document read once shows again without a read.
    state->selectDocument(state->documents().first());
    ASSERT_TRUE(awaitCondition([&] { return !state->loadingLines(); }, 5s));
    awaitTask(state->loadLines(true));
    EXPECT_EQ((*state->selected())[u"lines"].items().size(), 5u);
    state->selectDocument(state->documents().last());
    ASSERT_TRUE(awaitCondition([&] { return !state->loadingLines(); }, 5s));
    // Taken after the other document has finished loading, so its own read does not count against
    // the return to the first.
    const qsizetype reads = knobs().requests.size();
    state->selectDocument(state->documents().first());
    // False straight after selecting, with no wait: all five lines, from both pages, come from
    // memory.
    EXPECT_FALSE(state->loadingLines());
    EXPECT_EQ((*state->selected())[u"lines"].items().size(), 5u);
    EXPECT_EQ(knobs().requests.size(), reads) << "the lines read before are shown again";
}

// Both themes run against one demo server, so the draft of the light pass still exists in the dark
// one.
TEST_F(BillingTest, APendingDraftKeepsTheTabNotReadyAndTheScreenShowsTheRetry)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        SCOPED_TRACE(int(theme));
        showNavigator(theme, {1200, 760});
        order = record(QStringLiteral("orders"));
        MaintenanceToolRequest request {QStringLiteral("billing"), order, std::nullopt};
        // Kept in shown and not awaited, since the test has to go on while the screen is open.
        shown.push_back(showMaintenanceBillingScreen(root, context(1500ms), request));
        ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceBillingScreen>() != nullptr; }, 5s));
        auto *screen = top<MaintenanceBillingScreen>();
        ASSERT_TRUE(awaitCondition([&] { return screen->state()->billing().has_value(); }, 5s));
        // The screen registers this callback while it is open; once it has left, the callback is
        // empty again, as checked at the end.
        ASSERT_TRUE(ready);
        EXPECT_TRUE(ready());

        ASSERT_TRUE(click(QStringLiteral("maintenance-billing-document-quote-5001")));
        ASSERT_TRUE(
            awaitCondition([&] { return find<QLabel>("maintenance-billing-line-count"); }, 5s));
        ASSERT_TRUE(awaitCondition(
            [&] {
                // Looked up anew at each poll and checked for null, because the label may not be
                // there yet.
                auto *count = find<QLabel>(QStringLiteral("maintenance-billing-line-count"));
                return count && count->text() == u"3 of 5 lines loaded";
            },
            5s));
        // Only after the line count is final, so that the picture does not catch a half-loaded
        // page.
        saveScreenshot(navigator.get(),
                       theme == CVTheme::dark ? QStringLiteral("billing-document-dark")
                                              : QStringLiteral("billing-document-light"));

        // Set right before the raise because it holds the next reply, whichever request that
        // belongs to.
        knobs().holdNextReply = 3s;
        ASSERT_TRUE(click(QStringLiteral("maintenance-billing-create-quote")));
        ASSERT_TRUE(click(QStringLiteral("maintenance-billing-confirm")));
        ASSERT_TRUE(awaitCondition([&] { return screen->state()->creating(); }, 5s));
        // Closing is refused only while the raise is running. Once it has become a pending retry
        // the guard lets the tab close, although ready() still says no.
        EXPECT_FALSE(awaitTask(guard())) << "the tab does not close during a raise";
        ASSERT_TRUE(
            awaitCondition([&] { return find(QStringLiteral("maintenance-billing-retry")); }, 8s));
        EXPECT_FALSE(ready()) << "an unconfirmed raise keeps the tab from an update";
        EXPECT_TRUE(awaitTask(guard()));
        EXPECT_FALSE(find(QStringLiteral("maintenance-billing-create-quote"))->isEnabled());

        ASSERT_TRUE(click(QStringLiteral("maintenance-billing-retry")));
        ASSERT_TRUE(awaitCondition([&] { return ready(); }, 5s));
        // Light runs first and makes Q-0004, so dark gets Q-0005. Changing the order of the themes
        // changes these numbers.
        EXPECT_EQ(find<QLabel>(QStringLiteral("maintenance-billing-number"))->text(),
                  theme == CVTheme::dark ? QStringLiteral("Q-0005") : QStringLiteral("Q-0004"));
        ASSERT_TRUE(click(QStringLiteral("maintenance-billing-back")));
        EXPECT_TRUE(awaitCondition([&] { return !ready; }, 5s))
            << "the registrations went with the screen";
    }
}

TEST_F(BillingTest, ABackRefusedDuringARaiseLeavesOnceTheRaiseHasSettled)
{
    showNavigator(CVTheme::light, {1200, 760});
    order = record(QStringLiteral("orders"));
    MaintenanceToolRequest request {QStringLiteral("billing"), order, std::nullopt};
    // With a 10s timeout the reply held for 1s still arrives, so this raise settles and does not
    // become pending.
    shown.push_back(showMaintenanceBillingScreen(root, context(10s), request));
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceBillingScreen>() != nullptr; }, 5s));
    // Turns null when the screen is destroyed, which is how the test sees it leave.
    QPointer<MaintenanceBillingScreen> screen = top<MaintenanceBillingScreen>();
    ASSERT_TRUE(awaitCondition([&] { return screen->state()->billing().has_value(); }, 5s));

    knobs().holdNextReply = 1s;
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-create-quote")));
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-confirm")));
    ASSERT_TRUE(awaitCondition([&] { return screen->state()->creating(); }, 5s));
    // The only click on back. It is refused for now but remembered, and the page leaves by itself
    // after the raise.
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-back")));
    EXPECT_EQ(top<MaintenanceBillingScreen>(), screen.data()) << "no leaving during a raise";
    EXPECT_TRUE(awaitCondition([&] { return !screen; }, 8s)) << "the page leaves once it settled";
    EXPECT_EQ(billing().raises, 1);
}

} // namespace

namespace {

TEST_F(BillingTest, BelowNineHundredWideTheDocumentTakesThePageWithABackButton)
{
    // One pixel below the limit of 900. The document then replaces the list, so the create button
    // goes and a back button appears.
    showNavigator(CVTheme::light, {899, 700});
    order = record(QStringLiteral("orders"));
    MaintenanceToolRequest request {QStringLiteral("billing"), order, std::nullopt};
    shown.push_back(showMaintenanceBillingScreen(root, context(), request));
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-document-invoice-7001")));
    ASSERT_TRUE(awaitCondition([&] { return find("maintenance-billing-linked-back"); }, 5s));
    EXPECT_FALSE(find(QStringLiteral("maintenance-billing-create-quote")));
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-linked-back")));
    ASSERT_TRUE(awaitCondition([&] { return find("maintenance-billing-create-quote"); }, 5s));
    EXPECT_FALSE(find(QStringLiteral("maintenance-billing-linked-back")));
    // At exactly 900 both panes fit, so opening the same document leaves the create button in
    // place.
    navigator->resize(900, 700);
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-document-invoice-7001")));
    ASSERT_TRUE(awaitCondition([&] { return find<QLabel>("maintenance-billing-number"); }, 5s));
    EXPECT_TRUE(find(QStringLiteral("maintenance-billing-create-quote"))) << "both panes";
}

} // namespace
