/*
 * Drives the asset editor, the bulk dialog and the records dialog in a real window, typing and
 * clicking and then checking what reached the demo platform. The two dialog fixtures derive from
 * the editor's and share its window, API, visibility notifier and list of session errors. Showing
 * a dialog returns a task, which the fixture keeps until a test awaits it for the result. The
 * notifier is the owner's hold on an open dialog: hidden covers it, active verifies the account
 * again, and closed ends it. Loading needs the event loop, hence the waits through awaitCondition.
 */
#include "app/asset_control/views/asset_control_editor.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/asset_control/asset_control_test_support.h"
#include "tests/support/form_wheel.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The editor over a window's navigator, as the workspace opens it.
class AssetControlEditorTest : public AssetControlPlatformTest
{
protected:
    void SetUp() override
    {
        AssetControlPlatformTest::SetUp();
        api = client();
        window.resize(900, 900);
        // Gives the navigator a first page for the dialogs to open over. Its task is kept as a
        // member and not awaited.
        root = navigator->push(new Route(QStringLiteral("/"), new QWidget));
        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        // Adding the navigator to the window's own layout makes the window its parent and owner,
        // so the plain pointer below needs no delete.
        window.layout()->addWidget(navigator);
        window.show();
    }

    // Without an asset id the editor creates a new asset, in the given site if there is one. The
    // task is stored and not awaited, because it ends only when the editor closes. This returns as
    // soon as the widget exists; call waitForForm before touching the fields.
    void open(std::optional<QString> assetId, std::optional<QString> siteId = std::nullopt)
    {
        result.emplace(showAssetControlEditor(
            navigator, std::move(assetId), std::move(siteId), *api, &visibility,
            [this](const AssetControlException &error) { sessionErrors.append(error.message()); }));
        ASSERT_TRUE(awaitCondition([this] { return editor() != nullptr; }, 5s));
    }

    // Looked up on every call, so a closed editor reads as null and no stale pointer is kept.
    AssetControlEditor *editor() const { return navigator->findChild<AssetControlEditor *>(); }
    // Null means either that no editor is open or that it has no such child. Tests use this to
    // wait for a part to appear.
    template<class T = QWidget> T *child(const QString &name) const
    {
        return editor() ? editor()->findChild<T *>(name) : nullptr;
    }
    void waitForForm()
    {
        ASSERT_TRUE(awaitCondition(
            [this] {
                // The two conditions are separate: a draft can be loaded and still be covered
                // while the account is being verified.
                return editor() && editor()->model().revealed() && !editor()->model().loading();
            },
            5s));
    }
    void type(const QString &name, const QString &text)
    {
        auto *field = child<QLineEdit>(name);
        ASSERT_TRUE(field);
        // Selecting everything first makes the typed text replace the old value. Key clicks go
        // through the same path as a user's typing, whereas setText would not emit textEdited.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Moves the task out of result, so it may be called once for each open. An empty value means
    // the editor closed without saving.
    std::optional<QString> finished() { return awaitTask(std::move(*result)); }

    // Declared above the window and therefore destroyed after it, so the editors inside the window
    // never outlast the API they were given.
    std::unique_ptr<NativeAssetControlApi> api;
    QWidget window;
    Navigator *navigator = new Navigator;
    QCoro::Task<QVariant> root;
    AssetControlEditorVisibilityNotifier visibility {AssetControlEditorVisibility::active};
    std::optional<QCoro::Task<std::optional<QString>>> result;
    QStringList sessionErrors;
};

TEST_F(AssetControlEditorTest, EditsAnAssetAndClosesWithItsId)
{
    open(managerAsset());
    waitForForm();
    auto *save = child<QPushButton>(u"asset-editor-save"_qs);
    EXPECT_FALSE(save->isEnabled()) << "nothing changed yet";
    EXPECT_EQ(child<QLineEdit>(u"asset-editor-name"_qs)->text(),
              fleet().asset(managerAsset()).value("name").toString());
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            // Lets the theme change reach the widgets before the picture is taken.
            QCoreApplication::processEvents();
            saveScreenshot(navigator,
                           theme == CVTheme::light ? u"asset-editor-light"_qs
                                                   : u"asset-editor-dark"_qs);
        }
        // Put back so that the steps below run in the same theme whether or not pictures were
        // wanted.
        platformTheme().setValue(CVTheme::light);
    }
    type(u"asset-editor-name"_qs, u"Digger one "_qs);
    EXPECT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(finished(), managerAsset());
    // The name is sent as typed, trailing space included. The reference in the create test is
    // trimmed instead.
    EXPECT_EQ(control().edits.value(managerAsset()).value("name").toString(), u"Digger one ");
    EXPECT_EQ(control().revisions.value(managerAsset()), 2);
}

