/*
 * Drives the maintenance record editor through its real widgets, with a demo platform behind it
 * that stores the records and logs each write. The fixture adds one known work order, pushes the
 * workspace on a navigator, or inside a scoped tab, and waits until loading has settled. A test
 * then opens an editor with the controller's edit(), finds widgets by object name, submits, and
 * checks both what is on screen and what the platform received. Edits stay pending until their
 * editor closes, so their tasks are kept in the fixture and polled instead of awaited. A few tests
 * skip the workspace and call the API or the layout and thumbnail functions directly.
 */
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/maintenance_record_editor_screens.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/records/maintenance_completion_checklist.h"
#include "app/maintenance/records/maintenance_record_editor.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/maintenance/rules/maintenance_rule_editor.h"
#include "app/maintenance/rules/maintenance_rule_editor_state.h"
#include "app/signature/signature_controller.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_scopes.h"
#include "platform/image_picker/image_picker.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/form_wheel.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

using namespace std::chrono_literals;

// Hands out one small JPEG per pick.
class PhotoPicker : public ImagePicker
{
public:
    // Finishes without suspending, so a pick needs no dialog and no user. The file name and the
    // picture are the same each time; only the JPEG quality follows the options.
    QCoro::Task<std::optional<PickedImage>> pickImage(ImagePickOptions options) override
    {
        asked = options;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", options.quality);
        co_return PickedImage {QStringLiteral("brake.jpg"), bytes};
    }
    // The options of the latest pick, which each new pick overwrites. The completion test reads
    // the size limit and quality the editor asked for from here.
    ImagePickOptions asked;
};

// A work order to complete: a must-pass check, a check that needs a photo
// on Yes, and a guide that asks for a signature.
QJsonObject checklistOrder()
{
    // The ids 71 and 72 reappear in widget names, such as "maintenance-answer-71-true" and
    // "maintenance-photo-72-0", so changing one here means changing the names in the tests too.
    const QJsonArray questions {
        QJsonObject {{"id", 71},
                     {"title", "Brakes hold"},
                     {"required_yes", true},
                     {"no_still_operates", false}},
        QJsonObject {{"id", 72}, {"title", "Tyres photographed"}, {"photo_required_on_yes", true}},
    };
    // Several tests lean on these exact values. "archive" is left out of the actions so that it
    // can be refused, "r1" is the revision that a stale write is compared with, and turning hour
    // updates off removes the engine hours field from the form.
    return QJsonObject {
        {"id", "1900"},
        {"section", "orders"},
        {"title", "Pre-summer check – TRK-003"},
        {"subtitle", "TRK-003"},
        {"status", "open"},
        {"priority", "Urgent"},
        {"asset_id", demoMaintenanceAssetId(3)},
        {"revision", "r1"},
        {"can_edit", true},
        {"actions", QJsonArray {"save", "complete", "save_draft", "add_note"}},
        {"data",
         QJsonObject {{"questions", questions},
                      {"signature_required", true},
                      {"allow_hours_update", false},
                      {"_filters", QJsonArray {"open"}}}},
    };
}

// The workspace with the service screens and the record editor over a
// navigator, as the tab builds it.
class RecordEditorTest : public MaintenanceDemoTest
{
protected:
    void SetUp() override
    {
        MaintenanceDemoTest::SetUp();
        // The pointer is kept beside the registration so that a test can look at `asked` after a
        // pick.
        picker = new PhotoPicker;
        engine.registerPlugin(picker);
        // Added to the platform's own list before a workspace is built, so both the workspace's
        // loading and read() find order 1900.
        demoMaintenanceRecords(knobs(), kMaintenanceClient, QStringLiteral("orders"))
            .append(checklistOrder());
    }

    // The timeout goes to the API client, and a test shortens it to see a write time out. The size
    // decides between the wide and the narrow layout.
    void show(CVTheme theme = CVTheme::light, std::chrono::milliseconds timeout = 10s,
              QSize size = {1400, 900})
    {
        // Comes first because the editor screens and the theme scope below are both given this
        // navigator.
        navigator = std::make_unique<Navigator>();
        MaintenanceWorkspaceInputs inputs;
        // The timeout is captured by value because the repository is made by a callback, which may
        // run after show() has returned.
        inputs.createRepository = [this, timeout] { return madeRepository(makeApi(timeout)); };
        inputs.initialSection = MaintenanceSection::service;
        inputs.platformOrigin = demo().origin();
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        // Copied before the two calls below add theirs, so a test must set `preset` before it
        // calls show(); a later change does not reach this workspace.
        inputs.screens = preset;
        addMaintenanceServiceScreens(inputs.screens);
        addMaintenanceRecordEditorScreens(inputs.screens, navigator.get());
        CVThemeScope::attach(navigator.get(), CVThemeScopeData {.theme = theme});
        workspace = new MaintenanceWorkspace(std::move(inputs));
        pushed.push_back(navigator->push(new Route(QStringLiteral("/maintenance"), workspace)));
        navigator->resize(size);
        navigator->show();
        // Tests act on the loaded page at once, so show() returns only when the first load is
        // over. A timeout here fails the test, though as a fatal assertion it leaves only this
        // helper.
        ASSERT_TRUE(awaitCondition([this] { return settled(); }, kMaintenanceWait));
    }

    // A tab that keeps the back step its screen registers in `back`.
    static NativeWorkspaceTabScopeData
    backRegisteredIn(std::optional<NativeWorkspaceBackAction> &back)
    {
        // The lambda writes to the caller's optional by reference, so that variable follows later
        // registrations and becomes empty when the screen withdraws its step.
        NativeWorkspaceTabScopeData data;
        data.onRegisterBackAction
            = nativeScopeAction<void(const std::optional<NativeWorkspaceBackAction> &)>(
                [&back](const std::optional<NativeWorkspaceBackAction> &action) { back = action; });
        return data;
    }

