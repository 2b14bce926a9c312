// The checklist screen with real widgets offscreen over a cache synced from
// the demo platform, a real queue and drafts in a temporary folder, and the
// drain that takes what it stored to the platform.
#include "app/config/environment_storage.h"
#include "app/desktop/windows_update_lifecycle.h"
#include "app/prestart/cache/document_cache.h"
#include "app/prestart/checklist/document_viewer_screen.h"
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_result_screen.h"
#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/sync/queue_drain.h"
#include "app/prestart_data/sync/sync_service.h"
#include "app/signature/signature_controller.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tests/support/form_wheel.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace prestart_test;
using namespace std::chrono_literals;

namespace {

// Stands in for the file chooser and finishes at once. The path is taken by value so that the
// coroutine owns its copy.
QCoro::Task<std::optional<QString>> chosen(QString path)
{
    co_return path;
}

// Sets up an enrolled handset with a synced cache and an asset whose only guide is guide 1, and
// gives the tests helpers that work the screen through its real widgets. The tests usually call
// open, fillIn, readDocument and sign in that order, which is also the order in which the screen
// names what is missing. Photos can come from two sources, the file chooser or the host channel,
// and each source has its own image.
class ChecklistScreenTest : public HandsetTest
{
protected:
    // The order matters: the handset is enrolled before the sync runs, and the sync must finish
    // before an asset can be looked up in the cache.
    void SetUp() override
    {
        HandsetTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        enrolDirectly();
        cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
        auto sync = std::make_shared<SyncService>(capabilities, api(), cache, queue(),
                                                  [] { return true; });
        awaitTask(sync->run(true, QDateTime::currentDateTimeUtc()), 60s);
        // Takes the first asset that works offline, has guide 1 and no other, and needs no
        // qualifications, so that a ticket requirement cannot get in the way of the checklist.
        for (const CachedAsset &candidate : cache->searchAssets(QString())) {
            if (candidate.offlineEligible && cache->guideIdsFor(candidate.id) == QList<qint64> {1}
                && !cache->requiresQualifications(candidate.id)) {
                asset = candidate;
                break;
            }
        }
        // The id is still 0 if no asset matched. A fatal failure in SetUp keeps the test body from
        // running, but TearDown still runs, and deleting the null navigator there does nothing.
        ASSERT_NE(asset.id, 0);
        picked = writeImage(QStringLiteral("picked.png"), Qt::darkGreen);
        hostPhoto = writeImage(QStringLiteral("host.JPG"), Qt::darkBlue);
        navigator = new Navigator;
        navigator->resize(720, 1300);
        root = navigator->push(new Route(QStringLiteral("/"), new QWidget));
        navigator->show();
    }

    // Lets queued shows and layouts run before a screenshot.
    static void settle()
    {
        // The condition is never true, so this takes the full 300 ms.
        awaitCondition([] { return false; }, 300ms);
    }

    // The maximum is known only after the layout has run, which is why the tests call settle
    // first.
    static void scrollToEnd(QWidget *screen)
    {
        QScrollBar *bar = screen->findChild<QScrollArea *>()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    void TearDown() override
    {
        // The widgets go first, while the queue, the cache and the folder they were given still
        // exist. The short wait after it gives deferred deletions time to run before the base
        // class tears down the rest.
        delete navigator;
        awaitCondition([] { return false; }, 50ms);
        HandsetTest::TearDown();
    }

    QString writeImage(const QString &name, Qt::GlobalColor colour) const
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QDir(folder()).filePath(name);
        // The format follows the ending: "png" in lower case gives a PNG, and other names, such as
        // host.JPG, give a JPEG.
        image.save(path, name.endsWith(u"png") ? "PNG" : "JPEG");
        return path;
    }

    // Pushes a fresh checklist screen for the chosen asset and returns it once it has looked for a
    // draft. A test can therefore open, pop and open again to meet its own draft. The check at the
    // end is an EXPECT because ASSERT cannot be used in a function that returns a value.
    PrestartScreen *open(CVTheme theme = CVTheme::light)
    {
        PrestartScreenInputs inputs;
        inputs.asset = asset;
        // Guide 1 is the one that SetUp required of the asset.
        inputs.bundle = cache->guide(1);
        inputs.cache = cache;
        inputs.queue = queue();
        inputs.supportDirectory = folder();
        inputs.platformOrigin = demo().origin().toString();
        // This callback and the next hold the fixture itself, so the screen must be gone before
        // the fixture is; TearDown sees to that.
        inputs.onRecorded = [this] { ++recorded; };
        inputs.chooseFile = [this] { return chosen(picked); };
        platformTheme().setValue(theme);
        CVThemeHost *host = themedPrestartPage<PrestartScreen>(std::move(inputs));
        // The route receives the theme host and the screen is the host's child. The cast relies on
        // the type given to themedPrestartPage just above.
        auto *screen = static_cast<PrestartScreen *>(host->child());
        pushed = navigator->push(new Route(PrestartScreen::kRouteName, host));
        EXPECT_TRUE(awaitCondition([screen] { return !screen->drafts().loading(); }));
        return screen;
    }

