/*
 * Drives the maintenance service screens end to end against the demo platform, from a controller
 * call through the dialog it opens to the record that ends up stored. A test shows a workspace,
 * waits until its loads have finished, starts a controller task without awaiting it, and then
 * works the resulting dialog as a user would. The task becomes ready once the dialog is done with,
 * so waiting on it closes the dialog tests. Where a test needs a competing edit or an independent
 * reading, it makes a second API client, so the result does not rest on what the workspace itself
 * remembers.
 */
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/service/maintenance_service_table.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// Dialogs are found by a descendant's object name, since the tests never receive a pointer from
// the code that opens them. Hidden dialogs are passed over, and null means none is up yet, which
// lets the same call serve as a polling condition.
QDialog *shownDialog(const QString &childName)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget);
            dialog && dialog->isVisible() && dialog->findChild<QWidget *>(childName))
            return dialog;
    return nullptr;
}

// The workspace with the service screens, as the tab builds it.
class ServiceWorkspaceTest : public MaintenanceDemoTest
{
protected:
    // Keeps the window alive for as long as a test holds it. The navigator is owned here, while
    // the workspace is a borrowed pointer that went into the route, so it must not be used once
    // this object is gone.
    struct Shown
    {
        std::unique_ptr<Navigator> navigator;
        MaintenanceWorkspace *workspace = nullptr;
    };

    // Returns before loading has finished, because nothing here waits. Callers must wait for
    // settled() before reading the page or starting an action.
    std::unique_ptr<Shown> show(QSize size = {1700, 900}, CVTheme theme = CVTheme::light)
    {
        auto shown = std::make_unique<Shown>();
        MaintenanceWorkspaceInputs inputs;
        // The lambda captures the fixture, so the workspace must not call it after the test object
        // has gone. Holding the returned object in a local of the test body ensures that order.
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = MaintenanceSection::service;
        inputs.platformOrigin = demo().origin();
        // The path is captured as its own string, so the lambda does not reach back into the
        // fixture for it.
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        addMaintenanceServiceScreens(inputs.screens);
        shown->navigator = std::make_unique<Navigator>();
        // The theme is attached to the navigator before the workspace exists, so it is already in
        // place when the route is pushed and first shown.
        CVThemeScope::attach(shown->navigator.get(), CVThemeScopeData {.theme = theme});
        // The inputs are moved from here, so every field and the service screens have to be filled
        // in above this line.
        shown->workspace = new MaintenanceWorkspace(std::move(inputs));
        // Pushing yields a task for the route's result. It is stored in the fixture instead of
        // being dropped at the end of the statement, and no test awaits it.
        pushed.push_back(
            shown->navigator->push(new Route(QStringLiteral("/maintenance"), shown->workspace)));
        shown->navigator->resize(size);
        shown->navigator->show();
        return shown;
    }

    // Having data is not enough, since a reload can run while the old page is still held. The
    // three loading flags must therefore be clear as well.
    static bool settled(const Shown &shown)
    {
        const MaintenanceWorkspaceController *state = shown.workspace->controller();
        return state->bootstrap() && state->page() && !state->loadingList()
            && !state->loadingDetail() && !state->loadingBootstrap();
    }

    QTemporaryDir support;
    // Declared after the temporary directory, so these tasks are destroyed before the directory is
    // removed.
    std::vector<QCoro::Task<QVariant>> pushed;
};