    // The workspace as the tab builder makes it, inside a tab of `data`.
    void showInTab(const NativeWorkspaceTabScopeData &data, QSize size = {1400, 900})
    {
        navigator = std::make_unique<Navigator>();
        auto *tab = new QWidget;
        // The scope is put on the tab before the builder runs, so the workspace is built under a
        // tab that already offers the registration callbacks.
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
        // Starts in work orders, unlike show(), which starts in service. The details test relies
        // on it for its "Back to work orders" label.
        request.section = MaintenanceSection::orders;
        // The builder's result is cast back to the workspace because the helpers need its
        // controller. A builder that returned some other widget would give null and fail on the
        // next line.
        workspace = qobject_cast<MaintenanceWorkspace *>(builder(tab, request));
        ASSERT_TRUE(workspace);
        (new QVBoxLayout(tab))->addWidget(workspace);
        navigator->resize(size);
        navigator->show();
        ASSERT_TRUE(awaitCondition([this] { return settled(); }, kMaintenanceWait));
    }

    // Needs data and quiet together. Before the first load the flags alone could all be false with
    // nothing loaded, and during a reload the earlier bootstrap and page can still be there while
    // a flag is set.
    bool settled() const
    {
        const MaintenanceWorkspaceController *state = workspace->controller();
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap();
    }

    MaintenanceWorkspaceController *state() const { return workspace->controller(); }

    // Asks the platform through a client of its own and not the workspace, so the result shows
    // what was stored and carries the current revision. A record read before a write keeps the old
    // revision.
    MaintenanceRecord read(MaintenanceSection section, const QString &id)
    {
        return awaitTask(makeApi()->detail(section, id, kMaintenanceClient));
    }

    // Opens the editor for `action` on `record`; the editor shown on top.
    MaintenanceRecordEditor *open(const QString &action, const MaintenanceRecord &record)
    {
        // The edit task ends only when the editor closes, so awaiting it here would block the test
        // before it could touch the form. It is stored for closed() to poll.
        runs.push_back(state()->edit(action, false, {}, false, record, record.section));
        // The editor does not have to be there when edit() returns. On a timeout the caller gets
        // null, which is why tests assert the result before using it.
        if (!awaitCondition([this] { return editor() != nullptr; }, kMaintenanceWait))
            return nullptr;
        return editor();
    }

    // Looks only in the top route. While a question or another dialog lies over the editor this
    // gives null, and so does child(); once the question goes, the same editor is found again.
    MaintenanceRecordEditor *editor() const
    {
        Route *top = navigator->currentRoute();
        return top ? top->findChild<MaintenanceRecordEditor *>() : nullptr;
    }

    // A question answered by the tab's back step goes with its route, which
    // is deleted later: the one on show.
    QAbstractButton *shownButton(const QString &name) const
    {
        // Searches the whole navigator and not just the editor, since the buttons of a question
        // sit in a route above it. Hidden matches are passed over, so null means that no such
        // button shows.
        for (QAbstractButton *button : navigator->findChildren<QAbstractButton *>(name)) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }

    // Searches afresh on each call, as the form can be built again and replace its widgets. Null
    // can mean no editor on top, no such name, or a widget of another type.
    template<typename T> T *child(const QString &name) const
    {
        MaintenanceRecordEditor *shown = editor();
        return shown ? shown->findChild<T *>(name) : nullptr;
    }

    // click() runs the connected slots before it returns, but it does nothing on a disabled
    // button, so a press alone does not prove that anything happened.
    void press(const QString &name)
    {
        auto *button = child<QPushButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
    }

    // The editor's error panel once the submit has come back.
    QString submitted(MaintenanceRecordEditor *shown)
    {
        // A saved editor closes itself.
        const QPointer<MaintenanceRecordEditor> open(shown);
        press(QStringLiteral("maintenance-submit"));
        EXPECT_TRUE(awaitCondition([open] { return !open || !open->saving(); }, kMaintenanceWait));
        // An empty string has two meanings: the editor saved and is gone, or it refused and put
        // its messages under the fields, not in the panel. Callers tell them apart with closed()
        // or with the bodies the platform received.
        return open ? open->error().value_or(QString()) : QString();
    }

    void choose(const QString &key, const QString &value)
    {
        auto *combo = child<QComboBox>(QStringLiteral("maintenance-field-") + key);
        ASSERT_TRUE(combo) << key.toStdString();
        // findData() gives -1 for a value that the box does not offer, which would clear the
        // choice instead of making one.
        combo->setCurrentIndex(combo->findData(value));
        // Qt sends activated() only for a user's choice and not for setCurrentIndex(), so it is
        // emitted by hand to let the form hear of the change.
        Q_EMIT combo->activated(combo->currentIndex());
    }

    // Looks only at the latest edit. A test that opens a second editor therefore gets the state of
    // that one, and before the first edit the answer is false.
    bool closed() const { return !runs.empty() && runs.back().isReady(); }

    // Screens the test chooses itself; the rest as the tab fills them.
    MaintenanceScreens preset;
    // Declared before the navigator, and members are destroyed in reverse order, so the engine and
    // its plugins outlive the widgets.
    UiEngine engine;
    PhotoPicker *picker = nullptr;
    QTemporaryDir support;
    std::unique_ptr<Navigator> navigator;
    // Null until show() or showInTab() has run, so state() and settled() must not be called before
    // one of them.
    MaintenanceWorkspace *workspace = nullptr;
    std::vector<QCoro::Task<QVariant>> pushed;
    // The workspace's edits, each ending when its editor closes.
    std::vector<QCoro::Task<void>> runs;
};