// Scrolling past the allocated site and the other inputs scrolls the form,
// whether one of them kept the focus from an earlier click or not.
TEST_F(AssetControlEditorTest, TheWheelScrollsTheFormPastEveryInput)
{
    // Less height than the usual 900, so that the form has something to scroll.
    window.resize(900, 520);
    open(managerAsset());
    waitForForm();
    // A combo box takes wheel events for itself by default, so the test makes sure that the form
    // holds one.
    auto *site = editor()->findChild<QComboBox *>();
    ASSERT_TRUE(site);
    EXPECT_EQ(formWheelFaults(editor()), QStringList());
    // A wheel turn that altered a value instead of scrolling would count as an edit and enable the
    // button.
    EXPECT_FALSE(child<QPushButton>(u"asset-editor-save"_qs)->isEnabled())
        << "the wheel made a change to save";
}

TEST_F(AssetControlEditorTest, CreatesAnAssetInTheSiteItWasOpenedFor)
{
    open(std::nullopt, u"111"_qs);
    waitForForm();
    auto *save = child<QPushButton>(u"asset-editor-save"_qs);
    EXPECT_EQ(save->text(), u"Create asset");
    // Nothing has been entered yet, so the save is stopped in the form: the message appears at the
    // fields, no general error box opens and no asset is created.
    save->click();
    EXPECT_TRUE(child<QLabel>(u"asset-editor-error"_qs) == nullptr);
    QStringList errors;
    for (QLabel *label : editor()->findChildren<QLabel *>()) {
        // Hidden labels may exist as well, so only those shown within the editor are counted. A
        // reference or a name is enough, which is why the same message stands under both fields.
        if (label->isVisibleTo(editor()) && label->text() == u"Enter an asset reference or name.")
            errors.append(label->text());
    }
    EXPECT_EQ(errors.size(), 2) << "under both fields";
    EXPECT_TRUE(control().createdAssets.isEmpty());

    // The reference alone satisfies the check, so the name can stay empty. The outer spaces are
    // removed before sending.
    type(u"asset-editor-reference"_qs, u"  EX-900  "_qs);
    save->click();
    const std::optional<QString> created = finished();
    ASSERT_TRUE(created);
    ASSERT_EQ(control().createdAssets.size(), 1);
    const QJsonObject snapshot = control().createdAssets.first().value("snapshot").toObject();
    EXPECT_EQ(snapshot.value("reference").toString(), u"EX-900");
    // The site went in as the text 111 and is sent as a number.
    EXPECT_EQ(snapshot.value("site_id").toInt(), 111);
}