// Follows one completion through three clicks: the first has no notes, the second carries an
// outdated revision, and the third succeeds with the text still in the field.
TEST_F(ServiceWorkspaceTest, MarkCompleteMeetsAConflictAndKeepsTheTypedNotes)
{
    auto shown = show();
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kMaintenanceWait));
    EXPECT_TRUE(shown->workspace->serviceTable()->isVisible());
    std::unique_ptr<NativeMaintenanceApi> other = makeApi();
    // This copy is taken before any edit. Its revision serves both the dialog and the competing
    // save further down, which is what brings the two into conflict.
    const MaintenanceRecord notification = awaitTask(other->detail(
        MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));
    // Precondition on the demo data: notification 3001 must start without a work order.
    ASSERT_TRUE(maintenanceText(notification.data[u"work_order_id"]).isEmpty());

    // Not awaited here, because the task cannot finish until the dialog is answered, and the lines
    // below are what answer it.
    QCoro::Task<void> running = state->markServiceComplete(notification);
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialog(QStringLiteral("maintenance-notification-clear-save")); },
        kMaintenanceWait));
    QDialog *dialog = shownDialog(QStringLiteral("maintenance-notification-clear-save"));
    auto *field = dialog->findChild<QPlainTextEdit *>(
        QStringLiteral("maintenance-notification-clear-notes"));
    auto *save
        = dialog->findChild<QPushButton *>(QStringLiteral("maintenance-notification-clear-save"));
    ASSERT_TRUE(field && save);

    save->click();
    EXPECT_TRUE(dialog->isVisible()) << "empty notes are refused";

    // Someone edits the notes meanwhile: the completion's revision is stale.
    awaitTask(other->mutate(
        MaintenanceSection::service, QStringLiteral("save"), demoMaintenanceClientId(),
        MaintenanceValue::map({{QStringLiteral("notes"), QStringLiteral("Tyres first.")}}),
        notification.id, notification.revision));
    // The competing save has already been awaited at this point, so the next click is certain to
    // meet the newer revision.
    field->setPlainText(QStringLiteral("Replaced the filters."));
    save->click();
    // The error label alone is not a sufficient signal. The button must be enabled again too,
    // because click() does nothing on a disabled button and the retry would be lost.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const auto *error
                = dialog->findChild<QLabel *>(QStringLiteral("maintenance-dialog-error"));
            return error && error->isVisible() && save->isEnabled();
        },
        kMaintenanceWait));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field->toPlainText(), u"Replaced the filters.");
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("maintenance-dialog-error"))
                    ->text()
                    .startsWith(u"This notification changed elsewhere and has been reloaded."));

    // The notes are not typed again, so success here also shows that the retry uses the text kept
    // from the refused attempt.
    save->click();
    ASSERT_TRUE(awaitCondition([&] { return running.isReady(); }, kMaintenanceWait));
    // Read back through the second client, so the check sees what the platform stored. The notes
    // are tested with contains, which leaves room for other text around them.
    const MaintenanceRecord after = awaitTask(other->detail(
        MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));
    EXPECT_TRUE(after.data[u"cleared"].isTrue());
    EXPECT_TRUE(maintenanceText(after.data[u"notes"]).contains(u"Replaced the filters."));
}

// The conflict here concerns the notes themselves, so the dialog has to show the other person's
// text beside the typed one. A second save then replaces it.
TEST_F(ServiceWorkspaceTest, NotesChangedElsewhereShowAsCurrentNotes)
{
    auto shown = show();
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kMaintenanceWait));
    std::unique_ptr<NativeMaintenanceApi> other = makeApi();
    const MaintenanceRecord notification = awaitTask(other->detail(
        MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));

    QCoro::Task<void> running = state->editServiceNotes(notification);
    ASSERT_TRUE(awaitCondition(
        [] { return shownDialog(QStringLiteral("maintenance-notification-notes-save")); },
        kMaintenanceWait));
    QDialog *dialog = shownDialog(QStringLiteral("maintenance-notification-notes-save"));
    auto *field
        = dialog->findChild<QPlainTextEdit *>(QStringLiteral("maintenance-notification-notes"));
    auto *save
        = dialog->findChild<QPushButton *>(QStringLiteral("maintenance-notification-notes-save"));
    // Saving with the revision the dialog was opened on moves the record forward, so the dialog's
    // own first save arrives outdated.
    awaitTask(other->mutate(
        MaintenanceSection::service, QStringLiteral("save"), demoMaintenanceClientId(),
        MaintenanceValue::map({{QStringLiteral("notes"), QStringLiteral("Check the hoses.")}}),
        notification.id, notification.revision));
    field->setPlainText(QStringLiteral("Mine."));
    save->click();
    auto *current
        = dialog->findChild<QLabel *>(QStringLiteral("maintenance-notification-notes-current"));
    // The label can be found while hidden, so its becoming visible is what marks the conflict. The
    // enabled button shows that the first save has ended and a second can go out.
    ASSERT_TRUE(awaitCondition([&] { return current->isVisible() && save->isEnabled(); },
                               kMaintenanceWait));
    EXPECT_EQ(current->text(), u"Check the hoses.");
    EXPECT_EQ(field->toPlainText(), u"Mine.");
    save->click();
    ASSERT_TRUE(awaitCondition([&] { return running.isReady(); }, kMaintenanceWait));
    const MaintenanceRecord after = awaitTask(other->detail(
        MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));
    // Equality matters here: "Check the hoses." must be gone, not joined to "Mine.".
    EXPECT_EQ(maintenanceText(after.data[u"notes"]), u"Mine.");
}