// Submits twice: first with empty notes, which must send nothing, then with notes, which must
// clear the notification on the platform.
TEST_F(RecordEditorTest, RecordServiceClearsTheNotificationAndSendsTheDayInUtc)
{
    show();
    const MaintenanceRecord notification = read(MaintenanceSection::service, u"3001"_qs);
    ASSERT_FALSE(notification.data[u"cleared"].isTrue());
    MaintenanceRecordEditor *shown = open(u"record_service"_qs, notification);
    ASSERT_TRUE(shown);
    auto *notes = child<QPlainTextEdit>(u"maintenance-field-notes"_qs);
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->toPlainText().isEmpty()) << "starts without the notification's notes";

    // The empty panel is not a success here: the refusal stands at the notes field, so the two
    // checks below are what show that nothing was saved.
    EXPECT_TRUE(submitted(shown).isEmpty());
    EXPECT_FALSE(closed()) << "service notes are required";
    EXPECT_TRUE(knobs().writeBodies().isEmpty());

    notes->setPlainText(u"Changed oil and filters."_qs);
    submitted(shown);
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    const MaintenanceRecord after = read(MaintenanceSection::service, notification.id);
    EXPECT_TRUE(after.data[u"cleared"].isTrue());
    // value(0) gives an empty object when no such write was logged, so a missing write fails the
    // checks below instead of reading past the end of the list.
    const QJsonObject sent
        = knobs().writeBodies(u"record_service"_qs).value(0).value("data").toObject();
    // The trailing Z marks UTC in ISO 8601, and .000 means that the time is sent with milliseconds
    // that are zero.
    EXPECT_TRUE(sent.value("completed_at").toString().endsWith(u".000Z"));
    EXPECT_EQ(sent.value("notes"), u"Changed oil and filters."_qs);
}

TEST_F(RecordEditorTest, CreateWorkOrderOpensTheNewOrderInWorkOrders)
{
    show();
    const MaintenanceRecord notification = read(MaintenanceSection::service, u"3001"_qs);
    MaintenanceRecordEditor *shown = open(u"create_work_order"_qs, notification);
    ASSERT_TRUE(shown);
    EXPECT_EQ(child<QLabel>(u"maintenance-editor-title"_qs)->text(), u"Create work order");
    EXPECT_EQ(child<QPushButton>(u"maintenance-submit"_qs)->text(), u"Confirm");
    submitted(shown);
    // Closing is not enough. The workspace then moves to the new order and loads it, and the
    // section and selection are worth checking only after that.
    ASSERT_TRUE(awaitCondition([this] { return closed() && settled(); }, kMaintenanceWait));
    EXPECT_EQ(state()->section(), MaintenanceSection::orders);
    // The new order's id is not known in advance, so it is taken from the link that the platform
    // wrote into the notification.
    const QString order = maintenanceText(
        read(MaintenanceSection::service, notification.id).data[u"work_order_id"]);
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(state()->selectedId(), order);
}

// Walks through the refusals in the order the editor makes them: open fields, failed safety check,
// missing photo, missing signature. Each submit mends just one thing, so the next message shows
// which check comes after it.
TEST_F(RecordEditorTest, CompletionRefusesFailedSafetyAndMissingPhotoThenSendsTheSignature)
{
    show();
    MaintenanceRecordEditor *shown
        = open(u"complete"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(child<QWidget>(u"maintenance-field-engine_hours"_qs)) << "hour readings are off";
    EXPECT_TRUE(child<QPushButton>(u"maintenance-save-progress"_qs)->isVisible());

    EXPECT_TRUE(submitted(shown).isEmpty());
    // All fields use one object name for their error label, so the test looks for a visible one
    // with the right text among them.
    const QList<QLabel *> errors = shown->findChildren<QLabel *>(u"maintenance-field-error"_qs);
    EXPECT_TRUE(std::any_of(errors.cbegin(), errors.cend(), [](const QLabel *label) {
        return label->isVisible() && label->text() == u"Choose Yes or No.";
    }));

    press(u"maintenance-answer-71-false"_qs);
    ASSERT_TRUE(awaitCondition([this] { return child<QWidget>(u"maintenance-answer-72-true"_qs); },
                               kMaintenanceWait));
    press(u"maintenance-answer-72-true"_qs);
    ASSERT_TRUE(awaitCondition(
        [this] {
            auto *yes = child<QPushButton>(u"maintenance-answer-72-true"_qs);
            return yes && yes->isChecked();
        },
        kMaintenanceWait));
    // Question 71 is now No and has no_still_operates false, so claiming that the asset is usable
    // contradicts the checklist and must be refused.
    choose(u"usable"_qs, u"true"_qs);
    shown->form()->setText(u"notes"_qs, u"Pads replaced."_qs);
    EXPECT_EQ(
        submitted(shown),
        u"This inspection includes a failed safety check. The asset cannot be marked usable.");

    choose(u"usable"_qs, u"false"_qs);
    EXPECT_EQ(submitted(shown),
              u"Attach photo evidence for \"Tyres photographed\" before completing.");

    // pickPhoto() is awaited directly; the fake picker answers at once, so the options it was
    // given can be checked on the next line.
    awaitTask(shown->pickPhoto(u"72"_qs));
    EXPECT_EQ(picker->asked.maxWidth, 1600);
    EXPECT_EQ(picker->asked.quality, 80);
    ASSERT_TRUE(awaitCondition([this] { return child<QLabel>(u"maintenance-photo-72-0"_qs); },
                               kMaintenanceWait));
    // A tap draws nothing.
    shown->signature()->startStroke({10, 10});
    EXPECT_EQ(submitted(shown), u"Draw the completion signature before completing.");
    // Covers the four refused submits above: none of them may have reached the platform as a
    // completion.
    EXPECT_TRUE(knobs().writeBodies(u"complete"_qs).isEmpty());

    shown->signature()->startStroke({10, 10});
    shown->signature()->extendStroke({60, 40});
    submitted(shown);
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    const QJsonObject data = knobs().writeBodies(u"complete"_qs).value(0).value("data").toObject();
    // QJsonValue compares type as well as value, so this also proves that the combo box's text
    // "false" was sent as a boolean.
    EXPECT_EQ(data.value("usable"), false);
    // Decoding the base64 text as a PNG shows that a real picture was sent; a null image would
    // mean the bytes could not be read.
    const QImage signature = QImage::fromData(
        QByteArray::fromBase64(data.value("signature").toString().toLatin1()), "PNG");
    EXPECT_FALSE(signature.isNull());
    const QJsonArray answers = data.value("answers").toArray();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers.at(0).toObject().value("answer"), false);
    // The photo belongs to question 72, the second answer, so the answers must keep the order of
    // the questions for this index to hold.
    EXPECT_EQ(answers.at(1).toObject().value("photos").toArray().size(), 1);
    EXPECT_EQ(maintenanceText(read(MaintenanceSection::orders, u"1900"_qs).data[u"status"]), u"3");
}

