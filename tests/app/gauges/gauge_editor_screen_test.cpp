/*
 * Drives the gauge editor screen against the demo platform, from a fetched layout through edits to
 * a save, a reset or a refusal. The fixture puts the editor on a navigator above a root page, so
 * closing shows as the number of routes. Tests edit through the editor's state, await its save or
 * reset, then look at the platform's stored tiers and at the state's error.
 */
#include "app/gauges/gauge_editor_screen.h"
#include "app/gauges/gauge_layout_requests.h"
#include "tests/app/gauges/gauge_test_support.h"
#include "tests/app/gauges/gauges_demo_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

class GaugeEditorScreenTest : public GaugesDemoTest
{
protected:
    // Opens the editor of the manager's first asset over a root page.
    GaugeEditorScreen *open(bool asDialog = false)
    {
        // The layout is fetched anew on each opening, which lets a test reopen the editor and see
        // what the platform made of an earlier save.
        const GaugeLayoutDocument document = awaitTask(fetchGaugeLayout(*api, assetId));
        auto *editor
            = new GaugeEditorScreen({api.get(), assetId, u"NO-0001"_s, document, {}, asDialog});
        // The root is pushed only on the first opening. After the editor has closed, the root is
        // still in the routes, and a second one would make closed() false for good.
        if (!navigator->canPop() && navigator->routes().isEmpty())
            root = navigator->push(new Route(u"/"_s, new QWidget));
        shown = navigator->push(new Route(u"gauge-editor"_s, editor));
        navigator->show();
        return editor;
    }
    bool closed() const { return navigator->routes().size() == 1; }
    // The tier key for the signed-in manager, 101, and one asset: asset 7 would give
    // "user:101:asset:7".
    QString storedKey() const { return u"user:101:asset:"_s + assetId; }

    QString assetId = managerAsset();
    QCoro::Task<QVariant> shown;
};

} // namespace

TEST_F(GaugeEditorScreenTest, SavesTheDeltaResetsAndReloads)
{
    GaugeEditorScreen *editor = open();
    editor->state().pin(u"Fuel Level"_s);
    awaitTask(editor->save());
    // The route may go a little after the save has finished, so this waits instead of checking
    // once.
    ASSERT_TRUE(awaitCondition([&] { return closed(); }, kDemoLimit));
    EXPECT_EQ(gauges().tiers.value(storedKey()),
              jsonObject(R"({"v": 1, "order": [{"k": "Fuel Level", "s": "sm"}],
                             "size": {"Fuel Level": "sm"}})"));

    editor = open();
    EXPECT_TRUE(editor->state().isPinned(u"Fuel Level"_s)) << "the platform resolves the delta";
    // These two edits are left unsaved in another scope than the one being reset. The reload drops
    // the new pin but keeps the chosen scope.
    editor->state().setScope(u"user"_s);
    editor->state().pin(u"AdBlue Level"_s);
    awaitTask(editor->reset(u"user_asset"_s));
    EXPECT_FALSE(gauges().tiers.contains(storedKey()));
    EXPECT_FALSE(closed());
    EXPECT_TRUE(editor->state().order().isEmpty()) << "the reload replaced the unsaved edits";
    EXPECT_EQ(editor->state().scope(), u"user");
}

TEST_F(GaugeEditorScreenTest, RefusalsKeepTheEditorOpenWithTheirMessage)
{
    GaugeEditorScreen *editor = open();
    auto *scope = editor->findChild<QComboBox *>(u"gauge-scope-user_asset"_s);
    ASSERT_TRUE(scope);
    EXPECT_TRUE(scope->isVisibleTo(editor));
    EXPECT_EQ(scope->count(), 3) << "the manager may write the shared layout, not the client's";
    // The right is withdrawn after the document was read: 403.
    gauges().sharedWriters.remove(101);
    editor->state().setScope(u"shared_asset"_s);
    editor->state().pin(u"Fuel Level"_s);
    awaitTask(editor->save());
    EXPECT_FALSE(closed());
    ASSERT_TRUE(editor->state().error().has_value());
    EXPECT_FALSE(gauges().tiers.contains(u"asset:"_s + assetId));
    // The refused pin is still there, so the user can try again without redoing the edit.
    EXPECT_TRUE(editor->state().isPinned(u"Fuel Level"_s));

    // From here save and reset both fail, each with a message of its own.
    gauges().refuseWrites = true;
    editor->state().setScope(u"user_asset"_s);
    awaitTask(editor->save());
    EXPECT_EQ(editor->state().error(), u"Could not save gauge settings."_s);
    awaitTask(editor->reset(u"user"_s));
    EXPECT_EQ(editor->state().error(), u"Could not reset gauge settings."_s);

    // A reset that went through but did not reload: saving would write the
    // old layout back.
    gauges().refuseWrites = false;
    knobs().failures.insert(u"/gauges/layout/"_s, 500);
    awaitTask(editor->reset(u"user"_s));
    EXPECT_EQ(editor->state().error(),
              u"Gauge settings were reset. Reopen Customise gauges to edit them."_s);
    EXPECT_FALSE(editor->state().canSave());
    // Calls save although canSave() is false; the editor has to stay open, as it would close after
    // a successful save.
    awaitTask(editor->save());
    EXPECT_FALSE(closed());
}

TEST_F(GaugeEditorScreenTest, TheDialogClosesOnEscapeUnlessBusy)
{
    // The delay keeps the save running long enough for Escape to arrive in the middle of it.
    knobs().delays.insert(u"/gauges/layout/save/"_s, 300ms);
    GaugeEditorScreen *editor = open(true);
    auto *status = editor->findChild<QLabel *>(u"gauge-editor-status"_s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith(u"Following the inherited layout · "_s));
    editor->state().pin(u"A"_s);
    editor->state().setVisible(u"B"_s, false);
    // The state was edited directly, so the label is brought up to date before it is read: one pin
    // and one hidden gauge make 2.
    editor->refresh();
    EXPECT_TRUE(status->text().startsWith(u"2 pinned or hidden · "_s));
    // The task starts at once and is deliberately not awaited yet, which leaves the editor busy
    // for the key press.
    QCoro::Task<> saving = editor->save();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    EXPECT_FALSE(closed()) << "busy";
    awaitTask(std::move(saving));
    // The ignored Escape must not stop the save from closing the dialog itself.
    ASSERT_TRUE(awaitCondition([&] { return closed(); }, kDemoLimit));
}
