#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/records/maintenance_evidence_screen.h"
#include "app/maintenance/records/maintenance_evidence_state.h"
#include "app/maintenance/records/maintenance_evidence_viewer.h"
#include "app/maintenance/records/maintenance_note_dialog.h"
#include "platform/image_picker/image_picker.h"
#include "tests/app/maintenance_records/record_tools_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

using namespace std::chrono_literals;

// Hands out a JPEG of the size asked for.
class SizedPicker : public ImagePicker
{
public:
    // The options are stored before any bytes are made, so a test can check the limits the app
    // asked for even when the picked image is then refused.
    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickOptions options) override
    {
        asked = options;
        // Only the three signature bytes mark this as a JPEG; the rest is filler that no decoder
        // could show. The signature is part of the size: 4096 gives 3 + 4093 bytes.
        QByteArray bytes("\xFF\xD8\xFF", 3);
        bytes.append(QByteArray(size - 3, 'j'));
        co_return PickedImage {QStringLiteral("reference.jpg"), bytes};
    }
    // Length of the whole file in bytes, which must be at least 3. Set it before the click that
    // opens the picker.
    qsizetype size = 2048;
    // Holds the last call's options. Reset it between rounds, or a wait on it passes at once on
    // the values of the round before.
    ImagePickOptions asked;
};

// One save request as it arrived over the channel, kept so that a test can check its name, type
// and content.
struct SavedFile
{
    QString name;
    QString mime;
    QByteArray bytes;
};

// The list lives as long as the process and is shared by the tests in it, so SetUp empties it, and
// a test that saves once per round must empty it for each round.
QList<SavedFile> &savedFiles()
{
    static QList<SavedFile> saved;
    return saved;
}

// The host's save panel: it writes every file it is given.
QCoro::Task<QVariant> hostSave(MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    savedFiles().append({arguments.value("name").toString(),
                         arguments.value("mime_type").toString(),
                         arguments.value("bytes").toByteArray()});
    // The reply is a path, as if the file had been written there. Nothing reaches the disk; the
    // bytes are only kept in the list.
    co_return QStringLiteral("/home/demo/") + arguments.value("name").toString();
}

// Adds a picker of adjustable size, a host that accepts saves, and a way to open the screen with
// its first data loaded.
class EvidenceTest : public RecordToolsTest
{
protected:
    void SetUp() override
    {
        RecordToolsTest::SetUp();
        // The engine is given the picker, and the fixture keeps a plain pointer that it does not
        // delete, just to set the size and read the options.
        picker = new SizedPicker;
        engine.registerPlugin(picker);
        host.setMethodCallHandler([](MethodCall call) { return hostSave(std::move(call)); });
        savedFiles().clear();
    }

    // Shows the navigator, pushes the screen for a record of the section, and returns once the
    // first read is done. The result is nullptr when that takes more than 5 s, so callers assert
    // it before use.
    MaintenanceEvidenceScreen *open(const QString &section, const QString &resource,
                                    CVTheme theme = CVTheme::light)
    {
        showNavigator(theme, {1000, 760});
        // The task of the pushed screen is kept because it yields the screen's result on closing;
        // the guide history test awaits the last one to get an order id.
        shown.push_back(showMaintenanceEvidenceScreen(
            root, context(), MaintenanceToolRequest {resource, record(section), std::nullopt}));
        if (!awaitCondition(
                [&] {
                    // The screen may not be on top yet, so the pointer is checked before its
                    // state. Data alone is not enough, as a read may still be running.
                    auto *screen = top<MaintenanceEvidenceScreen>();
                    return screen && screen->state()->data() && !screen->state()->loading();
                },
                5s))
            return nullptr;
        return top<MaintenanceEvidenceScreen>();
    }

    // Must stay above the channel, which takes the engine's address when it is built. Members are
    // destroyed in reverse, so the channel also goes before the engine.
    UiEngine engine;
    MethodChannel host {QStringLiteral("corvessen/map_files"), MethodChannel::Side::Host, &engine};
    SizedPicker *picker = nullptr;
};

