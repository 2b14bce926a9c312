/*
 * Drives the maintenance inventory from two levels: widget tests click through the real screens,
 * and state tests call the inventory state directly, both against a demo platform that answers and
 * records requests. A widget test opens a workspace on one part, follows a link from its details
 * to an inventory screen, then works by object names while helpers poll until reads, writes and
 * redraws are over. Checks then compare what the widgets show, what the state holds and what the
 * platform received. Replies can be delayed to put requests out of order, and platform records can
 * be changed between a read and a write.
 */
#include "app/maintenance/maintenance_record_inspector_screens.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/records/maintenance_inventory_editor.h"
#include "app/maintenance/records/maintenance_inventory_screen.h"
#include "app/maintenance/records/maintenance_inventory_state.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_scopes.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"
#include "tools/demo_platform/routes/maintenance_inventory_routes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// A part whose details link to the inventory screens.
const QString kPart = QStringLiteral("2000");

// The maintenance workspace over a navigator with the inventory screens, as
// the tab fills them, against the demo platform's inventory.
class InventoryScreenTest : public MaintenanceDemoTest
{
protected:
    void SetUp() override { MaintenanceDemoTest::SetUp(); }

    // A reference to the platform's live inventory, so a test can change what the next request
    // finds as well as read what has arrived.
    DemoInventory &inventory() { return demo().state().feature<DemoInventory>(); }

    void show(CVTheme theme = CVTheme::light, QSize size = {1400, 900})
    {
        // The navigator must exist before the inputs are filled, since the inventory screens are
        // registered with a pointer to it.
        navigator = std::make_unique<Navigator>();
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = MaintenanceSection::parts;
        inputs.initialRecordId = kPart;
        inputs.platformOrigin = demo().origin();
        // Captures the path by value, so the callback does not reach back into the fixture when it
        // runs.
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        addMaintenanceRecordInspectorScreens(inputs.screens);
        addMaintenanceInventoryScreens(inputs.screens, navigator.get());
        CVThemeScope::attach(navigator.get(), CVThemeScopeData {.theme = theme});
        workspace = new MaintenanceWorkspace(std::move(inputs));
        // The task from push() is kept rather than awaited, so the test goes on while the page is
        // open.
        pushed.push_back(navigator->push(new Route(QStringLiteral("/maintenance"), workspace)));
        navigator->resize(size);
        navigator->show();
        ASSERT_TRUE(awaitCondition([this] { return settled(); }, kMaintenanceWait));
    }

    // The workspace as the tab builder makes it, inside a tab of `data`.
    void showInTab(const NativeWorkspaceTabScopeData &data)
    {
        navigator = std::make_unique<Navigator>();
        auto *tab = new QWidget;
        // The scope is attached before the builder runs on this tab, so the callbacks in `data`
        // are in place when the workspace is made.
        attachScope(tab, new NativeWorkspaceTabScope(data, tab));
        pushed.push_back(navigator->push(new Route(u"/tab"_qs, tab)));
        const auto builder = maintenanceTabBuilder([this] {
            MaintenanceTabContext context;
            context.createRepository = [this] { return madeRepository(makeApi()); };
            context.platformOrigin = demo().origin();
            context.supportDirectory = [path = support.path()] { return supportPath(path); };
            return context;
        });
        NativeMaintenanceTabRequest request;
        request.section = MaintenanceSection::parts;
        request.recordId = kPart;
        workspace = qobject_cast<MaintenanceWorkspace *>(builder(tab, request));
        // The cast gives null for any other widget type, and the assertion stops here before a
        // null is put in the layout.
        ASSERT_TRUE(workspace);
        (new QVBoxLayout(tab))->addWidget(workspace);
        navigator->resize(1400, 900);
        navigator->show();
        ASSERT_TRUE(awaitCondition([this] { return settled(); }, kMaintenanceWait));
    }

    bool settled() const
    {
        // Asks for loaded data as well as quiet flags, because flags that are all false do not
        // show that a load ever ran.
        const MaintenanceWorkspaceController *state = workspace->controller();
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap();
    }

    MaintenanceInventoryScreen *screen() const
    {
        // Looks only in the top route, so the result is null while the workspace itself is on top.
        // open() relies on this to see that the page has changed.
        Route *top = navigator->currentRoute();
        return top ? top->findChild<MaintenanceInventoryScreen *>() : nullptr;
    }

    // Needs an inventory screen on top, since screen() is used without a null check. Wait with
    // idle() or open() first.
    MaintenanceInventoryState *inventoryState() const { return screen()->state(); }

    bool idle() const
    {
        // Checked first because the wait loops also call this during route changes, when there is
        // no screen to ask for its state.
        if (!screen())
            return false;
        const MaintenanceInventoryState *state = inventoryState();
        return state->page() && !state->loading() && !state->selecting() && !state->busy();
    }

    // Opens the tool screen of `resource` from the part's details.
    void open(const QString &resource)
    {
        // For kits this gives "maintenance-inspector-link-kits-2000".
        const QString name = u"maintenance-inspector-link-"_qs + resource + u'-' + kPart;
        ASSERT_TRUE(awaitCondition(
            [&] {
                auto *link = workspace->findChild<QAbstractButton *>(name);
                return link && link->isVisible() && link->isEnabled();
            },
            kMaintenanceWait))
            << name.toStdString();
        // The link is looked up again instead of kept from the wait, as the workspace may rebuild
        // its widgets while events are processed.
        workspace->findChild<QAbstractButton *>(name)->click();
        // idle() alone would cover both waits. Two of them tell a screen that never appeared from
        // one that never finished loading.
        ASSERT_TRUE(awaitCondition([this] { return screen() != nullptr; }, kMaintenanceWait));
        ASSERT_TRUE(awaitCondition([this] { return idle(); }, kMaintenanceWait));
    }