    // Finds a widget by object name, a button unless another type is given. Hidden widgets are
    // found as well, so a test that cares whether something is shown has to ask isVisible itself.
    template<typename T = QAbstractButton> static T *child(QWidget *in, const QString &name)
    {
        T *found = in->findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // Finds a button by its text and takes only a visible one. Several cards have the same texts,
    // so callers pass the narrowest parent they can.
    static QAbstractButton *button(QWidget *in, const QString &text)
    {
        // Widgets added to a shown layout appear on the next turn.
        QCoreApplication::processEvents();
        for (QAbstractButton *candidate : in->findChildren<QAbstractButton *>()) {
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    // The index counts from 0 while the demo's question ids start at 11, so card 2 is question 13.
    static QWidget *card(PrestartScreen *screen, int index)
    {
        return child<QWidget>(screen,
                              QStringLiteral("prestart-question-") + QString::number(index));
    }

    void answer(PrestartScreen *screen, int index, const QString &choice)
    {
        button(card(screen, index), choice)->click();
    }

    // Question 13 of the demo guide allows "No, but still operational";
    // 12 and 14 ask for a photo on Yes.
    void fillIn(PrestartScreen *screen, bool withHost)
    {
        // Answers the four questions, adds the photos, hours and observer, and leaves only the
        // document and the signature open.
        answer(screen, 0, QStringLiteral("Yes"));
        answer(screen, 1, QStringLiteral("Yes"));
        // This answer is still a No, so the question needs notes and a photo.
        answer(screen, 2, QStringLiteral("No, but still operational"));
        auto *notes = child<QPlainTextEdit>(card(screen, 2), QStringLiteral("prestart-notes"));
        QTest::keyClicks(notes, QStringLiteral("Small drip near the pump"));
        answer(screen, 3, QStringLiteral("Yes"));
        // Cards 1 and 3 need a photo for their Yes, and card 2 needs one for its fault. Card 0
        // needs none.
        for (const int index : {1, 2, 3}) {
            // With the host in use, cards 1 and 3 get their photo over the channel. Card 2 has an
            // empty handler, so its photo comes from the file chooser instead.
            host.setMethodCallHandler(withHost && index != 2 ? hostHandler() : MethodCallHandler());
            button(card(screen, index), QStringLiteral("Choose the required photo"))->click();
            // The photo arrives later than the click. Waiting here keeps the next round from
            // swapping the handler while this one is still in use.
            EXPECT_TRUE(awaitCondition(
                [&] { return !screen->checklist().questions[index].photos.isEmpty(); }));
        }
        auto *hours = child<QLineEdit>(screen, QStringLiteral("prestart-meter-h"));
        QTest::keyClicks(hours, QStringLiteral("1234.5"));
        auto *observer = screen->findChild<QComboBox *>();
        // The signal is sent by hand because setting the index from code does not emit activated,
        // which stands for a choice made by the user.
        Q_EMIT observer->activated(0);
    }

    // Plays the host's side of the photo channel. A discardCapture call is noted with its path,
    // and any other call is answered with the host's image.
    MethodCallHandler hostHandler()
    {
        return [this](MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == u"discardCapture") {
                discarded.append(call.arguments.toMap().value(QStringLiteral("path")).toString());
                co_return QVariant();
            }
            co_return QVariant(hostPhoto);
        };
    }

    // Opens document 401, waits until it can be confirmed and confirms it. A failed ASSERT in here
    // leaves only this helper, and the calling test goes on.
    void readDocument(PrestartScreen *screen)
    {
        child(screen, QStringLiteral("prestart-document-401"))->click();
        QWidget *viewer = nullptr;
        ASSERT_TRUE(awaitCondition(
            [&] {
                // The viewer is looked up on each poll because it may not exist yet when the first
                // one runs. The long limit leaves time to fetch and render the document.
                viewer
                    = navigator->findChild<QWidget *>(QStringLiteral("prestart-document-viewer"));
                return viewer
                    && viewer->findChild<QWidget *>(QStringLiteral("prestart-document-read"))
                    && viewer->findChild<QWidget *>(QStringLiteral("prestart-document-read"))
                           ->isVisible();
            },
            20s));
        saveScreenshot(navigator, QStringLiteral("prestart-document-viewer"));
        child(viewer, QStringLiteral("prestart-document-read"))->click();
        ASSERT_TRUE(
            awaitCondition([&] { return screen->checklist().signedDocuments.contains(401); }));
    }

    // Draws straight into the controller without mouse events. Call it last: a draft does not keep
    // the signature, so a screen that is reopened needs it again.
    static void sign(PrestartScreen *screen)
    {
        SignatureController &signature = screen->checklist().signature();
        signature.startStroke({20, 40});
        signature.extendStroke({120, 80});
        signature.extendStroke({220, 30});
    }

    // Reads the text from the label, so the tests check what the operator sees and not only what
    // the checklist would answer.
    QString reason(PrestartScreen *screen)
    {
        return child<QLabel>(screen, QStringLiteral("prestart-reason"))->text();
    }

    // The engine is declared before the channel that points to it. Members are destroyed in
    // reverse order, so the channel goes first.
    UiEngine engine;
    MethodChannel host {QStringLiteral("corvessen/prestart_photos"), MethodChannel::Side::Host,
                        &engine};
    // The same holds here: capabilities keeps a plain pointer to the keychain and has to be
    // declared after it.
    std::unique_ptr<KeychainSecureStorage> capabilityKeychain = privateKeychain();
    ServerCapabilities capabilities {capabilityKeychain.get()};
    std::shared_ptr<AssetCache> cache;
    CachedAsset asset;
    QString picked;
    QString hostPhoto;
    QStringList discarded;
    int recorded = 0;
    // The QPointer turns null when the navigator is deleted.
    QPointer<Navigator> navigator;
    QCoro::Task<QVariant> root;
    QCoro::Task<QVariant> pushed;
};

// Follows one checklist all the way: the answers on screen, the stored submission, the drain and
// what the platform received. The client UUID ties these stages together.
TEST_F(ChecklistScreenTest, CompletesToTheResultAndTheDrainDeliversPayloadAndPhotos)
{
    PrestartScreen *screen = open();
    fillIn(screen, true);
    // A whole reading: the platform reads it as written, with its fraction.
    auto *hours = child<QLineEdit>(screen, QStringLiteral("prestart-meter-h"));
    // Replaces the 1234.5 from fillIn with a whole number, so that the payload check below can
    // look for 1240.0.
    hours->clear();
    QTest::keyClicks(hours, QStringLiteral("1240"));
    // Two photos came from the host, for cards 1 and 3; the third came from the file chooser and
    // is not discarded.
    EXPECT_EQ(discarded.size(), 2) << "each host capture is handed back";
    EXPECT_EQ(reason(screen), u"Documents outstanding");
    EXPECT_FALSE(child(screen, QStringLiteral("prestart-submit"))->isEnabled())
        << "completing waits for the required document";
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-half-done-light"));
    readDocument(screen);
    EXPECT_EQ(reason(screen), u"Signature required");
    // The checkpoint is what an update consults before it closes the screen. Without a signature
    // it may go ahead, because prepare writes a draft with the rest. Once there is a signature,
    // which the draft would lose, it may not.
    const WindowsUpdateLifecycle::Checkpoint *checkpoint
        = WindowsUpdateLifecycle::instance().checkpoint(screen);
    ASSERT_TRUE(checkpoint);
    EXPECT_TRUE(checkpoint->canContinue());
    EXPECT_TRUE(awaitTask(checkpoint->prepare())) << "the draft is written first";
    sign(screen);
    EXPECT_FALSE(checkpoint->canContinue()) << "a signature cannot be kept over an update";
    settle();
    scrollToEnd(screen);
    saveScreenshot(navigator, QStringLiteral("prestart-signature-light"));
    EXPECT_TRUE(reason(screen).isEmpty());
    // Read before submitting, while this screen is still the current one; the queue and the
    // platform are asked for this id further down.
    const QString clientUuid = screen->drafts().clientUuid();
    ASSERT_TRUE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("prestart_drafts"))));

