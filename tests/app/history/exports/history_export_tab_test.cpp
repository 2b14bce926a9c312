// The export menu of a history tab against the demo platform: the records
// and the platform's PDF through the host's save panel, a report sent by
// e-mail, a recipient the platform refuses, and a cancelled save panel.
#include "app/history/asset_history_screen.h"
#include "app/history/exports/history_export_actions.h"
#include "app/history/native_history_workspace.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

// An upper bound on a wait, not a delay. It is passed where a wait covers work on the demo
// platform; waits without it run under awaitCondition's own default.
constexpr auto kLoadLimit = 15s;

struct SavedFile
{
    QString name;
    QByteArray bytes;
};

} // namespace

// Stands in for the host behind the export menu: `answer` replies to the host's method calls and
// records each save in `saved`. The tests read `saved` by index, so the order of exports within a
// test matters.
class HistoryExportTabTest : public LiveMapTabTest
{
protected:
    void SetUp() override
    {
        LiveMapTabTest::SetUp();
        // The host's save panel: keeps what it is given, or is cancelled.
        keepAwakeHost.setMethodCallHandler([this](MethodCall call) -> QCoro::Task<QVariant> {
            // The lambda is not a coroutine itself. It hands `this` and the call over as
            // arguments, which the coroutine frame copies, so `answer` does not depend on the
            // lambda's captures once it suspends.
            return answer(this, std::move(call));
        });
    }

    void TearDown() override
    {
        // The view goes before the base fixture takes down what the view was built on. If no test
        // opened one, or it is already gone, the pointer is null and the delete does nothing.
        delete host.data();
        LiveMapTabTest::TearDown();
    }

    static QCoro::Task<QVariant> answer(HistoryExportTabTest *test, MethodCall call)
    {
        // A fixed zone, so that the `timezone_label` in the report request can be compared with a
        // constant whatever zone the machine is in.
        if (call.method == u"timeZone")
            co_return u"Australia/Brisbane"_s;
        if (call.method != u"save")
            co_return QVariant();
        const QVariantMap arguments = call.arguments.toMap();
        // Recorded before the cancel check, so a cancelled save still adds an entry and the test
        // can inspect the bytes that were offered.
        test->saved.append(
            {arguments.value(u"name"_s).toString(), arguments.value(u"bytes"_s).toByteArray()});
        // An empty QVariant plays the cancelled panel. A finished save answers with the file name,
        // which then appears in the "Saved ..." message.
        if (test->cancelSave)
            co_return QVariant();
        co_return arguments.value(u"name"_s);
    }

    // Returns null when the history has not loaded within the limit, so callers assert on the
    // result before they use it. The workspace belongs to `host`, and the returned screen lives no
    // longer than that.
    AssetHistoryScreen *openHistory()
    {
        const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
        host = new QWidget;
        host->resize(1400, 900);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        // Yesterday: a whole day of trips, which today has only up to now.
        const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                              QDate::currentDate().addDays(-1));
        auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
            historyTabBuilder([this] { return context(); })(host, request));
        column->addWidget(workspace);
        host->show();
        const bool ready = awaitCondition(
            [&] {
                // The screen appears some time after the workspace, so a null screen means "not
                // yet". An ended load is not enough either: the history has to be there.
                const HistoryScreenController *state
                    = workspace->screen() ? workspace->screen()->controller() : nullptr;
                return state && !state->loading() && state->history();
            },
            kLoadLimit);
        return ready ? workspace->screen() : nullptr;
    }

    QString message(AssetHistoryScreen *screen) const
    {
        return screen->findChild<QLabel *>(u"history-message"_s)->text();
    }

    // Also true while no export has begun, so it says something only after `_export` has been
    // called.
    bool exported(AssetHistoryScreen *screen)
    {
        return awaitCondition([&] { return !screen->exports()->exporting(); }, kLoadLimit);
    }

    QPointer<QWidget> host;
    QList<SavedFile> saved;
    bool cancelSave = false;
};