    // Null while another page is on top, as during a route change.
    template<typename T> T *child(const QString &name) const
    {
        if (!screen())
            return nullptr;
        // Takes the first visible match, so a hidden widget that still carries the same name is
        // passed over.
        for (T *found : screen()->findChildren<T *>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    void press(const QString &name)
    {
        // The screen redraws on the event-loop turn after its state goes
        // idle: until then the rows of the busy screen are still disabled.
        ASSERT_TRUE(awaitCondition(
            [&] {
                // Enabled matters as much as present: QAbstractButton::click() does nothing on a
                // disabled button, and the test would then fail later, far from the cause.
                QAbstractButton *button = child<QAbstractButton>(name);
                return button && button->isEnabled();
            },
            kMaintenanceWait))
            << name.toStdString();
        child<QAbstractButton>(name)->click();
    }

    void select(const QString &id)
    {
        // Pressing the row only starts the detail read. The wait that follows needs the state to
        // be idle and the title to be drawn, because the widgets follow the state a turn later.
        ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-row-"_qs + id));
        ASSERT_TRUE(awaitCondition(
            [&] { return idle() && inventoryState()->showsSelected() && detailsTitle(); },
            kMaintenanceWait));
    }

    QLabel *detailsTitle() const
    {
        // Null until the details are built, which is why callers use it as a condition to wait on.
        return child<QLabel>(u"maintenance-inventory-details-title"_qs);
    }

    MaintenanceInventoryEditor *editor() const
    {
        if (!screen())
            return nullptr;
        // Only a visible dialog counts, so `!editor()` means closed to the tests even if the
        // widget has not been deleted yet.
        for (auto *found : screen()->findChildren<MaintenanceInventoryEditor *>()) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    void enter(const QString &field, const QString &text)
    {
        QWidget *input = editor()->findChild<QWidget *>(u"maintenance-inventory-field-"_qs + field);
        ASSERT_TRUE(input) << field.toStdString();
        if (auto *line = qobject_cast<QLineEdit *>(input)) {
            line->setText(text);
            // QLineEdit::setText() does not emit textEdited, which Qt reserves for typing. It is
            // emitted by hand so that the change counts as the user's.
            Q_EMIT line->textEdited(text);
        } else {
            // Handles multi-line fields only. Combo boxes are set directly by the tests that use
            // them.
            qobject_cast<QPlainTextEdit *>(input)->setPlainText(text);
        }
    }

    QString fieldError(const QString &field) const
    {
        auto *label = editor()->findChild<QLabel *>(u"maintenance-inventory-field-"_qs + field
                                                    + u"-error"_qs);
        // isHidden() looks at the label's own flag, so the answer does not depend on whether its
        // parents are on screen. An empty string means no error is shown.
        return label && !label->isHidden() ? label->text() : QString();
    }

    QString editorError() const
    {
        // Holds errors that concern the dialog as a whole, while fieldError() reads those tied to
        // one input.
        auto *label = editor()->findChild<QLabel *>(u"maintenance-inventory-editor-error"_qs);
        return label && !label->isHidden() ? label->text() : QString();
    }

    // Submits the open dialog and waits until it has come back.
    void submit()
    {
        // A successful submit may delete the dialog during the waits below. QPointer turns null
        // then, where a plain pointer would dangle.
        QPointer<MaintenanceInventoryEditor> shown(editor());
        ASSERT_TRUE(shown);
        shown->findChild<QAbstractButton *>(u"maintenance-inventory-submit"_qs)->click();
        // A dialog refused by its own checks is not saving, so this passes at once. A real write
        // holds it until the reply is in.
        ASSERT_TRUE(awaitCondition([&] { return !shown || !shown->saving(); }, kMaintenanceWait));
        // Passes when the dialog is gone or hidden, or when it stays open over an idle screen, as
        // after a refusal. Tests that expect success must still wait for `!editor() && idle()`.
        ASSERT_TRUE(awaitCondition([&] { return !shown || !shown->isVisible() || idle(); },
                                   kMaintenanceWait));
    }

    QDialog *question() const
    {
        for (auto *found :
             screen()->findChildren<QDialog *>(u"maintenance-inventory-question"_qs)) {
            // A question that was answered earlier may still exist as a hidden child, so
            // visibility decides whether one is being asked.
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    void answer(const QString &button)
    {
        // The question may appear some turns after the action that raises it. The click is not
        // followed by a wait, so the caller waits for whatever the answer sets off.
        ASSERT_TRUE(awaitCondition([this] { return question() != nullptr; }, kMaintenanceWait));
        question()->findChild<QAbstractButton *>(button)->click();
    }

    QList<QJsonObject> writes(const QString &action) const
    {
        // Builds a list of its own, so writes that arrive later do not change what a test already
        // holds.
        QList<QJsonObject> bodies;
        for (const QJsonObject &body :
             demo().state().feature<DemoMaintenance>().writeBodies(action)) {
            bodies.append(body);
        }
        return bodies;
    }

    // Declared before the navigator and therefore destroyed after it: the screens are gone by the
    // time the engine goes.
    UiEngine engine;
    QTemporaryDir support;
    std::unique_ptr<Navigator> navigator;
    // Not owned by the fixture. It is null until show() or showInTab() sets it, so settled() and
    // open() must come after one of them.
    MaintenanceWorkspace *workspace = nullptr;
    std::vector<QCoro::Task<QVariant>> pushed;
    // Keeps tasks started directly on the state, so a test can poll them for completion.
    std::vector<QCoro::Task<void>> runs;
};

// Submits three times: with nothing entered, with too much, and with a valid amount. Only the last
// may reach the platform.
TEST_F(InventoryScreenTest, ReceivesOnlyTheQuantitiesAbove0)
{
    show();
    ASSERT_NO_FATAL_FAILURE(open(u"purchase_orders"_qs));
    ASSERT_NO_FATAL_FAILURE(select(u"1002"_qs));
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-action-receive"_qs));
    ASSERT_TRUE(awaitCondition([this] { return editor() != nullptr; }, kMaintenanceWait));

    // No quantity has been entered, so the error belongs to the dialog and not to one field.
    ASSERT_NO_FATAL_FAILURE(submit());
    EXPECT_EQ(editorError(), u"Enter at least one received quantity."_qs);
    ASSERT_NO_FATAL_FAILURE(enter(u"22"_qs, u"3"_qs));
    ASSERT_NO_FATAL_FAILURE(submit());
    EXPECT_EQ(fieldError(u"22"_qs), u"Maximum 1."_qs) << "more than is outstanding";
    // Both refusals happened in the dialog, before a request was made.
    EXPECT_TRUE(writes(u"receive"_qs).isEmpty());

    ASSERT_NO_FATAL_FAILURE(enter(u"21"_qs, u"2"_qs));
    // Replaces the refused 3 with an explicit 0. The line must then be missing from the request,
    // not sent with a zero quantity.
    ASSERT_NO_FATAL_FAILURE(enter(u"22"_qs, u"0"_qs));
    ASSERT_NO_FATAL_FAILURE(submit());
    ASSERT_TRUE(awaitCondition([this] { return !editor() && idle(); }, kMaintenanceWait));
    const QList<QJsonObject> sent = writes(u"receive"_qs);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).value("revision"), u"r1"_qs);
    EXPECT_EQ(sent.at(0).value("data").toObject().value("lines").toArray(),
              (QJsonArray {QJsonObject {{"line_id", "21"}, {"quantity", "2"}}}));
    EXPECT_EQ(inventoryState()->item()[u"status"].toText(), u"partial"_qs);
    EXPECT_EQ(*inventoryState()->selectedId(), u"1002"_qs) << "the received order stays shown";
}

// Follows one supplier from an empty dialog to the saved record, in a window too narrow for list
// and details side by side.
TEST_F(InventoryScreenTest, CreatesASupplierAndNarrowDetailsReplaceTheList)
{
    show(CVTheme::light, {800, 900});
    ASSERT_NO_FATAL_FAILURE(open(u"suppliers"_qs));
    const auto shown
        = [this](const char *name) { return child<QWidget>(QString::fromLatin1(name)) != nullptr; };
    // The rows are drawn on the turn after the list's state goes idle.
    EXPECT_TRUE(awaitCondition(
        [this] { return child<QAbstractButton>(u"maintenance-inventory-row-851"_qs); },
        kMaintenanceWait));
    EXPECT_FALSE(shown("maintenance-inventory-details"));

    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-create"_qs));
    ASSERT_TRUE(awaitCondition([this] { return editor() != nullptr; }, kMaintenanceWait));
    ASSERT_NO_FATAL_FAILURE(submit());
    EXPECT_EQ(fieldError(u"name"_qs), u"Supplier name is required."_qs);
    // The spaces are there to be trimmed: the request below must carry "Harbour Bearings".
    ASSERT_NO_FATAL_FAILURE(enter(u"name"_qs, u" Harbour Bearings "_qs));
    // An address whose domain has no dot is refused. Adding ".example" below is enough to make it
    // pass.
    ASSERT_NO_FATAL_FAILURE(enter(u"email"_qs, u"sales@harbour"_qs));
    ASSERT_NO_FATAL_FAILURE(submit());
    EXPECT_EQ(fieldError(u"email"_qs), u"Enter a valid email address."_qs);
    EXPECT_TRUE(writes(u"save"_qs).isEmpty());
    ASSERT_NO_FATAL_FAILURE(enter(u"email"_qs, u"sales@harbour.example"_qs));
    ASSERT_NO_FATAL_FAILURE(submit());
    ASSERT_TRUE(awaitCondition([this] { return !editor() && idle(); }, kMaintenanceWait));

    const QList<QJsonObject> sent = writes(u"save"_qs);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent.at(0).contains("revision")) << "a new record has none";
    const QJsonObject data = sent.at(0).value("data").toObject();
    EXPECT_EQ(data.value("name"), u"Harbour Bearings"_qs);
    // Neither this value nor is_active was entered, so both show the defaults a new supplier is
    // sent with.
    EXPECT_EQ(data.value("lead_time_days"), 0);
    EXPECT_EQ(data.value("is_active"), true);
    const QList<DemoRequest> reads = knobs().requestsOf(u"resource"_qs);
    // Reads and saves are logged under the same request name, so the save has to be found by its
    // method.
    const auto written = std::find_if(reads.begin(), reads.end(),
                                      [](const DemoRequest &r) { return r.method == "POST"; });
    // Guards the dereference below, which would be invalid if no POST had been logged.
    ASSERT_NE(written, reads.end());
    EXPECT_TRUE(written->path.endsWith(u"/resources/suppliers/"_qs)) << "no record id";

    ASSERT_TRUE(inventoryState()->showsSelected());
    // The details are built on the turn after the selection.
    ASSERT_TRUE(awaitCondition([this] { return detailsTitle(); }, kMaintenanceWait));
    EXPECT_EQ(detailsTitle()->text(), u"Harbour Bearings"_qs);
    EXPECT_FALSE(child<QAbstractButton>(u"maintenance-inventory-row-851"_qs))
        << "narrow, the details replace the list";
    // Counted before going back and compared afterwards: the list must be drawn from the page the
    // state already holds.
    const qsizetype before = knobs().requestsOf(u"resource"_qs).size();
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-back"_qs));
    ASSERT_TRUE(awaitCondition(
        [this] { return child<QAbstractButton>(u"maintenance-inventory-row-851"_qs); },
        kMaintenanceWait));
    EXPECT_FALSE(shown("maintenance-inventory-details"));
    EXPECT_EQ(knobs().requestsOf(u"resource"_qs).size(), before) << "back does not reload";
}

class InventoryShortfallTest : public InventoryScreenTest,
                               public testing::WithParamInterface<CVTheme>
{
};

// Recalculates a kit for two builds, orders what is missing, and checks that the screen moves from
// the kits to the new purchase order.
TEST_P(InventoryShortfallTest, PlansAShortfallOrderAndLandsOnIt)
{
    // Goes into the screenshot names, so the light and dark runs write separate files.
    const QString theme = GetParam() == CVTheme::dark ? u"dark"_qs : u"light"_qs;
    show(GetParam());
    ASSERT_NO_FATAL_FAILURE(open(u"kits"_qs));
    ASSERT_NO_FATAL_FAILURE(select(u"951"_qs));
    auto *count = child<QLineEdit>(u"maintenance-inventory-kit-count"_qs);
    ASSERT_TRUE(count);
    count->setText(u" 2 "_qs);
    // As in enter(), setText() alone would not count as typing. The spaces around the 2 must be
    // gone from the query.
    Q_EMIT count->textEdited(count->text());
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-recalculate"_qs));
    // Recalculating reads the detail again with the new multiplier, so this read is the last
    // request once the screen is idle.
    ASSERT_TRUE(awaitCondition([this] { return idle() && detailsTitle(); }, kMaintenanceWait));
    const DemoRequest asked = knobs().requestsOf(u"resource"_qs).last();
    EXPECT_EQ(asked.queryValue("multiplier"), u"2"_qs);
    const MaintenanceValue::List rows = (*inventoryState()->detail())[u"shortfall"].items();
    // There is a row for each of three parts, including one with enough stock. The planned order
    // below therefore has two lines, not three.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(0)[u"shortfall"].toReal(), 1.0) << "4 oil filters needed, 3 on hand";
    saveScreenshot(screen(), u"inventory-kit-shortfall-"_qs + theme);

    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-plan"_qs));
    ASSERT_TRUE(awaitCondition([this] { return editor() != nullptr; }, kMaintenanceWait));
    auto *supplier
        = editor()->findChild<QComboBox *>(u"maintenance-inventory-field-supplier_id"_qs);
    ASSERT_TRUE(supplier);
    // Chosen by the id stored with the entry, not by label or position, since the id is what the
    // request sends.
    supplier->setCurrentIndex(supplier->findData(u"851"_qs));
    saveScreenshot(editor(), u"inventory-plan-dialog-"_qs + theme);
    ASSERT_NO_FATAL_FAILURE(submit());
    ASSERT_TRUE(awaitCondition([this] { return !editor() && idle(); }, kMaintenanceWait));

    const QList<QJsonObject> sent = writes(u"plan_po"_qs);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).value("data").toObject(),
              (QJsonObject {{"supplier_id", "851"}, {"multiplier", "2"}}));
    // The same state object now serves another resource: it was opened on kits, and planning
    // switched it over.
    EXPECT_EQ(inventoryState()->resource(), u"purchase_orders"_qs);
    ASSERT_TRUE(inventoryState()->showsSelected());
    const MaintenanceValue &order = inventoryState()->item();
    EXPECT_EQ(order[u"status"].toText(), u"draft"_qs);
    EXPECT_EQ(order[u"data"][u"lines"].items().size(), 2u)
        << "only the oil and air filters are short";
    // The platform assigns the id, so the row's name can only be built from the order that came
    // back.
    const QString orderRow = u"maintenance-inventory-row-"_qs + order[u"id"].toText();
    EXPECT_TRUE(awaitCondition([&] { return child<QAbstractButton>(orderRow); }, kMaintenanceWait))
        << "the new order is listed beside its details";
    auto *chip = child<QAbstractButton>(u"maintenance-inventory-chip-purchase_orders"_qs);
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isChecked());
    saveScreenshot(screen(), u"inventory-list-details-"_qs + theme);
}