    child(screen, QStringLiteral("prestart-submit"))->click();
    ASSERT_TRUE(awaitCondition([&] {
        return navigator->currentRoute()
            && navigator->currentRoute()->name() == u"/prestart/result";
    }));
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-result-defect"));
    EXPECT_EQ(recorded, 1);
    const std::optional<QueuedSubmission> stored = queue()->submissionFor(clientUuid);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->payloadJson.startsWith(QStringLiteral("{\"client_uuid\":\"") + clientUuid))
        << "members in their fixed order";
    EXPECT_TRUE(stored->payloadJson.contains(u"\"outcome\":\"success-no\""));
    EXPECT_TRUE(stored->payloadJson.contains(u"\"reported_asset_hours\":1240.0"));
    // Both ends are accepted: the drafts folder is gone, or it is there without a folder inside.
    EXPECT_TRUE(QDir(folder()).entryList({QStringLiteral("prestart_drafts")}).isEmpty()
                || QDir(QDir(folder()).filePath(QStringLiteral("prestart_drafts")))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .isEmpty())
        << "a stored checklist keeps no draft";

    auto *result = navigator->findChild<PrestartResultScreen *>();
    ASSERT_TRUE(result);
    auto *note = child<QLabel>(result, QStringLiteral("prestart-result-upload"));
    EXPECT_EQ(note->text(), PrestartResultScreen::uploadNoteOf(PrestartOutcome::successNo));
    // "Done" reads white on the outcome's colour, as the page's other texts.
    EXPECT_EQ(child<CVButton>(result, QStringLiteral("prestart-result-done"))->foregroundColour(),
              QColor(Qt::white));
    // The test runs the drain itself, so nothing is sent before the upload note has been checked.
    // The result screen stays open and has to notice the upload on its own.
    QueueDrain drain(api(), queue(), photosFolder());
    const DrainReport report = awaitTask(drain.run(QDateTime::currentDateTime()), 60s);
    EXPECT_EQ(report.submissionsUploaded, 1);
    // One photo each for cards 1, 2 and 3.
    EXPECT_EQ(report.photosUploaded, 3);
    ASSERT_EQ(handsetApi().submissionTexts.size(), 1);
    // The stored text and the received bytes are compared whole, so building the JSON again on the
    // way, even with equal values, could fail here.
    EXPECT_EQ(handsetApi().submissionTexts.first(), stored->payloadJson.toUtf8())
        << "the platform receives the stored bytes";
    // Sent while the operator still looks at it: it says so.
    EXPECT_TRUE(awaitCondition([&] { return result->showsSent(); }));
    EXPECT_EQ(note->text(), PrestartResultScreen::sentNoteOf(PrestartOutcome::successNo));
    saveScreenshot(navigator, QStringLiteral("prestart-result-defect-sent"));
    const DemoHandsetSubmission submitted = handsetApi().submissions.value(clientUuid);
    EXPECT_EQ(submitted.payload.value(QStringLiteral("template_id")).toInteger(), 1);
    EXPECT_TRUE(submitted.payload.value(QStringLiteral("signature"))
                    .toString()
                    .startsWith(u"data:image/png;base64,"));
    // An uploaded photo names only its answer. The answers in the submission lead from there to
    // the question, so the two are joined through answer_id.
    QHash<qint64, qint64> questionOfAnswer;
    for (const QJsonValue &answer : submitted.answers)
        questionOfAnswer.insert(answer.toObject().value(QStringLiteral("answer_id")).toInteger(),
                                answer.toObject().value(QStringLiteral("question_id")).toInteger());
    QList<qint64> photoQuestions;
    for (const DemoHandsetPhoto &photo : handsetApi().photos)
        photoQuestions.append(questionOfAnswer.value(photo.answerId));
    // Sorted because only the set of questions matters here, not the order in which the photos
    // arrived.
    std::sort(photoQuestions.begin(), photoQuestions.end());
    EXPECT_EQ(photoQuestions, (QList<qint64> {12, 13, 14}));
}