// "Choose Yes or No." under each open question after a refused submit: an
// answer to one shows in place, and the others must stay where they are.
TEST_F(RecordEditorTest, AnsweringAfterARefusedSubmitMovesNothingBelowIt)
{
    show();
    MaintenanceRecordEditor *shown
        = open(u"complete"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(submitted(shown).isEmpty());
    // The height is measured in the editor's own coordinates, so scrolling the form changes it. A
    // missing widget gives -1, which the check for more than 0 catches before any comparison.
    const auto top = [&](const QString &name) {
        QWidget *widget = child<QWidget>(name);
        return widget ? widget->mapTo(shown, QPoint(0, 0)).y() : -1;
    };
    // Lets pending layout work run first; otherwise the position could be one from before the
    // error labels took their space.
    QCoreApplication::processEvents();
    const int before = top(u"maintenance-answer-72-true"_qs);
    ASSERT_GT(before, 0);
    saveScreenshot(shown, u"maintenance-completion-refused"_qs);

    // Scrolling the form over the asset's condition and the other inputs
    // scrolls past them, whether one kept the focus from a click or not.
    auto *usable = child<QComboBox>(u"maintenance-field-usable"_qs);
    ASSERT_TRUE(usable);
    const int condition = usable->currentIndex();
    // An empty list means that the helper found no input which took the wheel for itself. The
    // condition is compared separately, since a wheel step on a combo box would change it
    // silently.
    EXPECT_EQ(formWheelFaults(shown), QStringList());
    EXPECT_EQ(usable->currentIndex(), condition) << "the wheel answered the asset's condition";
    // The wheel check may have scrolled the form. Back at the top, the position measured below can
    // be compared with `before`.
    shown->findChild<QScrollArea *>()->verticalScrollBar()->setValue(0);

    // Question 71 lies above 72, so if its message gave up its space when answered, the buttons of
    // 72 would move up.
    press(u"maintenance-answer-71-true"_qs);
    ASSERT_TRUE(awaitCondition(
        [this] {
            auto *yes = child<QPushButton>(u"maintenance-answer-71-true"_qs);
            return yes && yes->isChecked();
        },
        kMaintenanceWait));
    QCoreApplication::processEvents();
    EXPECT_EQ(top(u"maintenance-answer-72-true"_qs), before);
    const QList<QLabel *> errors = shown->findChildren<QLabel *>(u"maintenance-field-error"_qs);
    EXPECT_TRUE(std::any_of(errors.cbegin(), errors.cend(), [](const QLabel *label) {
        return label->isVisible() && label->text() == u"Choose Yes or No.";
    })) << "the question still open keeps its message";
    saveScreenshot(shown, u"maintenance-completion-answered"_qs);
}

// A photo is decoded once, off the UI thread; an answer shows where it was
// given, and the form with its thumbnails is not built again for it.
TEST_F(RecordEditorTest, AnAnswerShowsInPlaceAndKeepsThePhotosDecoded)
{
    show();
    MaintenanceRecordEditor *shown
        = open(u"complete"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    awaitTask(shown->pickPhoto(u"72"_qs));
    // Gives a null pixmap both when the label is not there and when it has no picture yet, so a
    // single wait covers the rebuilt form and the decoding.
    const auto thumbnail = [this] {
        auto *label = child<QLabel>(u"maintenance-photo-72-0"_qs);
        return label ? label->pixmap() : QPixmap();
    };
    ASSERT_TRUE(awaitCondition([&] { return !thumbnail().isNull(); }, kMaintenanceWait));
    // The fields of the builds before go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Copies of a pixmap share the cache key, while a picture decoded again gets a new one. An
    // equal key later on means that the first decoding was reused.
    const qint64 decoded = thumbnail().cacheKey();
    QWidget *fields = child<QWidget>(u"maintenance-editor-fields"_qs);
    auto *progress = child<QWidget>(u"maintenance-checklist-progress"_qs);
    ASSERT_TRUE(fields && progress);

    press(u"maintenance-answer-71-false"_qs);
    QCoreApplication::processEvents();
    // Compares addresses: a rebuilt form would be another widget, even if it looked the same.
    EXPECT_EQ(child<QWidget>(u"maintenance-editor-fields"_qs), fields) << "built again";
    EXPECT_TRUE(child<QPushButton>(u"maintenance-answer-71-false"_qs)->isChecked());
    // Question 71 has just been answered and 72 is still open, which makes 1 of 2.
    const QList<QLabel *> texts = progress->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QLabel *label) {
        return label->text() == u"1 of 2 checks answered";
    }));
    // Checks visibility as well as text, because a label for a hint may exist while it is hidden.
    const auto visible = [&](const QString &text) {
        const QList<QLabel *> labels = fields->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
            return label->text() == text && label->isVisible();
        });
    };
    EXPECT_TRUE(visible(u"A No response keeps the asset out of use."_qs));
    // The answer given, again: it stays given.
    press(u"maintenance-answer-71-false"_qs);
    EXPECT_TRUE(child<QPushButton>(u"maintenance-answer-71-false"_qs)->isChecked());
    press(u"maintenance-answer-71-true"_qs);
    EXPECT_FALSE(child<QPushButton>(u"maintenance-answer-71-false"_qs)->isChecked());
    EXPECT_FALSE(visible(u"A No response keeps the asset out of use."_qs));
    press(u"maintenance-answer-72-true"_qs);
    EXPECT_TRUE(visible(u"Photo evidence is required for this Yes response."_qs));
    EXPECT_TRUE(
        visible(u"Checklist answered. Review the outcome and evidence before sign-off."_qs));

    // A second photo builds the form again; the first keeps its thumbnail.
    awaitTask(shown->pickPhoto(u"72"_qs));
    // Photos are numbered from 0 within their question, so the second one for 72 gets the name
    // that ends in 72-1.
    ASSERT_TRUE(awaitCondition([this] { return child<QLabel>(u"maintenance-photo-72-1"_qs); },
                               kMaintenanceWait));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(thumbnail().cacheKey(), decoded);
    EXPECT_TRUE(child<QPushButton>(u"maintenance-answer-72-true"_qs)->isChecked());
}