TEST_F(AssetControlEditorTest, AConflictHoldsTheDraftUntilTheLatestIsReloaded)
{
    open(managerAsset());
    waitForForm();
    // Moves the revision on behind the open editor, as a save from elsewhere would, so that the
    // next save is based on outdated details.
    control().revisions[managerAsset()] = 5;
    type(u"asset-editor-name"_qs, u"Mine"_qs);
    child<QPushButton>(u"asset-editor-save"_qs)->click();
    ASSERT_TRUE(awaitCondition([this] { return child(u"asset-editor-reload"_qs) != nullptr; }, 5s));
    EXPECT_EQ(child<QLabel>(u"asset-editor-error-text"_qs)->text(),
              u"These asset details changed. Reload the latest details before saving again.");
    // The save stays off although there is an edit to save; only a reload lifts the conflict.
    EXPECT_FALSE(child<QPushButton>(u"asset-editor-save"_qs)->isEnabled());
    EXPECT_EQ(child<QLineEdit>(u"asset-editor-name"_qs)->text(), u"Mine") << "the draft is kept";

    // Reloading asks before it throws the draft away.
    child<QPushButton>(u"asset-editor-reload"_qs)->click();
    // Searched from the navigator, so the question is found whether or not it sits inside the
    // editor.
    ASSERT_TRUE(awaitCondition(
        [this] { return navigator->findChild<QPushButton *>(u"asset-editor-discard"_qs); }, 5s));
    navigator->findChild<QPushButton *>(u"asset-editor-discard"_qs)->click();
    // r5 is the revision set above, so this waits for the latest details and not merely for any
    // data. data() is tested first because it may be empty while the reload runs.
    ASSERT_TRUE(awaitCondition(
        [this] { return editor()->model().data() && editor()->model().data()->revision == u"r5"; },
        5s));
    waitForForm();
    // The reload threw the draft away, so the name is typed again; the same edit now goes through.
    type(u"asset-editor-name"_qs, u"Mine"_qs);
    EXPECT_TRUE(child<QPushButton>(u"asset-editor-save"_qs)->isEnabled());
    child<QPushButton>(u"asset-editor-save"_qs)->click();
    EXPECT_EQ(finished(), managerAsset());
}

TEST_F(AssetControlEditorTest, HiddenKeepsTheDraftAndShowsItOnlyAfterTheAccountIsVerified)
{
    open(managerAsset());
    waitForForm();
    type(u"asset-editor-name"_qs, u"Draft"_qs);
    // The change takes effect within setValue, so the draft is already covered on the next line
    // without a wait.
    visibility.setValue(AssetControlEditorVisibility::hidden);
    EXPECT_FALSE(editor()->model().revealed());
    EXPECT_EQ(child<QLabel>(u"asset-editor-locked"_qs)->text(),
              u"Your draft is hidden while the app is inactive.");

    control().stalls.insert(DemoAssetControl::kAssetEditor, 0ms);
    visibility.setValue(AssetControlEditorVisibility::active);
    // Read before the event loop turns again, while the account check is still open. Being active
    // is not enough to uncover the draft.
    EXPECT_EQ(child<QLabel>(u"asset-editor-locked"_qs)->text(), u"Verifying your account…");
    waitForForm();
    EXPECT_EQ(child<QLineEdit>(u"asset-editor-name"_qs)->text(), u"Draft");

    // The session of another account ends it without a question.
    *session() = demo().signIn().key;
    // Going hidden and active again triggers a new account check, which now meets the replaced
    // session key. The editor closes with an empty result despite its draft, and the owner hears
    // of it once.
    visibility.setValue(AssetControlEditorVisibility::hidden);
    visibility.setValue(AssetControlEditorVisibility::active);
    EXPECT_EQ(finished(), std::nullopt);
    EXPECT_EQ(sessionErrors, QStringList {u"Your account changed. Reopen Asset Control."_qs});
}

TEST_F(AssetControlEditorTest, TheOwnerClosingEndsItAtOnce)
{
    open(managerAsset());
    waitForForm();
    type(u"asset-editor-name"_qs, u"Unsaved"_qs);
    // Unlike a reload, which asks before dropping a draft, this ends the editor with unsaved text
    // and no question, and nothing is sent.
    visibility.setValue(AssetControlEditorVisibility::closed);
    EXPECT_EQ(finished(), std::nullopt);
    EXPECT_TRUE(control().edits.isEmpty());
}

} // namespace

#include "app/asset_control/views/asset_control_bulk_dialog.h"