INSTANTIATE_TEST_SUITE_P(Themes, InventoryShortfallTest,
                         testing::Values(CVTheme::light, CVTheme::dark));

// Runs three imports in one screen: a picked file, a file over the size limit, and pasted text
// once no picker answers.
TEST_F(InventoryScreenTest, ImportsAPickedAndAPastedFile)
{
    show();
    ASSERT_NO_FATAL_FAILURE(open(u"catalogue"_qs));
    QVariantMap asked;
    // The header is row 1, so "WB-1" is row 2 and the line without a SKU is row 3. This gives one
    // created part and the "Row 3" error below.
    QByteArray picked = "sku,name,on_hand\nWB-1,Wiper blade,4\n,No code,1\n";
    // Held by pointer so the host side can be removed halfway through the test.
    auto host = std::make_unique<MethodChannel>(u"corvessen/map_files"_qs,
                                                MethodChannel::Side::Host, &engine);
    // `picked` is captured by reference, so assigning to it later changes the next file the picker
    // returns.
    host->setMethodCallHandler([&](MethodCall call) -> QCoro::Task<QVariant> {
        asked = call.arguments.toMap();
        co_return QVariantMap {{u"name"_qs, u"parts.csv"_qs}, {u"bytes"_qs, picked}};
    });
    // Empty until a result is on screen, so it serves both as the wait condition and as the text
    // to compare.
    const auto summary = [this] {
        QStringList lines;
        for (QLabel *line :
             screen()->findChildren<QLabel *>(u"maintenance-inventory-import-line"_qs))
            lines.append(line->text());
        return lines;
    };
    // Closes the result and waits for the import to end, so the next one starts from the plain
    // list.
    const auto done = [this] {
        ASSERT_TRUE(awaitCondition(
            [this] { return child<QAbstractButton>(u"maintenance-inventory-import-done"_qs); },
            kMaintenanceWait));
        child<QAbstractButton>(u"maintenance-inventory-import-done"_qs)->click();
        ASSERT_TRUE(
            awaitCondition([this] { return !inventoryState()->importing(); }, kMaintenanceWait));
    };

    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-import"_qs));
    ASSERT_NO_FATAL_FAILURE(answer(u"maintenance-inventory-confirm"_qs));
    ASSERT_TRUE(awaitCondition([&] { return !summary().isEmpty(); }, kMaintenanceWait));
    EXPECT_EQ(summary(),
              (QStringList {u"1 created \u00B7 0 updated \u00B7 1 row errors"_qs,
                            u"Row 3: SKU and name are required."_qs}));
    EXPECT_EQ(asked.value(u"extensions"_qs).toStringList(), (QStringList {u"csv"_qs, u"xlsx"_qs}));
    // The limit is 6 MiB, 6 * 1024 * 1024 bytes. The file refused further down is one byte longer.
    EXPECT_EQ(asked.value(u"maximumBytes"_qs).toLongLong(), 6291456);
    ASSERT_EQ(inventory().imports.size(), 1);
    EXPECT_EQ(inventory().imports.at(0).value("name"), u"parts.csv"_qs);
    // A picked file travels as base64 beside its name. Decoding it must give back exactly the
    // bytes the picker returned.
    EXPECT_EQ(
        QByteArray::fromBase64(inventory().imports.at(0).value("base64").toString().toLatin1()),
        picked);
    ASSERT_NO_FATAL_FAILURE(done());
    EXPECT_TRUE(awaitCondition(
        [this] { return child<QAbstractButton>(u"maintenance-inventory-row-2001"_qs); },
        kMaintenanceWait))
        << "the list is read again with the new part";

    // Too large a file is refused before anything is sent.
    picked = QByteArray(6291457, 'a');
    // No answer() follows this press, because the refusal comes without waiting for the confirm
    // question.
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-import"_qs));
    ASSERT_TRUE(
        awaitCondition([this] { return !inventoryState()->importing(); }, kMaintenanceWait));
    EXPECT_EQ(inventoryState()->error(), u"Maintenance could not load. Try again."_qs);
    // Still the one import from before, so the large file did not reach the platform.
    EXPECT_EQ(inventory().imports.size(), 1);

    // Without the host's picker the CSV is pasted.
    host.reset();
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-import"_qs));
    ASSERT_TRUE(awaitCondition([this] { return editor() != nullptr; }, kMaintenanceWait));
    // The leading spaces and the final newline must be trimmed. OF-100 is already in the
    // catalogue, so the row counts as updated and not created.
    ASSERT_NO_FATAL_FAILURE(enter(u"content"_qs, u"  sku,name\nOF-100,Oil filter (box)\n"_qs));
    ASSERT_NO_FATAL_FAILURE(submit());
    ASSERT_TRUE(awaitCondition([&] { return summary().size() == 1; }, kMaintenanceWait));
    EXPECT_EQ(summary().at(0), u"0 created \u00B7 1 updated \u00B7 0 row errors"_qs);
    ASSERT_EQ(inventory().imports.size(), 2);
    // Pasted text is sent as plain content, without the name and base64 of a picked file.
    EXPECT_EQ(inventory().imports.at(1),
              (QJsonObject {{"content", "sku,name\nOF-100,Oil filter (box)"}}));
    ASSERT_NO_FATAL_FAILURE(done());
}