// Needs no workspace. It checks the size, the middle and one corner, which is enough to tell a
// filled picture with rounded corners from an empty square.
TEST(MaintenanceChecklistThumbnail, FillsTheSquareOrStaysEmpty)
{
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 80);
    const QImage made = maintenanceChecklistThumbnail(jpeg);
    ASSERT_EQ(made.size(), QSize(88, 88));
    const QColor centre = made.pixelColor(44, 44);
    // JPEG is lossy and the picture is scaled, so the green may be off by up to 6 instead of
    // matching exactly.
    EXPECT_NEAR(centre.green(), QColor(Qt::darkGreen).green(), 6);
    EXPECT_EQ(made.pixelColor(0, 0).alpha(), 0) << "rounded corners";

    // Bytes that are no picture and no bytes at all both give a transparent image of full size, so
    // a caller can lay it out like any other thumbnail.
    for (const QByteArray &unreadable : {QByteArray("not a picture"), QByteArray()}) {
        const QImage empty = maintenanceChecklistThumbnail(unreadable);
        ASSERT_EQ(empty.size(), QSize(88, 88));
        EXPECT_EQ(empty.pixelColor(44, 44).alpha(), 0);
    }
}

// Saving progress skips the checks of a completion: nothing is answered, photographed or signed,
// and the editor still closes.
TEST_F(RecordEditorTest, SavingProgressSendsUnansweredQuestionsAsNull)
{
    show();
    MaintenanceRecordEditor *shown
        = open(u"complete"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    press(u"maintenance-save-progress"_qs);
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    const QJsonObject body = knobs().writeBodies(u"save_draft"_qs).value(0);
    // No condition was chosen, so the key is left out and not sent as false, which would mark the
    // asset unusable.
    EXPECT_FALSE(body.value("data").toObject().contains("usable"));
    // isNull() is false for a missing key, which Qt reports as undefined. The check therefore
    // proves that the answer was sent as an explicit null.
    EXPECT_TRUE(body.value("data")
                    .toObject()
                    .value("answers")
                    .toArray()
                    .at(0)
                    .toObject()
                    .value("answer")
                    .isNull());
}

TEST_F(RecordEditorTest, AConflictOffersCloseAndReloadLatestRecord)
{
    show();
    const MaintenanceRecord order = read(MaintenanceSection::orders, u"1900"_qs);
    MaintenanceRecordEditor *shown = open(u"add_note"_qs, order);
    ASSERT_TRUE(shown);
    // A second client saves the same order with its current revision. That moves the order on, and
    // the open editor is left holding the old revision.
    awaitTask(makeApi()->mutate(MaintenanceSection::orders, u"save"_qs, kMaintenanceClient,
                                MaintenanceValue::map({{u"title"_qs, u"Elsewhere"_qs}}), order.id,
                                order.revision));
    qobject_cast<QPlainTextEdit *>(child<QWidget>(u"maintenance-field-notes"_qs))
        ->setPlainText(u"Waiting on pads."_qs);
    EXPECT_EQ(submitted(shown), u"This record changed elsewhere. Reload it and try again.");
    EXPECT_TRUE(shown->conflict());
    auto *reload = child<QPushButton>(u"maintenance-form-reload"_qs);
    // The reload button must be visible and not just present, since it is offered for the
    // conflict.
    ASSERT_TRUE(reload && reload->isVisible());
    EXPECT_EQ(reload->text(), u"Close and reload latest record");

    // The typed note asks before it goes.
    reload->click();
    ASSERT_TRUE(awaitCondition(
        [this] { return navigator->findChild<QWidget *>(u"maintenance-discard-changes"_qs); },
        kMaintenanceWait));
    // The question alone must not end the edit; only the answer to discard does so below.
    EXPECT_FALSE(closed());
    qobject_cast<QAbstractButton *>(
        navigator->findChild<QWidget *>(u"maintenance-discard-changes"_qs))
        ->click();
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
}

TEST_F(RecordEditorTest, AHeldWriteRetriedSendsOneRequestId)
{
    // The client gives up after 1 second while the platform holds the write for 2.5 seconds, so
    // the editor cannot know whether the note was stored.
    show(CVTheme::light, 1s);
    MaintenanceRecordEditor *shown
        = open(u"add_note"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    knobs().holdNextWrite = 2500ms;
    qobject_cast<QPlainTextEdit *>(child<QWidget>(u"maintenance-field-notes"_qs))
        ->setPlainText(u"Pads on order."_qs);
    EXPECT_EQ(submitted(shown),
              u"The save could not be confirmed. Refresh the record before trying again.");
    // Submits the same editor again without changing it. The platform must see this as a repeat of
    // the held write, which it does by the request id.
    submitted(shown);
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    // The held write may still be finishing when the editor closes, so the replay count is waited
    // for and not read at once.
    ASSERT_TRUE(awaitCondition([this] { return knobs().replayedWrites == 1; }, kMaintenanceWait));
    const QList<QJsonObject> bodies = knobs().writeBodies(u"add_note"_qs);
    // Both attempts arrived at the platform; the shared id below is what keeps them from counting
    // as two notes.
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0).value("request_id"), bodies.at(1).value("request_id"));
}