namespace {

// Derives for the window, the API and the notifier; the editor's own tests are not run again under
// this fixture.
class AssetControlBulkDialogTest : public AssetControlEditorTest
{
protected:
    // Takes positions in the manager's list of assets and builds their rows from the demo state.
    // It also waits until the dialog is revealed and loaded, so callers can use its parts at once.
    void openBulk(const QString &operation, const QList<int> &indexes)
    {
        QList<AssetControlAsset> assets;
        for (int index : indexes)
            assets.append(AssetControlAsset::fromJson(
                demoAssetControlRow(demo().state(), managerAsset(index))));
        bulkResult.emplace(showAssetControlBulkDialog(
            navigator, assets,
            [this](const AssetControlException &error) { sessionErrors.append(error.message()); },
            operation, *api, &visibility));
        ASSERT_TRUE(awaitCondition([this] { return bulk() != nullptr; }, 5s));
        ASSERT_TRUE(awaitCondition(
            [this] { return bulk()->model().revealed() && !bulk()->model().loading(); }, 5s));
    }
    AssetControlBulkDialog *bulk() const
    {
        return navigator->findChild<AssetControlBulkDialog *>();
    }
    // The bulk dialog's counterpart to child, which looks only inside an editor.
    template<class T = QWidget> T *part(const QString &name) const
    {
        return bulk() ? bulk()->findChild<T *>(name) : nullptr;
    }

    // The outer optional tells whether a dialog was opened, the inner one whether it applied
    // anything. Awaiting moves the task out, so it is good for one result.
    std::optional<QCoro::Task<std::optional<AssetControlBulkResult>>> bulkResult;
};

TEST_F(AssetControlBulkDialogTest, MovesTheSelectionAllOrNothing)
{
    openBulk(u"move"_qs, {0, 1, 2, 3, 4, 5, 6, 9, 10});
    EXPECT_EQ(part<QLabel>(u"asset-control-bulk-count"_qs)->text(), u"9 selected assets");
    // Nine assets are more than this label names, so it breaks off with an ellipsis while the
    // count above stays exact.
    EXPECT_TRUE(part<QLabel>(u"asset-control-bulk-assets"_qs)->text().endsWith(u" …"));
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            QCoreApplication::processEvents();
            saveScreenshot(navigator,
                           theme == CVTheme::light ? u"asset-bulk-light"_qs
                                                   : u"asset-bulk-dark"_qs);
        }
        platformTheme().setValue(CVTheme::light);
    }
    // No site has been chosen, so this click only brings up the message and the dialog stays open
    // for another try.
    part<QPushButton>(u"asset-control-bulk-apply"_qs)->click();
    EXPECT_EQ(part<QLabel>(u"asset-control-bulk-error-text"_qs)->text(),
              u"Choose a destination site.");
    auto *sites = part<QComboBox>(u"asset-control-bulk-site"_qs);
    ASSERT_TRUE(sites);
    sites->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    Q_EMIT sites->activated(1);
    part<QPushButton>(u"asset-control-bulk-apply"_qs)->click();
    const std::optional<AssetControlBulkResult> moved = awaitTask(std::move(*bulkResult));
    ASSERT_TRUE(moved);
    // All nine ids come back, and the demo fleet shows the first asset in its new site.
    EXPECT_EQ(moved->appliedIds.size(), 9);
    EXPECT_EQ(fleet().asset(managerAsset(0)).value("site_id").toInt(), 112);
}

TEST_F(AssetControlBulkDialogTest, AConflictLocksApplyForTheRestOfItsLife)
{
    openBulk(u"deactivate"_qs, {0, 1});
    // Only the second of the two assets is changed behind the dialog. The first must stay
    // untouched all the same, because one conflict refuses the whole selection.
    control().revisions[managerAsset(1)] = 3;
    part<QPushButton>(u"asset-control-bulk-apply"_qs)->click();
    ASSERT_TRUE(awaitCondition([this] { return bulk()->model().conflict(); }, 5s));
    EXPECT_EQ(part<QLabel>(u"asset-control-bulk-error-text"_qs)->text(),
              u"These asset details changed. Reload the latest details before saving again.");
    EXPECT_FALSE(part<QPushButton>(u"asset-control-bulk-apply"_qs)->isEnabled());
    EXPECT_EQ(control().lifecycles.value(managerAsset(0)), QString()) << "nothing was applied";
    // No choice was made here, so cancel closes without asking and the result is empty.
    part<QPushButton>(u"asset-control-bulk-cancel"_qs)->click();
    EXPECT_FALSE(awaitTask(std::move(*bulkResult)).has_value());
}