TEST_F(ChecklistScreenTest, ReopeningOffersTheDraftAndResumesAllButTheSignature)
{
    // The QPointer shows when the popped screen has really been destroyed, and the second one is
    // opened only then.
    QPointer<PrestartScreen> first = open();
    fillIn(first, false);
    sign(first);
    const QString clientUuid = first->drafts().clientUuid();
    navigator->pop();
    ASSERT_TRUE(awaitCondition([&] { return !first; }));

    PrestartScreen *second = open(CVTheme::dark);
    ASSERT_TRUE(second->drafts().savedDraft());
    EXPECT_FALSE(child<QWidget>(second, QStringLiteral("prestart-cards"))->isEnabled())
        << "an offered draft takes no input";
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-draft-offer-dark"));
    child(second, QStringLiteral("prestart-draft-resume"))->click();
    ASSERT_TRUE(awaitCondition([&] { return second->drafts().resumed(); }));
    const PrestartChecklist &checklist = second->checklist();
    EXPECT_EQ(checklist.questions[2].answer, false);
    EXPECT_TRUE(checklist.questions[2].stillOperational);
    EXPECT_EQ(checklist.questions[2].description, u"Small drip near the pump");
    ASSERT_EQ(checklist.questions[2].photos.size(), 1);
    // The restored photo must point to a file that exists now, as the first screen is gone.
    EXPECT_TRUE(QFileInfo::exists(checklist.questions[2].photos[0].file));
    EXPECT_EQ(checklist.hoursText, u"1234.5");
    EXPECT_TRUE(checklist.signature().isEmpty());
    // The resumed checklist keeps its identity, so it will be stored under the same id that the
    // first screen had.
    EXPECT_EQ(second->drafts().clientUuid(), clientUuid);
    EXPECT_TRUE(child<QLabel>(second, QStringLiteral("prestart-draft-status"))
                    ->text()
                    .endsWith(u" · Sign again before completing"));
    // The reason names the first thing missing. That it names the documents shows that the photos,
    // the meter reading and the observer all came back.
    EXPECT_EQ(reason(second), u"Documents outstanding");
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-half-done-dark"));
    sign(second);
    settle();
    scrollToEnd(second);
    saveScreenshot(navigator, QStringLiteral("prestart-signature-dark"));
    // A live switch repaints the open screen in the new theme.
    platformTheme().setValue(CVTheme::light);
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-signature-switched-light"));
}