TEST_F(ServiceWorkspaceTest, BookingListsContactsAndMailsOnlyPlainAddresses)
{
    auto shown = show();
    MaintenanceWorkspaceController *state = shown->workspace->controller();
    ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kMaintenanceWait));
    const QList<MaintenanceRecord> &items = state->page()->items;
    // Takes the first record the controller will book instead of a fixed id, so the test depends
    // on some record being bookable and not on which one.
    const auto bookable
        = std::find_if(items.cbegin(), items.cend(),
                       [&](const MaintenanceRecord &r) { return state->canBookService(r); });
    ASSERT_NE(bookable, items.cend());
    // A copy, because the iterator points into the controller's current page and would not survive
    // that page being replaced while the booking runs.
    const MaintenanceRecord notification = *bookable;
    QCoro::Task<void> running = state->bookService(notification);
    // A visible dialog may not have its contacts yet. Waiting for one contact's row keeps the
    // checks below from passing or failing on an unfilled list.
    ASSERT_TRUE(awaitCondition(
        [] {
            QDialog *dialog = shownDialog(QStringLiteral("maintenance-book-close"));
            return dialog
                && dialog->findChild<QWidget *>(
                    QStringLiteral("maintenance-book-contact-contact-unsafe"));
        },
        kMaintenanceWait));
    QDialog *dialog = shownDialog(QStringLiteral("maintenance-book-close"));
    // A null result is the expected one: the contact's row exists, as the wait has just shown, but
    // it offers no email button.
    EXPECT_FALSE(
        dialog->findChild<QPushButton *>(QStringLiteral("maintenance-book-email-contact-unsafe")));
    // With only a name to show, the row must hold exactly one label, so no blank lines stand in
    // for absent details.
    EXPECT_EQ(
        dialog->findChild<QWidget *>(QStringLiteral("maintenance-book-contact-contact-name-only"))
            ->findChildren<QLabel *>()
            .size(),
        1);
    const QList<QPushButton *> mails = dialog->findChildren<QPushButton *>();
    // Balances the missing button above, which would also be missing if no contact ever got one.
    EXPECT_TRUE(std::any_of(mails.cbegin(), mails.cend(), [](const QPushButton *button) {
        return button->objectName().startsWith(u"maintenance-book-email-");
    }));
    saveScreenshot(dialog, QStringLiteral("service-book-dialog"));
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-book-close"))->click();
    ASSERT_TRUE(awaitCondition([&] { return running.isReady(); }, kMaintenanceWait));
}

// A dialog is a window of its own, so it inherits no palette from the page.
TEST_F(ServiceWorkspaceTest, DialogsTakeTheThemeOfThePageTheyOpenOver)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        auto shown = show({1100, 900}, theme);
        MaintenanceWorkspaceController *state = shown->workspace->controller();
        ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kMaintenanceWait));
        // The temporary client lives until the end of the full expression, so it outlasts the
        // awaited call.
        const MaintenanceRecord notification = awaitTask(makeApi()->detail(
            MaintenanceSection::service, QStringLiteral("3001"), demoMaintenanceClientId()));
        QCoro::Task<void> running = state->markServiceComplete(notification);
        ASSERT_TRUE(awaitCondition(
            [] { return shownDialog(QStringLiteral("maintenance-notification-clear-save")); },
            kMaintenanceWait));
        QDialog *dialog = shownDialog(QStringLiteral("maintenance-notification-clear-save"));
        // The expected colour has two sources: the light page uses the application's own palette,
        // while the dark one uses the palette of the CV theme.
        const QColor expected = theme == CVTheme::light
            ? QApplication::palette().color(QPalette::Window)
            : CV::materialTheme(theme).palette().color(QPalette::Window);
        EXPECT_EQ(dialog->palette().color(QPalette::Window), expected);
        saveScreenshot(dialog,
                       (theme == CVTheme::light ? QStringLiteral("service-light-")
                                                : QStringLiteral("service-dark-"))
                           + QStringLiteral("complete-dialog"));
        // Dismissing the dialog lets the task end. Without this the dialog from the light pass
        // could still be visible in the dark pass, and shownDialog() might return it.
        dialog->reject();
        ASSERT_TRUE(awaitCondition([&] { return running.isReady(); }, kMaintenanceWait));
    }
}

// Makes pictures for people to look at and compares nothing. The names combine theme, width and
// view, for example "service-dark-1100" and "service-dark-1100-details".
TEST_F(ServiceWorkspaceTest, Screenshots)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        const QString prefix = theme == CVTheme::light ? QStringLiteral("service-light-")
                                                       : QStringLiteral("service-dark-");
        for (const int width : {1900, 1100}) {
            auto shown = show({width, 900}, theme);
            MaintenanceWorkspaceController *state = shown->workspace->controller();
            ASSERT_TRUE(awaitCondition([&] { return settled(*shown); }, kMaintenanceWait));
            saveScreenshot(shown->navigator.get(), prefix + QString::number(width));
            // Needs at least one record on the page, since first() is not valid on an empty list.
            state->openRecord(state->page()->items.first().id);
            // settled() can still hold from before the click, so the wait also asks for an open
            // record.
            ASSERT_TRUE(awaitCondition([&] { return settled(*shown) && state->record(); },
                                       kMaintenanceWait));
            saveScreenshot(shown->navigator.get(),
                           prefix + QString::number(width) + QStringLiteral("-details"));
        }
    }
}

} // namespace