// The first export returns an expected file name and is saved. The second returns a name with a
// path in it and must not reach the host.
TEST_F(InventoryScreenTest, ExportsSaveOnlyTheCatalogueFiles)
{
    show();
    ASSERT_NO_FATAL_FAILURE(open(u"catalogue"_qs));
    QList<QVariantMap> saved;
    MethodChannel host(u"corvessen/map_files"_qs, MethodChannel::Side::Host, &engine);
    // Records each file offered for saving and returns its name as the host's reply, after which
    // the state reports "File saved."
    host.setMethodCallHandler([&](MethodCall call) -> QCoro::Task<QVariant> {
        saved.append(call.arguments.toMap());
        co_return call.arguments.toMap().value(u"name"_qs);
    });
    QStringList messages;
    // The screen is the context object, so the connection ends with it.
    QObject::connect(inventoryState(), &MaintenanceInventoryState::message, screen(),
                     [&](const QString &text) { messages.append(text); });

    runs.push_back(inventoryState()->exportFile(u"template:csv"_qs));
    ASSERT_TRUE(awaitCondition([&] { return !messages.isEmpty(); }, kMaintenanceWait));
    EXPECT_EQ(messages, QStringList {u"File saved."_qs});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).value(u"name"_qs), u"parts_template.csv"_qs);
    EXPECT_TRUE(saved.at(0).value(u"bytes"_qs).toByteArray().startsWith("sku,name"));

    // The platform will answer the next export under this name.
    inventory().exportName = u"../parts_export.csv"_qs;
    runs.push_back(inventoryState()->exportFile(u"export:xlsx"_qs));
    // Waits for the task itself, since this export ends with an error on the state and not with
    // the saved message.
    ASSERT_TRUE(awaitCondition([&] { return runs.back().isReady(); }, kMaintenanceWait));
    EXPECT_EQ(saved.size(), 1) << "a file of another name is not saved";
    EXPECT_EQ(inventoryState()->error(), u"Maintenance could not load. Try again."_qs);
    // A failed export must also release the screen for further actions.
    EXPECT_FALSE(inventoryState()->busy());
}