TEST_F(ChecklistScreenTest, AGuideChangedBeforeTheResumeRefusesTheDraft)
{
    QPointer<PrestartScreen> first = open();
    fillIn(first, false);
    navigator->pop();
    ASSERT_TRUE(awaitCondition([&] { return !first; }));

    PrestartScreen *second = open();
    // The draft is found while the cache still has the guide it was made with. The guide changes
    // only afterwards, so the mismatch has to be noticed when the draft is resumed and not when it
    // is offered.
    ASSERT_TRUE(second->drafts().savedDraft());
    handsetApi().guideRevision = 2;
    SyncService sync(capabilities, api(), cache, queue(), [] { return true; });
    awaitTask(sync.run(true, QDateTime::currentDateTimeUtc()), 60s);
    // The open screen keeps the questions it was given, so its title now differs from the one in
    // the cache. Without this check the test could pass with an unchanged guide.
    ASSERT_NE(cache->guide(1)->questions.first().title, second->checklist().questions[0].title)
        << "the sync brought the changed guide";

    child(second, QStringLiteral("prestart-draft-resume"))->click();
    // Waits for the attempt to end, whatever its result; the checks below tell a refusal from a
    // success.
    ASSERT_TRUE(awaitCondition([&] { return !second->drafts().resuming(); }));
    EXPECT_EQ(second->drafts().message(),
              u"This draft no longer matches the current pre-start. Discard it and start again.");
    EXPECT_FALSE(second->drafts().resumed());
    EXPECT_TRUE(second->drafts().savedDraft()) << "still on offer, to be discarded";
    // A refused draft must not be applied in part, so no answer may have reached the checklist.
    EXPECT_EQ(second->checklist().answeredCount(), 0);
}

// Makes the save fail by storing a submission under the screen's own client UUID first. The screen
// then has to stay open with its answers, and onRecorded must not be called.
TEST_F(ChecklistScreenTest, AFailedSaveKeepsTheAnswersOnScreen)
{
    PrestartScreen *screen = open();
    fillIn(screen, false);
    readDocument(screen);
    sign(screen);
    // The queue already holds this checklist's identity: nothing new is stored.
    queue()->enqueueSubmission(asset.id, screen->drafts().clientUuid(),
                               QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                               std::nullopt, QJsonObject(), {});
    child(screen, QStringLiteral("prestart-submit"))->click();
    ASSERT_TRUE(awaitCondition([&] { return !screen->busy(); }));
    EXPECT_EQ(screen->message(),
              u"Could not save the pre-start on this device. Your answers are still on this "
              u"screen. Retry before closing it.");
    // All four answers from fillIn are still there.
    EXPECT_EQ(screen->checklist().answeredCount(), 4);
    EXPECT_EQ(navigator->currentRoute()->name(), PrestartScreen::kRouteName);
    EXPECT_EQ(recorded, 0);
}

} // namespace