// A key only the reply of each tool carries.
QString markOf(const QString &resource)
{
    if (resource == u"documents")
        return QStringLiteral("kinds");
    if (resource == u"comments")
        return QStringLiteral("can_edit");
    if (resource == u"guide_tools")
        return QStringLiteral("can_copy");
    // Reached for "evidence" but also for any name not listed above, so a new tool needs a branch
    // of its own.
    return QStringLiteral("can_upload");
}

// The section to open, the tool whose reply is held back, and the tool switched to while that
// reply is still on its way.
struct OutOfOrder
{
    const char *section;
    const char *first;
    const char *second;
};

class EvidenceOutOfOrderTest : public EvidenceTest, public testing::WithParamInterface<OutOfOrder>
{
};

// Checks two races: a slow reply that arrives after a newer one, and a slow reply that arrives
// after the screen has closed.
TEST_P(EvidenceOutOfOrderTest, TheNewestReadWinsAndNothingAppliesAfterClose)
{
    const OutOfOrder rows = GetParam();
    MaintenanceEvidenceScreen *screen = open(rows.section, rows.first);
    ASSERT_TRUE(screen);
    MaintenanceEvidenceState *state = screen->state();
    ASSERT_EQ(state->resource(), QString::fromLatin1(rows.first));

    // The delays go to the coming reads in order: the reload of the first tool is held for 400 ms
    // and the read of the second tool is answered at once.
    knobs().delays = {400ms, 0ms};
    state->load();
    state->changeResource(rows.second);
    ASSERT_TRUE(awaitCondition([&] { return !state->loading(); }, 5s));
    // Loading has already ended with the second reply. Waiting 600 ms outlasts the 400 ms delay,
    // so the late reply has come in before the checks; without the pause they would pass too early
    // to prove anything.
    pause(600ms);
    EXPECT_EQ(state->resource(), QString::fromLatin1(rows.second));
    EXPECT_TRUE(state->data()->contains(markOf(rows.second)));
    EXPECT_FALSE(state->data()->contains(markOf(rows.first))) << "the late reply was dropped";

    knobs().delays = {400ms};
    // A QPointer turns null when its object is destroyed, so the end of the state can be seen
    // without touching freed memory. The plain state pointer must not be used after the click on
    // back.
    QPointer<MaintenanceEvidenceState> watched(state);
    state->load();
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-back")));
    ASSERT_TRUE(awaitCondition([&] { return !watched; }, 5s));
    // Again longer than the delay, so the reply lands when its state is already gone.
    pause(600ms);
    // The callback itself is tested here, not called: it must become empty once the closed screen
    // has withdrawn it.
    EXPECT_TRUE(awaitCondition([&] { return !ready; }, 5s)) << "the registrations went";
}

// Between them the three pairs use all four tools that markOf tells apart, with guide_tools opened
// on a guide and comments on an order.
INSTANTIATE_TEST_SUITE_P(Tools, EvidenceOutOfOrderTest,
                         testing::Values(OutOfOrder {"orders", "evidence", "documents"},
                                         OutOfOrder {"orders", "documents", "comments"},
                                         OutOfOrder {"guides", "evidence", "guide_tools"}));