TEST_F(AssetControlBulkDialogTest, AChoiceAsksBeforeItGoesAndTheQuestionGoesWithTheDialog)
{
    openBulk(u"move"_qs, {0, 1});
    auto *sites = part<QComboBox>(u"asset-control-bulk-site"_qs);
    ASSERT_TRUE(sites);
    sites->setCurrentIndex(1);
    Q_EMIT sites->activated(1);
    // Null while no question is open, so the same lookup serves to wait for it to appear and to
    // go.
    const auto question
        = [this] { return navigator->findChild<QPushButton *>(u"asset-control-bulk-keep"_qs); };
    // A chosen site is something to lose, so cancel asks first.
    part<QPushButton>(u"asset-control-bulk-cancel"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return question() != nullptr; }, 5s));
    question()->click();
    ASSERT_TRUE(awaitCondition([&] { return question() == nullptr; }, 5s));
    EXPECT_TRUE(bulk()) << "kept editing";

    part<QPushButton>(u"asset-control-bulk-cancel"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return question() != nullptr; }, 5s));
    // Closes from outside while the question is still unanswered; neither of its buttons is
    // pressed.
    visibility.setValue(AssetControlEditorVisibility::closed);
    EXPECT_FALSE(awaitTask(std::move(*bulkResult)).has_value());
    // The result can be ready before the widgets are gone, so their removal is waited for
    // separately.
    EXPECT_TRUE(awaitCondition([&] { return question() == nullptr && !bulk(); }, 5s))
        << "the owner's close took the question with the dialog";
}

TEST_F(AssetControlBulkDialogTest, HiddenPausesTheChoiceAndAnotherAccountEndsIt)
{
    openBulk(u"edit"_qs, {0, 1});
    // Makes a choice that can be recognised again after the pause.
    part<QCheckBox>(u"asset-control-bulk-setting-installed"_qs)->click();
    visibility.setValue(AssetControlEditorVisibility::hidden);
    EXPECT_FALSE(bulk()->model().revealed());
    EXPECT_EQ(part<QLabel>(u"asset-control-bulk-locked"_qs)->text(),
              u"Draft paused while the app is inactive.");

    visibility.setValue(AssetControlEditorVisibility::active);
    EXPECT_EQ(part<QLabel>(u"asset-control-bulk-locked"_qs)->text(), u"Verifying account…");
    // The choice comes back only once the account check is through, and is then looked at without
    // being set again.
    ASSERT_TRUE(awaitCondition([this] { return bulk()->model().revealed(); }, 5s));
    EXPECT_TRUE(part<QCheckBox>(u"asset-control-bulk-setting-installed"_qs)->isChecked())
        << "the choice outlived the pause";

    *session() = demo().signIn().key;
    // The same round trip as before, but with another session key in place: the check now ends the
    // dialog with no result and reports to the owner.
    visibility.setValue(AssetControlEditorVisibility::hidden);
    visibility.setValue(AssetControlEditorVisibility::active);
    EXPECT_FALSE(awaitTask(std::move(*bulkResult)).has_value());
    EXPECT_EQ(sessionErrors, QStringList {u"Your account changed. Reopen Asset Control."_qs});
}

} // namespace

#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/views/asset_control_records_dialog.h"

namespace {

class AssetControlRecordsDialogTest : public AssetControlEditorTest
{
protected:
    // Waits until the dialog is revealed, not until rows are there, so tests wait for the rows
    // they need.
    void openRecords()
    {
        history = std::make_unique<NativeAssetControlHistoryApi>(*api);
        recordsShown.emplace(showAssetControlRecords(
            navigator,
            AssetControlAsset::fromJson(demoAssetControlRow(demo().state(), managerAsset())),
            *history, &visibility, [this] { opened = true; },
            [this](const AssetControlException &error) { sessionErrors.append(error.message()); }));
        ASSERT_TRUE(awaitCondition([this] { return records() && records()->revealed(); }, 5s));
    }
    AssetControlRecordsDialog *records() const
    {
        return navigator->findChild<AssetControlRecordsDialog *>();
    }
    // Call it only while the dialog exists. It can be null even then, since hiding the dialog
    // removes the panel.
    NativeAssetControlHistoryPanel *panel() const { return records()->panel(); }