// Checks two separate answers: the guard decides whether the tab may close and can ask the user,
// while readiness is a plain yes or no.
TEST_F(InventoryScreenTest, ATabCloseDuringAWriteIsRefusedAndAnOpenDialogDecides)
{
    QList<NativeCloseGuard> guards;
    QList<bool> readiness;
    NativeCloseGuardReadiness ready;
    NativeWorkspaceTabScopeData data;
    // Both callbacks store what the screen registers and must be set before showInTab(), which
    // passes `data` on to the tab.
    data.onRegisterCloseGuard = nativeScopeAction<void(const NativeCloseGuard &)>(
        [&guards](const NativeCloseGuard &guard) { guards.append(guard); });
    data.onRegisterCloseGuardReadiness
        = nativeScopeAction<void(const NativeCloseGuard &, const NativeCloseGuardReadiness &)>(
            [&](const NativeCloseGuard &, const NativeCloseGuardReadiness &test) { ready = test; });
    ASSERT_NO_FATAL_FAILURE(showInTab(data));
    ASSERT_NO_FATAL_FAILURE(open(u"purchase_orders"_qs));
    ASSERT_FALSE(guards.isEmpty());
    ASSERT_TRUE(guards.last() && ready);
    // Runs the most recently registered guard to its end. It suits only the cases where no
    // question is expected, since nothing here would answer one.
    const auto mayClose = [&] { return awaitTask((*guards.last())(), kMaintenanceWait); };
    EXPECT_TRUE(ready());

    ASSERT_NO_FATAL_FAILURE(select(u"1001"_qs));
    // Holds the reply for 1.5 seconds, long enough for the checks below to run while the write is
    // under way.
    knobs().holdNextWrite = 1500ms;
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-action-order"_qs));
    ASSERT_NO_FATAL_FAILURE(answer(u"maintenance-inventory-confirm"_qs));
    ASSERT_TRUE(awaitCondition([this] { return inventoryState()->busy(); }, kMaintenanceWait));
    EXPECT_FALSE(mayClose()) << "refused without a question";
    EXPECT_FALSE(question());
    EXPECT_FALSE(ready());
    // The refused close does not disturb the write, which completes and changes the order's
    // status.
    ASSERT_TRUE(awaitCondition([this] { return idle(); }, kMaintenanceWait));
    EXPECT_EQ(inventoryState()->item()[u"status"].toText(), u"ordered"_qs);
    EXPECT_TRUE(ready());

    ASSERT_NO_FATAL_FAILURE(select(u"1003"_qs));
    ASSERT_NO_FATAL_FAILURE(press(u"maintenance-inventory-action-save"_qs));
    ASSERT_TRUE(awaitCondition([this] { return editor() != nullptr; }, kMaintenanceWait));
    EXPECT_FALSE(ready()) << "an open dialog keeps the tab from an update";
    auto *supplier
        = editor()->findChild<QComboBox *>(u"maintenance-inventory-field-supplier_id"_qs);
    EXPECT_EQ(supplier->currentText(), u"Former Supplier Pty"_qs)
        << "a supplier no longer listed stays chosen";
    // The two answers differ here: an open but unchanged dialog makes ready() false, yet the guard
    // lets the tab close without asking.
    EXPECT_TRUE(mayClose()) << "an unchanged dialog lets the tab close";

    ASSERT_NO_FATAL_FAILURE(enter(u"notes"_qs, u"Call first."_qs));
    // Started but not awaited, because the guard now waits for the question. Awaiting it on this
    // line would block before answer() could run.
    QCoro::Task<bool> closing = (*guards.last())();
    ASSERT_NO_FATAL_FAILURE(answer(u"maintenance-inventory-keep"_qs));
    EXPECT_FALSE(awaitTask(std::move(closing), kMaintenanceWait)) << "Keep editing keeps the tab";
    // Keeping the dialog settled only that one attempt, so a second close asks again.
    closing = (*guards.last())();
    ASSERT_NO_FATAL_FAILURE(answer(u"maintenance-inventory-confirm"_qs));
    EXPECT_TRUE(awaitTask(std::move(closing), kMaintenanceWait)) << "Discard changes lets it close";
}