// Follows a generated PDF from preview to saved file in both themes, and checks that the screen
// can't be closed while the save runs.
TEST_F(EvidenceTest, AGeneratedPdfIsShownAndSaved)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        SCOPED_TRACE(int(theme));
        // The second theme runs in the same test, so without this the check for exactly one saved
        // file would find two.
        savedFiles().clear();
        MaintenanceEvidenceScreen *screen
            = open(QStringLiteral("orders"), QStringLiteral("documents"), theme);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-preview-summary")));
        ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceEvidenceViewer>(); }, 5s));
        auto *viewer = top<MaintenanceEvidenceViewer>();
        // The viewer is on top before its document is ready, so the page count is waited for and
        // not read at once.
        ASSERT_TRUE(awaitCondition([&] { return viewer->pdfPageCount() > 0; }, 5s));
        EXPECT_EQ(viewer->pdfPageCount(), 1);
        EXPECT_FALSE(viewer->error());
        pause(200ms);
        saveScreenshot(navigator.get(),
                       theme == CVTheme::dark ? QStringLiteral("evidence-pdf-dark")
                                              : QStringLiteral("evidence-pdf-light"));

        ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-save")));
        // Checked straight after the click, with no wait, because the save has to count as running
        // from its start. While the count is 1, both an update and a close are refused.
        EXPECT_EQ(screen->state()->previewSaves(), 1);
        EXPECT_FALSE(screen->canPrepareUpdate());
        EXPECT_FALSE(awaitTask(guard())) << "no close while a save runs";
        ASSERT_TRUE(awaitCondition([&] { return !viewer->saving(); }, 5s));
        EXPECT_EQ(screen->state()->previewSaves(), 0);
        ASSERT_EQ(savedFiles().size(), 1);
        // PDF files begin with these bytes, so this shows that the document itself reached the
        // host and not an encoded form of it.
        EXPECT_TRUE(savedFiles().first().bytes.startsWith("%PDF-"));
        EXPECT_EQ(savedFiles().first().mime, QStringLiteral("application/pdf"));
        EXPECT_TRUE(savedFiles().first().name.endsWith(u".pdf"));
        // Closes the viewer only. The evidence screen beneath must come back, and with no save
        // running its guard allows a close again.
        navigator->pop();
        ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceEvidenceScreen>(); }, 5s));
        EXPECT_TRUE(awaitTask(guard()));
    }
}

