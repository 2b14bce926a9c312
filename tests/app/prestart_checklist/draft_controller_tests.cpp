/*
 * Runs the draft controller against a real store in a temporary directory and checks when it
 * writes, how it closes and which screen may hold a draft. The fixture loads one controller for a
 * fixed scope and sends its writes through a coroutine that waits on a shared latch. A test can
 * therefore make edits while a write is still pending, then complete the latch and wait for the
 * controller to settle. Results are read back through the same store the writes went to.
 */
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_draft_store.h"
#include "app/prestart/checklist/prestart_photos.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QCoro::Task<std::optional<PrestartDraftScope>> fixedScope(PrestartDraftScope scope)
{
    co_return scope;
}

// The parameters are taken by value so that they live in the coroutine's frame: the latch, store
// and draft stay valid while the write waits, even once the controller is gone.
QCoro::Task<> gatedSave(std::shared_ptr<Latch<void>> gate,
                        std::shared_ptr<PrestartDraftStore> store, PrestartDraftScope scope,
                        PrestartDraft draft)
{
    co_await Latch<void>::wait(gate);
    store->save(scope, draft);
}

// Drafts of the default questions, written to real files, each write
// held until the test opens its gate.
class DraftControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrestartDraftInputs inputs;
        inputs.checklist = checklist;
        inputs.store = store;
        inputs.photos = std::make_shared<PrestartPhotos>(dir.filePath(QStringLiteral("photos")),
                                                         [] { return none(); });
        inputs.verifiedScope = [this] { return fixedScope(scope); };
        inputs.alreadySubmitted = [](const QString &) { return false; };
        inputs.write = [this](PrestartDraftScope s, PrestartDraft d) {
            return gatedSave(gate, store, std::move(s), std::move(d));
        };
        drafts = PrestartDraftController::create(std::move(inputs));
        drafts->load();
        ASSERT_TRUE(awaitCondition([&] { return !drafts->loading(); }));
    }

    static QCoro::Task<std::optional<QString>> none() { co_return std::nullopt; }

    void describe(const QString &text)
    {
        // The tests that edit text first answer No to question 1, and the text comes back at the
        // same index in the saved answers.
        checklist->questions[1].description = text;
        drafts->scheduleSave();
    }

    // Declared first because the store is built from its path. Being destroyed last, it outlasts
    // the store and the controller.
    QTemporaryDir dir;
    PrestartDraftScope scope {
        QStringLiteral("https://platform.test"), 5, 5, 9, false, QString(64, u'a')};
    std::shared_ptr<PrestartChecklist> checklist
        = std::make_shared<PrestartChecklist>(CachedAsset {.id = 9}, std::nullopt);
    std::shared_ptr<PrestartDraftStore> store = std::make_shared<PrestartDraftStore>(dir.path());
    std::shared_ptr<Latch<void>> gate = Latch<void>::create();
    std::shared_ptr<PrestartDraftController> drafts;
};

TEST_F(DraftControllerTest, TenEditsDuringASlowWriteMakeOneMoreWrite)
{
    checklist->chooseAnswer(1, false);
    drafts->scheduleSave();
    ASSERT_TRUE(drafts->writing());
    // The write for the chosen answer is already held at the gate. The ten texts share one
    // follow-up write that takes the latest state, hence two writes and "Bent 9".
    for (int i = 0; i < 10; ++i)
        describe(QStringLiteral("Bent %1").arg(i));
    gate->complete();
    ASSERT_TRUE(awaitCondition([&] { return !drafts->writing(); }));
    EXPECT_EQ(drafts->writeCount(), 2);
    EXPECT_EQ(store->load(scope)->answers[1].description, u"Bent 9");
    EXPECT_TRUE(drafts->savedAt());
}

TEST_F(DraftControllerTest, AClosingScreenStillWritesItsLastEditThenReleasesTheClaim)
{
    checklist->chooseAnswer(1, false);
    drafts->scheduleSave();
    describe(QStringLiteral("Cracked"));
    drafts->close();
    // Fetched before the reset, which leaves no controller to ask.
    const std::shared_ptr<Latch<void>> closed = drafts->closed();
    drafts.reset();
    gate->complete();
    awaitTask(Latch<void>::wait(closed));
    EXPECT_EQ(store->load(scope)->answers[1].description, u"Cracked");
    int other = 0;
    EXPECT_TRUE(store->claim(scope, &other)) << "the claim went with the screen";
    store->release(scope, &other);
}

TEST_F(DraftControllerTest, ASecondScreenOfTheSameDraftIsRefusedUntilTheFirstCloses)
{
    PrestartDraftInputs inputs;
    inputs.checklist = checklist;
    inputs.store = store;
    inputs.verifiedScope = [this] { return fixedScope(scope); };
    inputs.alreadySubmitted = [](const QString &) { return false; };
    const std::shared_ptr<PrestartDraftController> second = PrestartDraftController::create(inputs);
    second->load();
    ASSERT_TRUE(awaitCondition([&] { return !second->loading(); }));
    // The fixture's controller has held the claim on this scope since SetUp loaded it.
    EXPECT_TRUE(second->claimRefused());
    EXPECT_EQ(second->message(),
              u"This draft is open in another checklist. Close it, then retry here.");
    gate->complete();
    drafts->close();
    awaitTask(Latch<void>::wait(drafts->closed()));
    second->retry();
    ASSERT_TRUE(awaitCondition([&] { return !second->loading(); }));
    EXPECT_FALSE(second->claimRefused());
    EXPECT_TRUE(second->scope());
    second->close();
}

} // namespace
