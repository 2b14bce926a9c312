/*
 * Checks the decisions behind the actions on a service notification: how it is completed, whether
 * notes are acceptable, how a booking mail is addressed and which technicians can be picked. Most
 * are plain functions from values to a result, where an empty optional means no error or no
 * address. The last test opens the real assign dialog, finds it among the application's top-level
 * windows and waits for its coroutine to end, so it needs a running QApplication.
 */
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/service/maintenance_service_actions.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

namespace {

// Either reason is enough on its own: a work order id, as text or number, or a checklist that must
// be filled in. An empty id counts as no order, and a null checklist as not required.
TEST(ServiceActions, AWorkOrderOrAChecklistCompletesTheNotificationThroughItsOrder)
{
    const auto item = [](MaintenanceValue order, MaintenanceValue checklist) {
        return MaintenanceValue::map({{QStringLiteral("work_order_id"), order},
                                      {QStringLiteral("requires_checklist"), checklist}});
    };
    EXPECT_TRUE(maintenanceServiceCompletesInOrder(item(QStringLiteral("17"), false)));
    EXPECT_TRUE(maintenanceServiceCompletesInOrder(item(qint64(17), false))) << "a number too";
    EXPECT_TRUE(maintenanceServiceCompletesInOrder(item(nullptr, true)));
    EXPECT_FALSE(maintenanceServiceCompletesInOrder(item(nullptr, false)));
    EXPECT_FALSE(maintenanceServiceCompletesInOrder(item(QString(), nullptr)));
}

// The limit applies after trimming. The second text is 2 + 4000 + 1 = 4003 characters long and
// still passes, because 4000 remain; 4001 letters fail. Empty notes are fine for this check.
TEST(ServiceActions, NotesChecksCountTrimmedText)
{
    EXPECT_FALSE(maintenanceNotesError(QString(4000, u'a')));
    EXPECT_FALSE(maintenanceNotesError(QStringLiteral("  ") + QString(4000, u'a') + u' '));
    EXPECT_EQ(maintenanceNotesError(QString(4001, u'a')), u"Use 4000 characters or fewer.");
    EXPECT_FALSE(maintenanceNotesError(QString()));

    // The field room is the number of characters still free, and appended says whether the notes
    // are added to existing ones, which changes the wording of the error.
    struct Case
    {
        QString notes;
        int room;
        bool appended;
        std::optional<QString> error;
    };
    // Unlike the check above, blank notes are an error here. Eight characters fit a room of 8 and
    // nine do not.
    const Case cases[] = {
        {QStringLiteral("   "), 10, false, QStringLiteral("Enter service notes.")},
        {QString(8, u'x'), 8, true, std::nullopt},
        {QString(9, u'x'), 8, true,
         QStringLiteral("The notification’s notes leave room for 8 characters.")},
        {QString(4001, u'x'), 4000, false, QStringLiteral("Use 4000 characters or fewer.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maintenanceServiceNotesError(c.notes, c.room, c.appended), c.error) << c.room;
}

// The subject contains an ampersand, which has to be encoded in the link; left bare, it would end
// the subject after "Oil ". Decoding the query must give back the full text.
TEST(ServiceActions, BookingMailOnlyForPlainAddresses)
{
    const std::optional<QUrl> url
        = maintenanceBookingMail(QStringLiteral("ana@example.test"),
                                 QStringLiteral("Service booking: Oil & filter – TRK-01"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), u"mailto");
    EXPECT_EQ(url->path(), u"ana@example.test");
    EXPECT_EQ(QUrlQuery(*url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              u"Service booking: Oil & filter – TRK-01");
    // Characters that have a meaning in a mailto link, such as a question mark, comma, percent
    // sign or slash, would change the recipient or add headers. Such an address is refused
    // outright instead of being encoded.
    for (const QString &unsafe :
         {QStringLiteral("ana@example.test?cc=boss@example.test"), QStringLiteral("a@b@c"),
          QStringLiteral("ana @example.test"), QStringLiteral("ana@example.test,eve@x.test"),
          QStringLiteral("ana@example.test\n"), QStringLiteral("ana%40example.test"),
          QStringLiteral("no-at-sign"), QStringLiteral("ana@ex/ample.test")})
        EXPECT_FALSE(maintenanceBookingMail(unsafe, QStringLiteral("s"))) << unsafe.toStdString();
}

// The list holds seven numbered technicians and one with a different name, so a search with odd
// case and outer spaces finds exactly one, and an empty search returns all eight.
TEST(ServiceActions, TechnicianSearchAppearsFromSevenAndFilters)
{
    QList<MaintenanceChoice> technicians;
    for (int i = 1; i <= 7; ++i)
        technicians.append({QString::number(i), QStringLiteral("Tech Number %1").arg(i)});
    technicians.append({QStringLiteral("8"), QStringLiteral("Ana Ruiz")});
    EXPECT_EQ(maintenanceTechniciansMatching(technicians, QStringLiteral("  RUIZ ")).size(), 1);
    EXPECT_EQ(maintenanceTechniciansMatching(technicians, {}).size(), 8);

    // Six and seven lie on either side of the size at which the search field appears.
    for (const int count : {6, 7}) {
        // The task starts running when it is called, so the dialog is already open once the call
        // returns, without awaiting it.
        QCoro::Task<std::optional<MaintenanceChoice>> running
            = showMaintenanceAssign(nullptr, technicians.mid(0, count), QStringLiteral("2"));
        QDialog *dialog = nullptr;
        // The dialog has no parent here, so it has to be looked up among the top-level widgets.
        // The visibility test passes over a hidden dialog that may remain from the first round.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"maintenance-assign-technician" && widget->isVisible())
                dialog = qobject_cast<QDialog *>(widget);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(bool(dialog->findChild<QLineEdit *>(QStringLiteral("maintenance-assign-search"))),
                  count == 7);
        // The technician assigned now cannot be chosen again.
        EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("maintenance-assign-save"))
                         ->isEnabled());
        // Rejecting the dialog lets the coroutine finish. Waiting for that keeps one round from
        // running into the next.
        dialog->reject();
        ASSERT_TRUE(awaitCondition([&] { return running.isReady(); }, std::chrono::seconds(5)));
    }
}

} // namespace