// Ticks 32 before 31 and expects that same order in the request, so sorting the ids would fail
// here.
TEST_F(EvidenceTest, APdfIsEmailedToTheTickedRecipientsInTheirOrder)
{
    MaintenanceEvidenceScreen *screen = open(QStringLiteral("orders"), QStringLiteral("documents"));
    ASSERT_TRUE(screen);
    // With no recipient ticked there is nobody to send to, so the button starts disabled.
    EXPECT_FALSE(find(QStringLiteral("maintenance-evidence-email-summary"))->isEnabled());
    for (const QString &id : {QStringLiteral("32"), QStringLiteral("31")}) {
        ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-recipient-") + id));
        // Each tick is waited for before the next, which fixes the order the request is compared
        // with.
        ASSERT_TRUE(
            awaitCondition([&] { return screen->state()->selectedRecipients().contains(id); }, 5s));
    }
    EXPECT_FALSE(screen->canPrepareUpdate()) << "ticked recipients are unsaved input";
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-email-summary")));
    ASSERT_TRUE(awaitCondition([&] { return find("maintenance-evidence-send-email"); }, 5s));
    bool asked = false;
    // The question is looked for only on the current route, so a label of the screen beneath can't
    // match. One hit is enough, as the flag stays true once set.
    for (QLabel *label : navigator->currentRoute()->findChildren<QLabel *>())
        asked = asked || label->text() == u"Send to 2 selected recipients?";
    EXPECT_TRUE(asked);
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-send-email")));
    // The selection empties after sending, and this is also the sign that the request is complete
    // and can be read.
    ASSERT_TRUE(
        awaitCondition([&] { return screen->state()->selectedRecipients().isEmpty(); }, 5s));
    const QList<QJsonObject> sent = knobs().writeBodies(QStringLiteral("email"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("data").toObject(),
              (QJsonObject {{"kind", "summary"},
                            {"recipient_ids", QJsonArray {"32", "31"}},
                            {"section", "orders"}}));
    // The ticks were the unsaved input, so an update is allowed again once they are gone.
    EXPECT_TRUE(awaitCondition([&] { return screen->canPrepareUpdate(); }, 5s));
}

// Four different faults in the reply, from wrong content to a wrong name, encoding or type, must
// all end in the same general message with no viewer opened.
TEST_F(EvidenceTest, AFileThatFailsItsChecksIsNotShown)
{
    MaintenanceEvidenceScreen *screen = open(QStringLiteral("orders"), QStringLiteral("documents"));
    ASSERT_TRUE(screen);
    for (const auto bad :
         {DemoMaintenanceEvidence::BadFile::notPdf, DemoMaintenanceEvidence::BadFile::name,
          DemoMaintenanceEvidence::BadFile::base64, DemoMaintenanceEvidence::BadFile::type}) {
        demo().state().feature<DemoMaintenanceEvidence>().badFile = bad;
        ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-preview-summary")));
        ASSERT_TRUE(awaitCondition([&] { return screen->state()->error().has_value(); }, 5s));
        EXPECT_EQ(*screen->state()->error(), maintenanceFallbackMessage());
        EXPECT_FALSE(top<MaintenanceEvidenceViewer>());
    }
}

// The server's reply is held to the size limit too, not only the images a user picks.
TEST_F(EvidenceTest, AnImageOver4MiBFromTheServerIsNotShown)
{
    MaintenanceEvidenceScreen *screen = open(QStringLiteral("orders"), QStringLiteral("evidence"));
    ASSERT_TRUE(screen);
    demo().state().feature<DemoMaintenanceEvidence>().badFile
        = DemoMaintenanceEvidence::BadFile::oversize;
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-view-signature:1")));
    ASSERT_TRUE(awaitCondition([&] { return screen->state()->error().has_value(); }, 8s));
    EXPECT_FALSE(top<MaintenanceEvidenceViewer>());
    // A failed view must release the screen. After a successful one it stays busy until the viewer
    // closes.
    EXPECT_FALSE(screen->state()->busy());
}

// The row is named by the full id q71:photo:301, but the request must carry only 301, the piece
// after the last colon.
TEST_F(EvidenceTest, APhotoWhoseIdHoldsColonsIsRemovedByItsLastPiece)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark})
        if (open(QStringLiteral("orders"), QStringLiteral("evidence"), theme))
            saveScreenshot(navigator.get(),
                           theme == CVTheme::dark ? QStringLiteral("evidence-photos-dark")
                                                  : QStringLiteral("evidence-photos-light"));
    // The loop has opened the screen twice; the test goes on with the one on top, which is the
    // dark one if both opened.
    MaintenanceEvidenceScreen *screen = top<MaintenanceEvidenceScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-remove-q71:photo:301")));
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-confirm-remove")));
    // The busy phase is seen first, so the next wait can't mistake the idle moment before the
    // removal for its end.
    ASSERT_TRUE(awaitCondition([&] { return screen->state()->busy(); }, 5s));
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Both are needed: the request must be over and the row gone from the refreshed list.
            return !screen->state()->busy()
                && !find<QWidget>("maintenance-evidence-item-q71:photo:301");
        },
        5s));
    const QList<QJsonObject> removed = knobs().writeBodies(QStringLiteral("remove_photo"));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().value("data").toObject(),
              (QJsonObject {{"section", "orders"}, {"photo_id", "301"}}));
    // An id without a colon is its own last piece and comes back unchanged.
    EXPECT_EQ(maintenanceEvidencePhotoId(QStringLiteral("301")), QStringLiteral("301"));
    EXPECT_FALSE(screen->state()->error());
    EXPECT_FALSE(find(QStringLiteral("maintenance-evidence-remove-signature:1")))
        << "the signature cannot be removed";
}