TEST_F(RecordEditorTest, AChecklistNotificationSendsClearAtOnce)
{
    show();
    // The loop takes references, because the change has to land in the platform's own list. It is
    // made before the record is read, so that the copy handed on carries the flag.
    for (QJsonObject &record : demoMaintenanceRecords(knobs(), kMaintenanceClient, u"service"_qs)) {
        if (record.value("id").toString() != u"3001")
            continue;
        QJsonObject data = record.value("data").toObject();
        data.insert("requires_checklist", true);
        // value() returned a copy of the data, so the changed object has to be put back.
        record.insert("data", data);
    }
    // Awaited directly, unlike an edit: there is no form to fill in, so the task ends without
    // further input.
    awaitTask(state()->markServiceComplete(read(MaintenanceSection::service, u"3001"_qs)));
    const QList<QJsonObject> bodies = knobs().writeBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies.first().value("action").toString(), u"clear");
}

TEST_F(RecordEditorTest, AssignRefusesAnOrderWithoutSave)
{
    // Stands in for the technician dialog and takes the first one on offer, so the refusal tested
    // here cannot come from a cancelled choice.
    preset.assignTechnician = [](QWidget *, QList<MaintenanceChoice> technicians,
                                 QString) -> QCoro::Task<std::optional<MaintenanceChoice>> {
        const std::optional<MaintenanceChoice> first = technicians.value(0);
        co_return first;
    };
    show();
    // Notification 3000's work order is 1000, which no longer offers "save".
    for (QJsonObject &order : demoMaintenanceRecords(knobs(), kMaintenanceClient, u"orders"_qs)) {
        if (order.value("id").toString() == u"1000")
            order.insert("actions", QJsonArray {"add_note"});
    }
    QStringList messages;
    // The controller is also the context object, so the connection ends with it.
    QObject::connect(state(), &MaintenanceWorkspaceController::message, state(),
                     [&messages](const QString &text) { messages.append(text); });
    const MaintenanceRecord notification = read(MaintenanceSection::service, u"3000"_qs);
    ASSERT_EQ(maintenanceText(notification.data[u"work_order_id"]), u"1000");
    awaitTask(state()->assignService(notification));
    EXPECT_TRUE(messages.contains(u"This work order can no longer be reassigned."_qs));
    // The refusal must come before any write, so the platform's log stays empty.
    EXPECT_TRUE(knobs().writeBodies().isEmpty());
}

// Calls the API without an editor, which shows that the platform refuses by itself and does not
// depend on the form's checks.
TEST_F(RecordEditorTest, PlatformRepeatsTheClientsRefusalsAndChecksActionsAndRevisions)
{
    std::unique_ptr<NativeMaintenanceApi> api = makeApi();
    const MaintenanceRecord order
        = awaitTask(api->detail(MaintenanceSection::orders, u"1900"_qs, kMaintenanceClient));
    // Contradicts itself on purpose: check 71 must pass and is answered No, yet the asset is
    // declared usable.
    const MaintenanceValue usable = MaintenanceValue::map({
        {u"usable"_qs, true},
        {u"answers"_qs,
         MaintenanceValue::list({MaintenanceValue::map({{u"id"_qs, 71}, {u"answer"_qs, false}})})},
    });
    struct Case
    {
        QString action;
        std::optional<QString> revision;
        int status;
    };
    // One case for each reason: a completion against the checklist gives 400, an action that the
    // order does not offer gives 403, and revision r0 against the stored r1 gives 409. As all
    // three are refused, the revision read above stays current from case to case.
    const Case cases[] = {
        {u"complete"_qs, order.revision, 400},
        {u"archive"_qs, order.revision, 403},
        {u"add_note"_qs, u"r0"_qs, 409},
    };
    for (const Case &c : cases) {
        const MaintenanceException failure
            = maintenanceFailure(api->mutate(MaintenanceSection::orders, c.action,
                                             kMaintenanceClient, usable, order.id, c.revision));
        EXPECT_EQ(failure.statusCode(), c.status) << c.action.toStdString();
    }
}