    std::unique_ptr<NativeAssetControlHistoryApi> history;
    std::optional<QCoro::Task<void>> recordsShown;
    bool opened = false;
};

TEST_F(AssetControlRecordsDialogTest, PagesTheChangeLogAndTheDeviceLog)
{
    openRecords();
    ASSERT_TRUE(awaitCondition([this] { return panel() && panel()->changes().size() == 25; }, 5s));
    awaitTask(panel()->more());
    // more adds to the rows already shown: 25 from the first page and 15 from the next make 40.
    EXPECT_EQ(panel()->changes().size(), 40);

    records()->setKind(AssetControlHistoryKind::deviceLog);
    // panel() is asked for anew on each try, so the wait also holds if the switch of kind replaces
    // the panel.
    ASSERT_TRUE(awaitCondition([this] { return panel() && panel()->records().size() == 50; }, 5s));
    awaitTask(panel()->more());
    EXPECT_EQ(panel()->records().size(), 100);
    auto *author = panel()->findChild<QLineEdit *>(u"asset-history-author"_qs);
    ASSERT_TRUE(author);
    EXPECT_FALSE(author->isVisible()) << "the author filter belongs to the change log";
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            QCoreApplication::processEvents();
            saveScreenshot(navigator,
                           theme == CVTheme::light ? u"asset-device-log-light"_qs
                                                   : u"asset-device-log-dark"_qs);
        }
        platformTheme().setValue(CVTheme::light);
    }
    // Counting both end days, this is 32 days and one too many. The choice is refused with a
    // message, and the 100 rows loaded before are not cleared.
    panel()->chooseDates(QDate(2024, 1, 1), QDate(2024, 2, 1));
    EXPECT_EQ(panel()->error(), u"Choose up to 31 calendar days."_qs);
    EXPECT_EQ(panel()->records().size(), 100) << "the loaded records stay";
}

TEST_F(AssetControlRecordsDialogTest, TheOwnerClosingTakesItAwayAtOnce)
{
    openRecords();
    visibility.setValue(AssetControlEditorVisibility::closed);
    // The content is covered within setValue, while the dialog itself still exists. The task ends
    // next, and the widget is gone some time after that.
    EXPECT_FALSE(records()->revealed());
    awaitTask(std::move(*recordsShown));
    EXPECT_TRUE(awaitCondition([this] { return records() == nullptr; }, 5s));
    // A close by the owner is no failure, so nothing is reported.
    EXPECT_TRUE(sessionErrors.isEmpty());
}

TEST_F(AssetControlRecordsDialogTest, ARefusalClosesItAndHidingDropsWhatItLoaded)
{
    openRecords();
    ASSERT_TRUE(awaitCondition([this] { return panel() && !panel()->changes().isEmpty(); }, 5s));
    visibility.setValue(AssetControlEditorVisibility::hidden);
    EXPECT_FALSE(records()->revealed());
    // Hiding discards the panel and its rows, whereas the editor keeps its draft. There is nothing
    // unsaved here, and the rows can be loaded again.
    EXPECT_EQ(records()->panel(), nullptr);
    visibility.setValue(AssetControlEditorVisibility::active);
    ASSERT_TRUE(awaitCondition([this] { return records()->revealed(); }, 5s));

    // Set only after the dialog is revealed again, so that the refusal meets the load below and
    // not the opening.
    control().failures.insert(DemoAssetControl::kChanges, 403);
    awaitTask(panel()->load());
    // The task ends without a click: the refused load closes the dialog and passes its message to
    // the owner.
    awaitTask(std::move(*recordsShown));
    EXPECT_EQ(sessionErrors, QStringList {u"You do not have permission to view these assets."_qs});
}

} // namespace