// Replies released out of order: the newest read wins, and nothing applies
// once the screen has closed.
struct InventoryOutOfOrderCase
{
    // Also used as the test's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // Starts the overlapping calls and leaves their tasks in the vector, where the test waits for
    // them.
    std::function<void(MaintenanceInventoryState &, std::vector<QCoro::Task<void>> &)> run;
    std::function<void(const MaintenanceInventoryState &)> check;
};

class InventoryOutOfOrderTest : public MaintenanceDemoTest,
                                public testing::WithParamInterface<InventoryOutOfOrderCase>
{
protected:
    void SetUp() override { MaintenanceDemoTest::SetUp(); }
};

TEST_P(InventoryOutOfOrderTest, TheNewestWinsAndNothingAppliesAfterClose)
{
    const std::unique_ptr<NativeMaintenanceApi> api = makeApi();
    MaintenanceInventoryState state(api.get(), kMaintenanceClient, u"purchase_orders"_qs, {});
    std::vector<QCoro::Task<void>> reads;
    // A first undelayed load gives the state a page. The "close" case relies on it to show that
    // this page survives.
    reads.push_back(state.load());
    ASSERT_TRUE(awaitCondition([&] { return reads.back().isReady(); }, kMaintenanceWait));
    // The first request made by run() is answered after 400 ms and the second at once, so the
    // older reply comes in last. The 500 ms pause below outlasts it.
    knobs().delays = {400ms, 0ms};
    GetParam().run(state, reads);
    for (QCoro::Task<void> &read : reads)
        ASSERT_TRUE(awaitCondition([&] { return read.isReady(); }, kMaintenanceWait));
    // Past the slower reply's delay.
    awaitCondition([] { return false; }, 500ms);
    GetParam().check(state);
}