TEST_F(RecordEditorTest, TheTabHoldsTheEditorsGuardWithItsReadinessUntilItCloses)
{
    QList<NativeCloseGuard> guards;
    // Keeps only whether a readiness callback was given. A set one arrives when the editor opens,
    // an empty one when it withdraws.
    QList<QPair<NativeCloseGuard, bool>> readiness;
    NativeWorkspaceTabScopeData data;
    data.onRegisterCloseGuard = nativeScopeAction<void(const NativeCloseGuard &)>(
        [&guards](const NativeCloseGuard &guard) { guards.append(guard); });
    data.onRegisterCloseGuardReadiness
        = nativeScopeAction<void(const NativeCloseGuard &, const NativeCloseGuardReadiness &)>(
            [&readiness](const NativeCloseGuard &guard, const NativeCloseGuardReadiness &ready) {
                readiness.append({guard, bool(ready)});
            });
    // A fatal assertion inside a helper returns only from that helper. The wrapper stops the test
    // as well, before it uses a workspace that was not built.
    ASSERT_NO_FATAL_FAILURE(showInTab(data));

    MaintenanceRecordEditor *shown
        = open(u"add_note"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    ASSERT_EQ(guards.size(), 1);
    ASSERT_EQ(readiness.size(), 1);
    EXPECT_EQ(readiness.at(0).first, guards.at(0)) << "readiness of the guard the tab holds";
    EXPECT_TRUE(readiness.at(0).second);

    // Nothing was typed, so closing asks no question and the edit ends directly.
    press(u"maintenance-editor-close"_qs);
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    ASSERT_EQ(readiness.size(), 2);
    EXPECT_EQ(readiness.at(1).first, guards.at(0)) << "the withdrawal names the same guard";
    EXPECT_FALSE(readiness.at(1).second);
}

TEST_F(RecordEditorTest, TheTabsBackAsksBeforeAChangedEditorCloses)
{
    std::optional<NativeWorkspaceBackAction> back;
    const NativeWorkspaceTabScopeData data = backRegisteredIn(back);
    ASSERT_NO_FATAL_FAILURE(showInTab(data));
    // A back step that asks a question stays pending until it is answered, and the test has to
    // step back again in the meantime. The tasks are therefore collected and not awaited.
    std::vector<QCoro::Task<bool>> steps;
    const auto stepBack = [&] {
        // The registered step is looked up on each call, as the screen may have replaced or
        // withdrawn it since the last one.
        ASSERT_TRUE(back && back->handler);
        steps.push_back((*back->handler)());
    };
    const auto question = [this](const QString &answer) { return shownButton(answer); };

    MaintenanceRecordEditor *shown
        = open(u"add_note"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    qobject_cast<QPlainTextEdit *>(child<QWidget>(u"maintenance-field-notes"_qs))
        ->setPlainText(u"Waiting on pads."_qs);
    stepBack();
    ASSERT_TRUE(
        awaitCondition([&] { return question(u"maintenance-keep-editing"_qs); }, kMaintenanceWait));
    EXPECT_FALSE(closed());

    // Back while the question shows keeps editing.
    stepBack();
    ASSERT_TRUE(awaitCondition([&] { return !question(u"maintenance-keep-editing"_qs); },
                               kMaintenanceWait));
    EXPECT_FALSE(closed());
    // The same editor is on top again and was not built anew, so the typed note is still in it.
    EXPECT_EQ(editor(), shown);

    stepBack();
    ASSERT_TRUE(awaitCondition([&] { return question(u"maintenance-discard-changes"_qs); },
                               kMaintenanceWait));
    question(u"maintenance-discard-changes"_qs)->click();
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    EXPECT_FALSE(back) << "the back step goes with the editor";

    // Unchanged, the back step closes it without asking.
    ASSERT_TRUE(open(u"add_note"_qs, read(MaintenanceSection::orders, u"1900"_qs)));
    // The step is called through the new registration: the first editor withdrew its own, and this
    // one has put another in its place.
    stepBack();
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    EXPECT_FALSE(question(u"maintenance-discard-changes"_qs));
}

// Narrow, the details are a page whose back step the tab holds; a dialog
// over the workspace goes first, as the tab then asks its navigator.
TEST_F(RecordEditorTest, TheDetailsPageWaitsBehindADialog)
{
    std::optional<NativeWorkspaceBackAction> back;
    const NativeWorkspaceTabScopeData data = backRegisteredIn(back);
    ASSERT_NO_FATAL_FAILURE(showInTab(data, {800, 800}));
    // At a width of 800 an opened record fills the workspace as a page of its own, so the back
    // step belongs to that page and not to an editor.
    state()->openRecord(state()->page()->items.first().id);
    ASSERT_TRUE(
        awaitCondition([&] { return workspace->showsDetailsPage() && back; }, kMaintenanceWait));
    EXPECT_EQ(back->label, u"Back to work orders");
    // Kept unawaited, because the task ends only when the dialog closes, and that happens further
    // down.
    QCoro::Task<void> shortcuts = workspace->showShortcuts();
    // Two routes are the tab itself and the dialog over it.
    ASSERT_TRUE(
        awaitCondition([this] { return navigator->routes().size() == 2; }, kMaintenanceWait));

    // False means that the step was not taken, and the page stays. After the dialog has been
    // popped, the same handler returns true and closes the page.
    EXPECT_FALSE(awaitTask((*back->handler)())) << "the details closed under the dialog";
    EXPECT_TRUE(workspace->showsDetailsPage());
    EXPECT_TRUE(navigator->requestPop());
    awaitTask(std::move(shortcuts), kMaintenanceWait);
    EXPECT_TRUE(awaitTask((*back->handler)()));
    EXPECT_FALSE(workspace->showsDetailsPage());
}

TEST_F(RecordEditorTest, TheTabsBackAsksBeforeAChangedRuleEditorCloses)
{
    std::optional<NativeWorkspaceBackAction> back;
    const NativeWorkspaceTabScopeData data = backRegisteredIn(back);
    ASSERT_NO_FATAL_FAILURE(showInTab(data));
    std::vector<QCoro::Task<bool>> steps;
    const auto stepBack = [&] {
        ASSERT_TRUE(back && back->handler);
        steps.push_back((*back->handler)());
    };
    const auto discard = [this] { return shownButton(u"maintenance-rule-discard"_qs); };
    // editor() looks for a record editor, which this is not, so the rule editor is found through
    // the navigator.
    const auto ruleEditor = [this] { return navigator->findChild<MaintenanceRuleEditor *>(); };

    // A new rule has no record yet, so the section is passed by itself.
    runs.push_back(
        state()->edit(u"create"_qs, false, {}, false, std::nullopt, MaintenanceSection::rules));
    ASSERT_TRUE(awaitCondition([&] { return ruleEditor() != nullptr; }, kMaintenanceWait));
    // Writes to the editor's state without going through a field; markChanged() then makes the
    // editor count as changed, so that stepping back asks.
    ruleEditor()->state()->name = u"Brake check"_qs;
    ruleEditor()->state()->markChanged();

    stepBack();
    ASSERT_TRUE(awaitCondition([&] { return discard(); }, kMaintenanceWait));
    stepBack();
    ASSERT_TRUE(awaitCondition([&] { return !discard(); }, kMaintenanceWait));
    EXPECT_FALSE(closed()) << "back at the question keeps editing";

    stepBack();
    ASSERT_TRUE(awaitCondition([&] { return discard(); }, kMaintenanceWait));
    discard()->click();
    ASSERT_TRUE(awaitCondition([this] { return closed(); }, kMaintenanceWait));
    EXPECT_FALSE(back);
}

TEST(RecordEditorLayout, TurnsCompactWhenNarrowOrWhenTheTextScaleMakes14LargerThan21)
{
    struct Case
    {
        int width;
        double textScale;
        bool compact;
        int barHeight;
    };
    // The rows sit on the limits: 600 is still wide and 599 is compact. At scale 1.5 the text is
    // 14 × 1.5 = 21, which is not larger than 21, while 22/14 makes it 22 and turns even a width
    // of 1400 compact. The bar height stays 56 at 1.5 on a wide editor, but grows to 80 and 99 in
    // the compact rows with large text.
    const Case cases[] = {
        {600, 1.0, false, 56},       {599, 1.0, true, 56}, {1400, 1.5, false, 56},
        {1400, 22 / 14.0, true, 80}, {400, 2.0, true, 99},
    };
    for (const Case &c : cases) {
        const bool compact = maintenanceEditorCompact(c.width, c.textScale);
        EXPECT_EQ(compact, c.compact) << c.width << " at " << c.textScale;
        EXPECT_EQ(maintenanceEditorBarHeight(compact, c.textScale), c.barHeight)
            << c.width << " at " << c.textScale;
    }
}

TEST_F(RecordEditorTest, LargeTextMovesTheButtonsToTheBottomBarOnAWideEditor)
{
    show();
    MaintenanceRecordEditor *shown
        = open(u"add_note"_qs, read(MaintenanceSection::orders, u"1900"_qs));
    ASSERT_TRUE(shown);
    auto *primary = child<QPushButton>(u"maintenance-submit"_qs);
    ASSERT_TRUE(primary);
    // The button counts as being in the bottom bar when it starts below the middle of the editor,
    // so the test does not depend on exact bar heights.
    const auto inBottomBar
        = [&] { return primary->mapTo(shown, QPoint()).y() > shown->height() / 2; };
    EXPECT_FALSE(inBottomBar());
    QFont large = shown->font();
    // 22 pixels is just above the limit of 21, so the width of 1400 alone would not have moved the
    // buttons. Going back to 14 below must undo it without a new editor.
    large.setPixelSize(22);
    shown->setFont(large);
    ASSERT_TRUE(awaitCondition(inBottomBar, kMaintenanceWait));
    large.setPixelSize(14);
    shown->setFont(large);
    EXPECT_TRUE(awaitCondition([&] { return !inBottomBar(); }, kMaintenanceWait));
}

TEST_F(RecordEditorTest, Screenshots)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        const QString suffix = theme == CVTheme::light ? u"light"_qs : u"dark"_qs;
        show(theme);
        MaintenanceRecordEditor *shown
            = open(u"complete"_qs, read(MaintenanceSection::orders, u"1900"_qs));
        ASSERT_TRUE(shown);
        press(u"maintenance-answer-71-true"_qs);
        awaitTask(shown->pickPhoto(u"72"_qs));
        shown->signature()->startStroke({20, 120});
        // Draws a sine wave from x = 20 to x = 252 in steps of 8, with y between 50 and 130, so
        // the picture shows a signature with some shape to it.
        for (int x = 20; x < 260; x += 8)
            shown->signature()->extendStroke({qreal(x), 90 + 40 * std::sin(x / 25.0)});
        // The condition is never true, so this simply waits the full 300 ms for thumbnails and
        // painting; the result is ignored on purpose.
        awaitCondition([] { return false; }, 300ms);
        saveScreenshot(navigator.get(), u"record-checklist-questions-"_qs + suffix);
        QScrollArea *scroll = shown->findChild<QScrollArea *>();
        // The first picture shows the questions at the top of the form, the second its lower end.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saveScreenshot(navigator.get(), u"record-checklist-"_qs + suffix);
        // Takes down the whole window before show() builds the next one, so each picture starts
        // from a fresh workspace.
        navigator.reset();

        show(theme);
        ASSERT_TRUE(open(u"save"_qs, read(MaintenanceSection::orders, u"1900"_qs)));
        awaitCondition([] { return false; }, 300ms);
        saveScreenshot(navigator.get(), u"record-editor-"_qs + suffix);
        navigator.reset();
    }
}

} // namespace