// Tries an image one byte over the limit, then a small one, then a large one again, to show that a
// refusal neither sends anything nor blocks the next try.
TEST_F(EvidenceTest, AReferenceImageOver4MiBIsRefusedAndASmallerOneIsSent)
{
    MaintenanceEvidenceScreen *screen = open(QStringLiteral("guides"), QStringLiteral("evidence"));
    ASSERT_TRUE(screen);
    // 4 MiB is 4 x 1024 x 1024 = 4194304 bytes, so the first size is the smallest that must be
    // refused.
    for (const qsizetype size : {qsizetype(4194305), qsizetype(4096)}) {
        SCOPED_TRACE(size);
        picker->size = size;
        ASSERT_TRUE(awaitCondition([&] { return find("maintenance-evidence-upload"); }, 5s));
        ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-upload")));
        ASSERT_TRUE(
            awaitCondition([&] { return find<QComboBox>("maintenance-evidence-question"); }, 5s));
        // The third entry must lead to question 52 in the request checked below.
        find<QComboBox>(QStringLiteral("maintenance-evidence-question"))->setCurrentIndex(2);
        // Counted before the image is chosen, so that the requests caused by this round can be
        // told from earlier ones.
        const qsizetype before = knobs().requests.size();
        ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-choose-image")));
        // A quality of 88 proves that the picker was called in this round, as the options are
        // reset at the end of each.
        ASSERT_TRUE(awaitCondition([&] { return picker->asked.quality == 88; }, 5s));
        EXPECT_EQ(picker->asked.maxWidth, 2400);
        EXPECT_EQ(picker->asked.maxHeight, 2400);
        ASSERT_TRUE(awaitCondition(
            [&] {
                // A round ends either with an error or with at least two new requests. With 3
                // before the click the count must reach 5, so the upload alone does not end the
                // wait.
                return !screen->state()->busy() && !screen->state()->loading()
                    && (screen->state()->error() || knobs().requests.size() > before + 1);
            },
            5s));
        picker->asked = {};
    }
    // Covers both rounds, so a single entry means that only the second image went out.
    const QList<QJsonObject> uploads = knobs().writeBodies(QStringLiteral("upload_reference"));
    ASSERT_EQ(uploads.size(), 1) << "the large image was not sent";
    const QJsonObject data = uploads.first().value("data").toObject();
    EXPECT_EQ(data.value("question_id"), "52");
    // Decoding the text gives back all 4096 bytes, so the picked file was neither cut nor padded
    // on its way.
    EXPECT_EQ(QByteArray::fromBase64(data.value("image").toString().toLatin1()).size(), 4096);
    // The successful upload has to clear the message left by the refused one. The wait in the last
    // round relies on this, since it looks for any error.
    EXPECT_FALSE(screen->state()->error());

    picker->size = 4194305;
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-upload")));
    ASSERT_TRUE(
        awaitCondition([&] { return find<QComboBox>("maintenance-evidence-question"); }, 5s));
    find<QComboBox>(QStringLiteral("maintenance-evidence-question"))->setCurrentIndex(1);
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-choose-image")));
    ASSERT_TRUE(awaitCondition([&] { return screen->state()->error().has_value(); }, 5s));
    EXPECT_EQ(*screen->state()->error(), QStringLiteral("Choose an image smaller than 4 MB."));
}

// A reference whose image has gone gives its own message, and the screen must then still be able
// to open another one.
TEST_F(EvidenceTest, AReferenceImageNoLongerLinkedOpensNoViewer)
{
    MaintenanceEvidenceScreen *screen = open(QStringLiteral("guides"), QStringLiteral("evidence"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-view-ref:gone")));
    ASSERT_TRUE(awaitCondition([&] { return screen->state()->error().has_value(); }, 5s));
    EXPECT_EQ(*screen->state()->error(),
              QStringLiteral("This reference image is no longer linked to an available guide."));
    // If the failed view left the screen busy, the next one could not be relied on to start.
    EXPECT_FALSE(screen->state()->busy());
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-view-ref:51")));
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceEvidenceViewer>(); }, 5s));
    auto *viewer = top<MaintenanceEvidenceViewer>();
    // Decoded on a worker, under the progress bar.
    ASSERT_TRUE(awaitCondition([&] { return !viewer->decoding(); }, 5s));
    EXPECT_FALSE(viewer->image().isNull());
    // The view lasts until its viewer is popped, not just until the image has loaded.
    EXPECT_TRUE(screen->state()->busy()) << "busy while its viewer is open";
    navigator->pop();
    ASSERT_TRUE(awaitCondition([&] { return !screen->state()->busy(); }, 5s));
}