namespace {

// Opens the document three times in effect: a good copy, a copy damaged on disk and the one
// fetched again after "Try again".
TEST_F(ChecklistScreenTest, ADamagedDocumentShowsItsPanelAndIsFetchedAgain)
{
    PrestartScreen *screen = open();
    // Looks the viewer up anew on each poll, because every opening makes another one and a kept
    // pointer would go stale.
    const auto viewerShows = [&](const std::function<bool(QWidget *)> &condition) {
        return awaitCondition(
            [&] {
                QWidget *viewer
                    = navigator->findChild<QWidget *>(QStringLiteral("prestart-document-viewer"));
                return viewer && condition(viewer);
            },
            20s);
    };
    const auto readable = [](QWidget *viewer) {
        QWidget *read = viewer->findChild<QWidget *>(QStringLiteral("prestart-document-read"));
        return read && read->isVisible();
    };
    child(screen, QStringLiteral("prestart-document-401"))->click();
    ASSERT_TRUE(viewerShows(readable));
    // Goes back without pressing the read button.
    navigator->pop();
    ASSERT_TRUE(awaitCondition(
        [&] { return navigator->currentRoute()->name() == PrestartScreen::kRouteName; }));
    EXPECT_FALSE(screen->checklist().openedDocuments.contains(401)) << "leaving is not reading";

    // Gives the path of the copy that the first opening left in the cache.
    const std::optional<QString> file = awaitTask(DocumentCache().fileFor(401));
    ASSERT_TRUE(file && QFileInfo::exists(*file));
    QFile damaged(*file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text begins like a PDF but holds no document. The file exists and has the right header,
    // so only opening it shows the damage.
    damaged.write("%PDF-1.4 not really");
    // Closing writes the bytes out before the viewer reads the file.
    damaged.close();

    child(screen, QStringLiteral("prestart-document-401"))->click();
    ASSERT_TRUE(viewerShows([](QWidget *viewer) {
        auto *message = viewer->findChild<QLabel *>(QStringLiteral("prestart-document-message"));
        return message && message->isVisible()
            && message->text()
            == u"This document could not be opened. It will be downloaded again next time you "
               u"have signal.";
    }));
    EXPECT_FALSE(QFileInfo::exists(*file)) << "the damaged copy is gone";
    QWidget *viewer = navigator->findChild<QWidget *>(QStringLiteral("prestart-document-viewer"));
    button(viewer, QStringLiteral("Try again"))->click();
    ASSERT_TRUE(viewerShows(readable));
    EXPECT_TRUE(QFileInfo::exists(*file));
}

} // namespace

namespace {

// The demo's reference image is a few pixels wide: shown at its own size it
// would be a speck, so the preview must fit it and zoom no further than 6x.
void expectPreviewFitsAndZooms(QWidget *card)
{
    // The label is found by its accessible name, as it is one of several in the card.
    QLabel *picture = nullptr;
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->accessibleName() == u"View question reference image")
            picture = label;
    ASSERT_TRUE(picture);
    QTest::mouseClick(picture, Qt::LeftButton);
    QGraphicsView *view = nullptr;
    // The preview has a window of its own, so the search covers all top-level widgets and not just
    // the navigator.
    ASSERT_TRUE(awaitCondition([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (auto *candidate : top->findChildren<QGraphicsView *>())
                if (candidate->accessibleName() == u"Question reference image"
                    && candidate->isVisible())
                    view = candidate;
        return view != nullptr;
    }));
    // The view gets time for its layout, since its size and scale are measured next.
    awaitCondition([] { return false; }, 300ms);
    // The scene's rectangle is mapped to viewport pixels. An image that keeps its proportions
    // fills only one direction, so it is enough if the width or the height comes within 6 pixels
    // of the room.
    const QRectF shown = view->mapFromScene(view->sceneRect()).boundingRect();
    const QSize room = view->viewport()->size();
    EXPECT_TRUE(std::abs(shown.width() - room.width()) <= 6
                || std::abs(shown.height() - room.height()) <= 6)
        << "fitted: " << shown.width() << "x" << shown.height() << " in " << room.width() << "x"
        << room.height();
    // m11 is the horizontal scale. The limit is measured against this fitted scale and not against
    // the image's own size.
    const qreal fitted = view->transform().m11();
    // A delta of 120 is one notch of a common mouse wheel. Twenty of them are meant to run into
    // the limit, where the ratio to the fitted scale must stop at 6.
    for (int step = 0; step < 20; ++step) {
        QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), {},
                          {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    }
    EXPECT_NEAR(view->transform().m11() / fitted, 6.0, 0.01);
    // Closing may delete the window, so the last wait accepts both a null pointer and a hidden
    // window.
    QPointer<QWidget> preview = view->window();
    saveScreenshot(preview, QStringLiteral("prestart-reference-preview"));
    QAbstractButton *close = nullptr;
    for (auto *candidate : preview->findChildren<QAbstractButton *>())
        if (candidate->toolTip() == u"Close reference image")
            close = candidate;
    ASSERT_TRUE(close);
    close->click();
    EXPECT_TRUE(awaitCondition([&] { return !preview || !preview->isVisible(); }));
}

// The draft's "Saving…" and "Draft saved" line appears after the first
// answer: it must not push the next question away from the pointer.
TEST_F(ChecklistScreenTest, AnsweringMovesNoCardUnderThePointer)
{
    PrestartScreen *screen = open();
    settle();
    // Its position is taken relative to the screen before the first answer. The wait for savedAt
    // below makes sure that the draft line has had its turn before the second measurement.
    QWidget *next = card(screen, 1);
    const QPoint before = next->mapTo(screen, QPoint(0, 0));
    answer(screen, 0, QStringLiteral("Yes"));
    ASSERT_TRUE(awaitCondition([&] { return screen->drafts().savedAt().has_value(); }));
    settle();
    EXPECT_EQ(next->mapTo(screen, QPoint(0, 0)), before);
    saveScreenshot(navigator, QStringLiteral("prestart-draft-saved"));

    // A question that asks for a photo offers it before the answer; the
    // notes an answer brings appear under it, and so does the line that a
    // missing fault description shows until the first letter is typed.
    const auto photoAt = [&] {
        return button(card(screen, 1), QStringLiteral("Choose the required photo"))
            ->mapTo(screen, QPoint(0, 0));
    };
    const QPoint photo = photoAt();
    for (const QString &choice : {QStringLiteral("Yes"), QStringLiteral("No")}) {
        answer(screen, 1, choice);
        settle();
        EXPECT_EQ(photoAt(), photo) << "after " << choice.toStdString();
    }
    // The card below is watched while notes are typed into the one above it. The first letter
    // removes the line about the missing description, and that must not shift this card.
    QWidget *after = card(screen, 2);
    const QPoint below = after->mapTo(screen, QPoint(0, 0));
    QTest::keyClicks(child<QPlainTextEdit>(card(screen, 1), QStringLiteral("prestart-notes")),
                     QStringLiteral("Cracked lens"));
    settle();
    EXPECT_EQ(after->mapTo(screen, QPoint(0, 0)), below);
    saveScreenshot(navigator, QStringLiteral("prestart-photo-before-notes"));
}

// Scrolling the checklist over the required observer (and any other input)
// scrolls on, whether the observer kept the focus from a click or not.
TEST_F(ChecklistScreenTest, TheWheelScrollsTheChecklistPastEveryInput)
{
    // Less tall than the usual 1300, so that the checklist has further to scroll.
    navigator->resize(720, 700);
    PrestartScreen *screen = open();
    settle();
    auto *observer = screen->findChild<QComboBox *>();
    ASSERT_TRUE(observer && observer->isVisible());
    EXPECT_EQ(formWheelFaults(screen), QStringList());
    // An index of -1 is Qt's value for no choice, so the wheel has not picked an entry on its way
    // past.
    EXPECT_EQ(observer->currentIndex(), -1) << "the wheel chose an observer";
    EXPECT_FALSE(screen->checklist().observerId.has_value());
}

// The autosave writes off this thread: what is typed while a draft is on
// its way to the disk goes into one further write, not one write a key.
TEST_F(ChecklistScreenTest, TypingWhileADraftSavesMakesOneMoreSave)
{
    PrestartScreen *screen = open();
    ASSERT_TRUE(awaitCondition([&] { return !screen->drafts().loading(); }));
    answer(screen, 2, QStringLiteral("No, but still operational"));
    // The save started by the answer has to be finished before the count is taken, or it would be
    // counted with the typing.
    ASSERT_TRUE(
        awaitCondition([&] { return screen->drafts().savedAt() && !screen->drafts().writing(); }));
    const int before = screen->drafts().writeCount();
    auto *notes = child<QPlainTextEdit>(card(screen, 2), QStringLiteral("prestart-notes"));
    QTest::keyClicks(notes, QStringLiteral("Small drip"));
    EXPECT_TRUE(screen->drafts().writing()) << "the first key's save is still under way";
    ASSERT_TRUE(awaitCondition([&] { return !screen->drafts().writing(); }));
    // The ten letters of "Small drip" make two writes: one for the first key and one for the nine
    // typed while it was under way.
    EXPECT_EQ(screen->drafts().writeCount(), before + 2);
}

// A document whose pages render white has shown the operator nothing: it
// cannot be confirmed as read, and the required one keeps the checklist open.
TEST_F(ChecklistScreenTest, ADocumentThatRendersBlankCannotBeConfirmedAsRead)
{
    handsetApi().mediaFaults.insert(QStringLiteral("401.pdf"), DemoHandsetApi::MediaFault::blank);
    // Fetched now, not a good copy an earlier checklist kept.
    if (const std::optional<QString> kept = awaitTask(DocumentCache().fileFor(401)))
        QFile::remove(*kept);
    PrestartScreen *screen = open();
    child(screen, QStringLiteral("prestart-document-401"))->click();
    QLabel *message = nullptr;
    QWidget *viewer = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            viewer = navigator->findChild<QWidget *>(QStringLiteral("prestart-document-viewer"));
            message = viewer
                ? viewer->findChild<QLabel *>(QStringLiteral("prestart-document-message"))
                : nullptr;
            return message && message->isVisible();
        },
        20s));
    EXPECT_EQ(message->text(), DocumentViewerScreen::kNotOpened);
    // The button exists but is hidden, so its visibility is checked and not its presence.
    EXPECT_FALSE(child<QWidget>(viewer, QStringLiteral("prestart-document-read"))->isVisible());
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-document-blank"));

    // Once the platform serves a document with something on it, it reads.
    handsetApi().mediaFaults.remove(QStringLiteral("401.pdf"));
    button(viewer, QStringLiteral("Try again"))->click();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return child<QWidget>(viewer, QStringLiteral("prestart-document-read"))->isVisible();
        },
        20s));
}