const MaintenanceValue &onlyItem(const MaintenanceInventoryState &state)
{
    // Returned when there is not exactly one item, so a wrong count fails the comparison instead
    // of reading outside the list. It is static because the function returns a reference.
    static const MaintenanceValue none;
    const MaintenanceValue::List &items = (*state.page())[u"items"].items();
    return items.size() == 1 ? items.front() : none;
}

INSTANTIATE_TEST_SUITE_P(
    Inventory, InventoryOutOfOrderTest,
    testing::Values(
        InventoryOutOfOrderCase {
            "list",
            [](MaintenanceInventoryState &state, std::vector<QCoro::Task<void>> &reads) {
                // The search for 1001 is the slow one. If its late reply were applied, it would
                // replace the row for 1002.
                state.setSearch(u"1001"_qs);
                reads.push_back(state.load());
                state.setSearch(u"1002"_qs);
                reads.push_back(state.load());
            },
            [](const MaintenanceInventoryState &state) {
                EXPECT_EQ(onlyItem(state)[u"id"].toText(), u"1002"_qs);
                EXPECT_FALSE(state.loading());
            }},
        InventoryOutOfOrderCase {
            "detail",
            [](MaintenanceInventoryState &state, std::vector<QCoro::Task<void>> &reads) {
                // The reply for 1001 comes after the one for 1002 and must be ignored.
                reads.push_back(state.select(u"1001"_qs));
                reads.push_back(state.select(u"1002"_qs));
            },
            [](const MaintenanceInventoryState &state) {
                EXPECT_EQ(state.item()[u"id"].toText(), u"1002"_qs);
                EXPECT_FALSE(state.selecting());
            }},
        InventoryOutOfOrderCase {
            "list_during_detail",
            [](MaintenanceInventoryState &state, std::vector<QCoro::Task<void>> &reads) {
                // The selection's first read is the slow one, and the list read overtakes it. The
                // order must still end up shown.
                reads.push_back(state.select(u"1001"_qs));
                reads.push_back(state.load());
            },
            [](const MaintenanceInventoryState &state) {
                // The list read drops the first detail and reads it again.
                EXPECT_EQ(state.item()[u"id"].toText(), u"1001"_qs);
                EXPECT_FALSE(state.selecting());
            }},
        InventoryOutOfOrderCase {
            "close",
            [](MaintenanceInventoryState &state, std::vector<QCoro::Task<void>> &reads) {
                state.setSearch(u"1002"_qs);
                reads.push_back(state.load());
                reads.push_back(state.select(u"1002"_qs));
                // Closes with both reads still out. Neither the filtered list nor the detail may
                // be applied, so the page keeps its three rows instead of one.
                state.close();
            },
            [](const MaintenanceInventoryState &state) {
                EXPECT_EQ((*state.page())[u"items"].items().size(), 3u)
                    << "the page before the close stays";
                EXPECT_FALSE(state.detail());
            }}),
    [](const testing::TestParamInfo<InventoryOutOfOrderCase> &info) {
        return std::string(info.param.name);
    });

} // namespace

namespace {

// The state's reads and writes against the demo platform, without widgets.
class InventoryStateTest : public MaintenanceDemoTest
{
protected:
    void SetUp() override
    {
        // The base comes first, as makeApi() works against the platform it sets up.
        MaintenanceDemoTest::SetUp();
        api = makeApi();
        state = std::make_unique<MaintenanceInventoryState>(api.get(), kMaintenanceClient,
                                                            u"purchase_orders"_qs, nullptr);
    }