// Takes one note through its checks, its length limit, a close that is called off, and the save,
// then resolves a comment with no notes.
TEST_F(EvidenceTest, AHandoverNoteIsCheckedGuardedAndSentTrimmed)
{
    MaintenanceEvidenceScreen *screen = open(QStringLiteral("orders"), QStringLiteral("comments"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-add-note")));
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceNoteDialog>(); }, 5s));
    auto *dialog = top<MaintenanceNoteDialog>();
    // Spaces alone count as no note, so the dialog stays open and shows its error.
    dialog->field()->setPlainText(QStringLiteral("   "));
    ASSERT_TRUE(click(QStringLiteral("maintenance-note-save")));
    EXPECT_EQ(dialog->error(), QStringLiteral("Enter a handover note."));
    // One character too many, even when set from code: the field itself cuts the text to 4000, so
    // the save never sees a longer one.
    dialog->field()->setPlainText(QString(4001, u'n'));
    EXPECT_EQ(dialog->field()->toPlainText().size(), 4000);

    dialog->field()->setPlainText(QStringLiteral("  Trailer lights flicker.  "));
    EXPECT_FALSE(ready()) << "an open note keeps the tab from an update";
    // The guard waits for an answer from the user, so it is started here and awaited only after
    // the click. Awaiting it at once would block before the click could be made.
    QCoro::Task<bool> closing = guard();
    ASSERT_TRUE(click(QStringLiteral("maintenance-tool-cancel"))) << "the dialog's own question";
    // Cancelling the question means the close is refused, and the dialog with its text must still
    // be there.
    EXPECT_FALSE(awaitTask(std::move(closing)));
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceNoteDialog>(); }, 5s));

    ASSERT_TRUE(click(QStringLiteral("maintenance-note-save")));
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceEvidenceScreen>(); }, 5s));
    // The spaces typed around the note must be gone from the request.
    const QList<QJsonObject> saves = knobs().writeBodies(QStringLiteral("save"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().value("data").toObject(),
              (QJsonObject {{"notes", "Trailer lights flicker."}}));
    EXPECT_TRUE(awaitCondition([&] { return ready(); }, 5s));

    // Resolving may leave the notes empty.
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-resolve-1")));
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceNoteDialog>(); }, 5s));
    ASSERT_TRUE(click(QStringLiteral("maintenance-note-save")));
    ASSERT_TRUE(awaitCondition([&] { return !knobs().writeBodies("clear").isEmpty(); }, 5s));
    // The empty notes are still sent as a key, and the comment id goes as a number, not as text.
    EXPECT_EQ(knobs().writeBodies(QStringLiteral("clear")).first().value("data").toObject(),
              (QJsonObject {{"clear_notes", ""}, {"comment_id", 1}}));
}

// Opening a work order from the history closes this screen, so a ticked question must first bring
// up the discard question.
TEST_F(EvidenceTest, AGuideHistoryRowOpensItsWorkOrderAfterTheDiscardQuestion)
{
    MaintenanceEvidenceScreen *screen
        = open(QStringLiteral("guides"), QStringLiteral("guide_tools"));
    ASSERT_TRUE(screen);
    auto *source = find<QComboBox>(QStringLiteral("maintenance-evidence-source"));
    ASSERT_TRUE(source);
    source->setCurrentIndex(1);
    // QComboBox sends activated only when a user chooses an entry, not when code sets the index,
    // so the signal is sent by hand.
    Q_EMIT source->activated(1);
    ASSERT_TRUE(awaitCondition([&] { return find("maintenance-evidence-question-81"); }, 5s));
    // The tick is what gives the screen something to lose.
    find(QStringLiteral("maintenance-evidence-question-81"))->click();
    // The id is taken from the same demo records the server uses, so the test does not depend on a
    // fixed number.
    const QString order
        = demoMaintenanceRecords(knobs(), kClient, "orders").first().value("id").toString();
    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-order-") + order));
    ASSERT_TRUE(click(QStringLiteral("maintenance-tool-cancel")));
    // Gives a wrong close time to happen before the screen is looked for.
    pause(100ms);
    EXPECT_TRUE(top<MaintenanceEvidenceScreen>()) << "Keep editing stays";

    ASSERT_TRUE(click(QStringLiteral("maintenance-evidence-order-") + order));
    ASSERT_TRUE(click(QStringLiteral("maintenance-discard-changes")));
    // The screen closes with the order's id as its result, which is how its opener learns where to
    // go next.
    EXPECT_EQ(awaitTask(std::move(shown.back())), order);
}

} // namespace