TEST_F(HistoryExportTabTest, theRecordsAndTheReportAreSavedThroughTheHostsSavePanel)
{
    AssetHistoryScreen *screen = openHistory();
    ASSERT_TRUE(screen);
    // The header is rebuilt after the load has ended, not with it.
    EXPECT_TRUE(awaitCondition(
        [&] {
            auto *menu = screen->findChild<QToolButton *>(u"history-export"_s);
            return menu && menu->isEnabled();
        },
        kLoadLimit));
    HistoryExportActions *exports = screen->exports();

    exports->_export(u"csv"_s);
    ASSERT_TRUE(exported(screen));
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.at(0).name.startsWith(u"history_Truck_7_"_s))
        << saved.at(0).name.toStdString();
    EXPECT_TRUE(saved.at(0).bytes.startsWith("\xEF\xBB\xBF\"Time\",\"Event\""));
    // Line breaks stand between rows and none follows the last, so the header plus n records hold
    // n breaks: 3 records make 4 lines and 3 breaks.
    EXPECT_EQ(saved.at(0).bytes.count("\r\n"),
              qsizetype(screen->controller()->history()->records().size()));
    EXPECT_EQ(message(screen), u"Saved "_s + saved.at(0).name);

    exports->_export(u"pdf"_s);
    // The report has to come from the platform, so the export must still be running when `_export`
    // returns.
    EXPECT_TRUE(exports->exporting());
    ASSERT_TRUE(exported(screen));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(saved.at(1).name.startsWith(u"trips_Truck_7_"_s));
    EXPECT_TRUE(saved.at(1).name.endsWith(u".pdf"_s));
    EXPECT_TRUE(saved.at(1).bytes.startsWith("%PDF-"));
    // One request is kept for each path, so this one is read before another export is started.
    const DemoRequest &request = demo().state().feature<DemoMapEndpoints>().lastRequests.value(
        u"/map-view/trips-export/"_s);
    const QJsonObject body = request.json()->object();
    EXPECT_EQ(body.value(u"format"), u"pdf"_s);
    EXPECT_EQ(body.value(u"action"), u"download"_s);
    EXPECT_EQ(body.value(u"timezone_label"), u"Australia/Brisbane"_s);
    EXPECT_EQ(body.value(u"distance_unit"), u"km"_s);
    EXPECT_FALSE(body.value(u"rows").toArray().isEmpty());

    cancelSave = true;
    // A marker text: a cancelled save must leave the message line as it was, neither "Saved ..."
    // nor an error.
    screen->_historyMessage(u"before"_s);
    exports->_export(u"excel"_s);
    ASSERT_TRUE(exported(screen));
    ASSERT_EQ(saved.size(), 3);
    EXPECT_TRUE(saved.at(2).name.endsWith(u".xlsx"_s));
    // A zip container whose directory ends the file.
    EXPECT_TRUE(saved.at(2).bytes.startsWith("PK\x03\x04"));
    // A zip's end record is 22 bytes long when the archive has no comment, and starts with this
    // signature. In a file of 1000 bytes it would be found at offset 978.
    EXPECT_EQ(saved.at(2).bytes.mid(saved.at(2).bytes.size() - 22, 4), QByteArray("PK\x05\x06"));
    EXPECT_EQ(message(screen), u"before"_s);
}

TEST_F(HistoryExportTabTest, aReportIsSentByEmailAndABadRecipientIsRefused)
{
    AssetHistoryScreen *screen = openHistory();
    ASSERT_TRUE(screen);
    HistoryExportActions *exports = screen->exports();
    // Drives the dialog once: opens it, picks the format, tries blank recipients, then sends to
    // the real ones. It returns after the last click without waiting for the export, so the caller
    // waits for the message.
    const auto send = [&](const QString &recipients, bool excel) {
        exports->_export(u"email"_s);
        HistoryEmailDialog *dialog = nullptr;
        EXPECT_TRUE(awaitCondition([&] {
            // A dialog from an earlier call may still be a child of the screen, hidden, so just a
            // visible one counts.
            for (HistoryEmailDialog *open : screen->findChildren<HistoryEmailDialog *>()) {
                if (open->isVisible())
                    dialog = open;
            }
            return dialog != nullptr;
        }));
        // The failed expectation above is already recorded; leaving here keeps the rest from using
        // a null dialog.
        if (!dialog)
            return;
        auto *sendButton = dialog->findChild<QPushButton *>(u"history-export-send"_s);
        EXPECT_EQ(sendButton->text(), u"Send PDF"_s);
        if (excel)
            dialog->setFormat(u"excel"_s);
        if (excel && screenshotsWanted())
            saveScreenshot(dialog, u"history-export-email-dialog"_s);
        EXPECT_EQ(sendButton->text(), excel ? u"Send Excel"_s : u"Send PDF"_s);
        // Blanks count as no recipient: the click must leave the dialog open.
        dialog->findChild<QLineEdit *>(u"history-export-recipients"_s)->setText(u"   "_s);
        sendButton->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit *>(u"history-export-recipients"_s)->setText(recipients);
        sendButton->click();
    };
    // The outer blanks are there to be trimmed; both the message and the request's `email_to` must
    // come without them.
    send(u" ops@example.com, boss@example.com "_s, true);
    // The export starts once the dialog has closed.
    ASSERT_TRUE(awaitCondition(
        [&] { return message(screen) == u"Report sent to ops@example.com, boss@example.com"_s; },
        kLoadLimit))
        << message(screen).toStdString();
    const QJsonObject body = demo()
                                 .state()
                                 .feature<DemoMapEndpoints>()
                                 .lastRequests.value(u"/map-view/trips-export/"_s)
                                 .json()
                                 ->object();
    EXPECT_EQ(body.value(u"action"), u"email"_s);
    EXPECT_EQ(body.value(u"format"), u"excel"_s);
    EXPECT_EQ(body.value(u"email_to"), u"ops@example.com, boss@example.com"_s);
    // A report sent by e-mail must not pass through the save panel.
    EXPECT_TRUE(saved.isEmpty());

    // Text that is not blank gets past the dialog's own check, so the refusal comes from the
    // platform.
    send(u"not an address"_s, false);
    // The platform refuses it (400); the screen says the export failed.
    EXPECT_TRUE(awaitCondition([&] { return message(screen).startsWith(u"Could not export: "_s); },
                               kLoadLimit))
        << message(screen).toStdString();
    // A failed export must end the exporting state too, or the next one could not be told from it.
    EXPECT_TRUE(exported(screen));
    EXPECT_TRUE(saved.isEmpty());
}