    // Returns once the task has finished, so calls made through it follow strictly one after
    // another.
    void run(QCoro::Task<void> task) { awaitTask(std::move(task), kMaintenanceWait); }
    bool write(const QString &action, MaintenanceValue data = MaintenanceValue::map({}))
    {
        // True when the write succeeded. Without `data` an empty map is sent.
        return awaitTask(state->mutate(action, std::move(data)), kMaintenanceWait);
    }
    // The platform's own records by reference. Changing them stands for another user's edit that
    // the state has not read yet.
    QList<QJsonObject> &orders()
    {
        return demoInventoryRecords(demo().state(), kMaintenanceClient, u"purchase_orders"_qs);
    }
    QStringList listed() const
    {
        // Ids in list order, so a comparison also catches reordering and duplicates. A page must
        // be loaded first.
        QStringList ids;
        for (const MaintenanceValue &item : (*state->page())[u"items"].items())
            ids.append(item[u"id"].toText());
        return ids;
    }

    // Declared before the state, which holds a plain pointer to it, so it is destroyed after the
    // state.
    std::unique_ptr<NativeMaintenanceApi> api;
    std::unique_ptr<MaintenanceInventoryState> state;
};

TEST_F(InventoryStateTest, LoadMoreAppendsOnceKeepsTheSelectionAndReadsItAgain)
{
    // Two orders a page, so the three existing ones do not fit on the first.
    demo().state().feature<DemoInventory>().pageSize = 2;
    state->setSearch(u"  "_qs);
    run(state->load());
    EXPECT_FALSE(knobs().requestsOf(u"resource"_qs).last().queryValue("q")) << "spaces only";
    EXPECT_EQ(listed(), (QStringList {u"1001"_qs, u"1002"_qs}));
    run(state->select(u"1002"_qs));

    // A new order moves PO-1002 onto the next page as well.
    QJsonObject moved = orders().first();
    moved.insert("id", "1000");
    // The platform now holds 1000, 1001, 1002, 1003. The next page starts at offset 2 and returns
    // 1002 and 1003, and since 1002 is already listed only 1003 is added.
    orders().prepend(moved);
    run(state->load(true));
    // Index 2 is the third request: the list, the selected detail, then this page.
    EXPECT_EQ(knobs().requestsOf(u"resource"_qs).at(2).queryValue("cursor"), u"2"_qs);
    EXPECT_EQ(listed(), (QStringList {u"1001"_qs, u"1002"_qs, u"1003"_qs}))
        << "a row already listed is not listed twice";
    EXPECT_EQ(*state->selectedId(), u"1002"_qs);
    // Loading more ends by reading the selected order again, which makes that the last request.
    EXPECT_EQ(knobs().requestsOf(u"resource"_qs).last().path,
              u"/native-maintenance/resources/purchase_orders/1002/"_qs);
}

TEST_F(InventoryStateTest, WritesGoToTheShownItemWithItsRevisionAndTheServersRefusalsShow)
{
    run(state->load());
    run(state->select(u"1001"_qs));
    struct Case
    {
        const char *name;
        // Applied to the platform's record after the state has read it and before it writes.
        std::function<void(QJsonObject &)> behind;
        QString error;
    };
    const Case cases[] = {
        {"revision moved on", [](QJsonObject &order) { order.insert("revision", "r7"); },
         u"This record changed elsewhere. Refresh and try again."_qs},
        {"action withdrawn", [](QJsonObject &order) { order.insert("actions", QJsonArray()); },
         u"You do not have permission for this maintenance action."_qs},
    };
    for (const Case &c : cases) {
        // Reads the record again on each pass, so the state starts from the restored revision and
        // actions and not from the last refusal.
        run(state->select(u"1001"_qs));
        c.behind(orders().first());
        // In the first case the state sends r1 while the record is at r7. In the second the
        // revision matches but the action is no longer allowed.
        EXPECT_FALSE(write(u"order"_qs)) << c.name;
        EXPECT_EQ(state->error().value_or(QString()).toStdString(), c.error.toStdString())
            << c.name;
        EXPECT_FALSE(state->busy());
        // Puts back both fields whichever one the case changed, so the next pass and the write
        // after the loop find the order as it was.
        orders().first().insert("revision", "r1");
        orders().first().insert("actions",
                                QJsonArray {"save", "add_line", "remove_line", "order", "cancel"});
    }
    run(state->select(u"1001"_qs));
    EXPECT_TRUE(write(u"order"_qs));
    EXPECT_EQ(knobs().writeBodies(u"order"_qs).last().value("revision"), u"r1"_qs);

    // Refused without a request while the detail read runs.
    const qsizetype sent = knobs().writeBodies().size();
    knobs().delays = {300ms};
    // Left running while the write is tried. The 300 ms delay ensures that the detail has not
    // arrived by then.
    QCoro::Task<void> reading = state->select(u"1002"_qs);
    EXPECT_FALSE(write(u"cancel"_qs));
    run(std::move(reading));
    EXPECT_EQ(knobs().writeBodies().size(), sent);
    // The same write goes through once the read is done, so it was the pending detail that blocked
    // it and not the action.
    EXPECT_TRUE(write(u"cancel"_qs)) << "once the detail shows";
    EXPECT_EQ(state->item()[u"status"].toText(), u"cancelled"_qs);
}

} // namespace