TEST_F(ChecklistScreenTest, ANoWithoutAPhotoIsRecordedAsSuchUntilOneIsAdded)
{
    PrestartScreen *screen = open(CVTheme::dark);
    // A reference to the question in the live checklist, so the checks after each click read its
    // current state.
    const ChecklistQuestion &question = screen->checklist().questions[1];
    answer(screen, 1, QStringLiteral("No"));
    button(card(screen, 1), QStringLiteral("I can't add a photo"))->click();
    EXPECT_TRUE(question.imageUnavailable);
    QWidget *notice = child<QWidget>(card(screen, 1), QStringLiteral("prestart-no-photo"));
    ASSERT_TRUE(notice);
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-no-photo-dark"));

    // Taking the mark back returns the card to its earlier state, with both the photo button and
    // the way to decline it.
    button(notice, QStringLiteral("Add one"))->click();
    EXPECT_FALSE(question.imageUnavailable);
    EXPECT_TRUE(button(card(screen, 1), QStringLiteral("Choose the required photo")));
    EXPECT_TRUE(button(card(screen, 1), QStringLiteral("I can't add a photo")));
}

TEST_F(ChecklistScreenTest, ReferenceImagesThatFailShowTheirPanelAndRecover)
{
    // Questions 11, 12 and 13 show images that load, are missing, and cannot
    // be decoded.
    // Earlier screens of this run kept the images as they loaded then.
    QDir(QDir(awaitTask(environmentSupportDirectory()))
             .filePath(QStringLiteral("prestart_question_images")))
        .removeRecursively();
    // Set before the screen opens, since opening it is what loads the images.
    handsetApi().mediaFaults = DemoHandsetApi::kFailingQuestionImages;
    PrestartScreen *screen = open();
    // The panel is found even while hidden, so it can be asked whether it is visible for images
    // that loaded.
    const auto panel = [&](int index) {
        return card(screen, index)
            ->findChild<QWidget *>(QStringLiteral("prestart-image-unavailable"));
    };
    const auto unavailable
        = [&](int index) { return screen->checklist().questions[index].referenceImageUnavailable; };
    // Waits for all three results. The two visible panels are what shows that loading has failed;
    // the flag of the first image alone says little, as it may be false before loading starts.
    ASSERT_TRUE(awaitCondition(
        [&] { return !unavailable(0) && panel(1)->isVisible() && panel(2)->isVisible(); }, 20s));
    EXPECT_TRUE(unavailable(1));
    EXPECT_TRUE(unavailable(2));
    EXPECT_FALSE(panel(0)->isVisible());
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart-reference-images"));
    expectPreviewFitsAndZooms(card(screen, 0));

    // The faults are lifted before Retry is pressed, so the second download finds good images.
    handsetApi().mediaFaults.clear();
    for (const int index : {1, 2}) {
        QAbstractButton *retry = button(panel(index), QStringLiteral("Retry"));
        ASSERT_TRUE(awaitCondition([&] { return retry->isEnabled(); }))
            << "the damaged copy is removed first";
        retry->click();
    }
    ASSERT_TRUE(awaitCondition([&] { return !unavailable(1) && !unavailable(2); }, 20s));
    EXPECT_FALSE(panel(1)->isVisible());
    EXPECT_FALSE(panel(2)->isVisible());
    // One request came from opening the screen and one from Retry, so the second image was fetched
    // and not taken from a kept copy.
    EXPECT_EQ(
        handsetApi().mediaRequests.value(QStringLiteral("/media/prestart/questions/damaged.png")),
        2)
        << "Retry downloads the damaged image again";
}

} // namespace

namespace {

TEST_F(ChecklistScreenTest, InductionsDueFollowTheSyncedRequirementsOfTheAssetsSite)
{
    std::optional<qint64> north;
    std::optional<qint64> south;
    // Looks for an asset on each of the two sites, 111 and 112. If a site has several, the last
    // one found is used.
    for (const CachedAsset &candidate : cache->searchAssets(QString())) {
        if (candidate.siteId == 111)
            north = candidate.id;
        else if (candidate.siteId == 112)
            south = candidate.id;
    }
    ASSERT_TRUE(north && south);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // True marks an induction that has lapsed. The false for the other site below marks one that
    // has no date on record.
    EXPECT_EQ(inductionsDueFor(*cache, *north, std::nullopt, now),
              (QList<InductionDue> {{QStringLiteral("Confined space entry"), true}}))
        << "the current site induction is not listed";
    EXPECT_EQ(inductionsDueFor(*cache, *south, std::nullopt, now),
              (QList<InductionDue> {{QStringLiteral("Hot works"), false}}));
    EXPECT_TRUE(inductionsDueFor(*cache, *south, 424242, now).isEmpty())
        << "another operator has no requirements here";
}

} // namespace
