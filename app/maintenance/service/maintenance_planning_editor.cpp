/*
 * Runs the modal dialog that confirms or fills in one planning edit and writes it to the
 * repository. The constructor builds just the fields the edit's action needs, so most field
 * pointers can stay null and the code reading them allows for that. Saving goes from form()
 * through the checks to an awaited write, and finish() stores the reply and closes the dialog.
 * Cancel, Escape and the screen's close guard all pass through confirmDiscard(), which asks before
 * typed input is lost. The flags m_busy, m_dirty, m_asking and m_closing decide what is allowed at
 * a given moment.
 */
#include "app/maintenance/service/maintenance_planning_editor.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_rule_notification_rows.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kErrorColour = QColor::fromRgba(0xFFC0392B);

// Starts hidden so that it takes no room in the layout until there is a message to show.
QLabel *errorLabel(QWidget *parent, const QString &name)
{
    QLabel *label = maintenanceServiceLabel({}, parent, false, 12);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color:%1").arg(kErrorColour.name()));
    label->hide();
    return label;
}

// "Discard unsaved changes?": true for "Discard changes".
QCoro::Task<bool> askDiscard(QWidget *parent)
{
    // The dialog belongs to parent, which can be destroyed while the answer is awaited. The
    // QPointer then turns null and deleteLater() is skipped.
    QPointer<QDialog> dialog(new QDialog(parent));
    dialog->setObjectName(QStringLiteral("maintenance-planning-discard"));
    dialog->setWindowTitle(QStringLiteral("Discard unsaved changes?"));
    dialog->setModal(true);
    applyMaintenanceTheme(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(maintenanceServiceLabel(QStringLiteral("Discard unsaved changes?"), dialog,
                                              false, 17, true));
    column->addWidget(maintenanceServiceLabel(
        QStringLiteral("Your service planning changes have not been saved."), dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *keep
        = buttons->addButton(QStringLiteral("Keep editing"), QDialogButtonBox::RejectRole);
    keep->setObjectName(QStringLiteral("maintenance-keep-editing"));
    QPushButton *discard
        = buttons->addButton(QStringLiteral("Discard changes"), QDialogButtonBox::AcceptRole);
    discard->setObjectName(QStringLiteral("maintenance-discard-changes"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->open();
    const int answer = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Closing the question with Escape gives Rejected, so it counts as "Keep editing".
    co_return answer == QDialog::Accepted;
}

// Takes its strings and the call by value, so they live in the coroutine's own frame across the
// suspension. A null api throws inside the task, which means the caller's co_await rethrows it and
// it reaches the same catch block as a failed write.
QCoro::Task<MaintenanceValue> writeTo(MaintenanceResourceRepository *api, QString tool,
                                      QString client, MaintenanceResourceCall call)
{
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceValue reply = co_await api->resource(tool, client, call);
    co_return reply;
}

// The close guard can be called after the editor has been destroyed, which is why this is a free
// function holding a QPointer and not a member. With no editor left there is nothing to lose, so
// it answers true.
QCoro::Task<bool> mayClose(QPointer<MaintenancePlanningEditor> editor)
{
    if (!editor)
        co_return true;
    const bool yes = co_await editor->confirmDiscard();
    co_return yes;
}

} // namespace

MaintenancePlanningEditor::MaintenancePlanningEditor(MaintenanceScreenContext screen,
                                                     MaintenancePlanningEdit edit,
                                                     QList<MaintenanceValue> targetAssets,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_screen(std::move(screen))
    , m_edit(std::move(edit))
    , m_targets(std::move(targetAssets))
{
    setObjectName(QStringLiteral("maintenance-planning-editor"));
    setWindowTitle(m_edit.heading());
    setModal(true);
    applyMaintenanceTheme(this);
    // Assets carried by the edit's own item take the place of the list passed in; an empty list
    // there leaves the passed one in use. This has to happen before addAssets() makes the tick
    // boxes from m_targets.
    if (const QList<MaintenanceValue> own
        = maintenanceNotificationRows(m_edit.item[u"target_assets"]);
        !own.isEmpty())
        m_targets = own;
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addWidget(maintenanceServiceLabel(m_edit.heading(), this, false, 18, true));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    // The fixed width fits the scroll area's minimum of 620 with 20 pixels to spare beside it. The
    // horizontal scroll bar is off, so a wider form would be cut at the edge.
    form->setFixedWidth(600);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    const QString action = m_edit.action;
    const auto say
        = [&](const QString &line) { fields->addWidget(maintenanceServiceLabel(line, form)); };
    // Chooses the fields by action. Deletion is tested first, and an action not named in this
    // chain falls through to the service fields at the end.
    if (m_edit.deleting()) {
        say(m_edit.tool == u"rule_tools"
                ? QStringLiteral("Delete this rule and its ")
                    + maintenanceText(m_edit.item[u"notification_count"])
                    + QStringLiteral(" service notifications? Work orders, evidence and signatures "
                                     "are retained.")
                : QStringLiteral("Delete this service notification? Its linked work order, "
                                 "evidence and signature are retained."));
        say(QStringLiteral("Enter ID ") + maintenanceText(m_edit.item[u"id"])
            + QStringLiteral(" to confirm."));
        m_confirmation = input(form, QStringLiteral("Confirmation ID"),
                               QStringLiteral("maintenance-planning-confirm"));
    } else if (action == u"unclear") {
        say(QStringLiteral("Reopen this notification? The existing work order and recorded "
                           "sign-off stay intact."));
    } else if (action == u"restore") {
        const QString unit = maintenanceText(m_edit.item[u"unit"]);
        say(QStringLiteral("Restore the successful service recorded ")
            + maintenanceDateTime(m_edit.item[u"restore_completed_at"]) + QStringLiteral(" at ")
            + maintenanceNumber(m_edit.item[u"restore_reading"]) + QStringLiteral(" ") + unit
            + QStringLiteral("? The work order and original sign-off stay intact. Current asset "
                             "readings are not used."));
    } else if (action == u"bulk_create") {
        m_ruleName
            = input(form, QStringLiteral("Rule name"), QStringLiteral("maintenance-planning-name"));
        m_ruleName->setMaxLength(100);
        fields->addWidget(maintenanceServiceLabel(QStringLiteral("Service basis"), form, true, 12));
        m_kind = new QComboBox(form);
        m_kind->setObjectName(QStringLiteral("maintenance-planning-kind"));
        // The second argument is the value form() reads back and the write receives; the first is
        // just the text on show.
        m_kind->addItem(QStringLiteral("Engine hours"), QStringLiteral("hours"));
        m_kind->addItem(QStringLiteral("Kilometres"), QStringLiteral("km"));
        m_kind->addItem(QStringLiteral("Calendar days"), QStringLiteral("time"));
        // The activated signal comes from a choice by the user, not from filling the box in code,
        // so building the form does not mark it as changed.
        connect(m_kind, &QComboBox::activated, this, [this] { m_dirty = true; });
        fields->addWidget(m_kind);
        m_interval = input(form, QStringLiteral("Repeat every"),
                           QStringLiteral("maintenance-planning-interval"), true);
        fields->addWidget(
            maintenanceServiceLabel(QStringLiteral("Work order guide"), form, true, 12));
        m_guide = new QComboBox(form);
        m_guide->setObjectName(QStringLiteral("maintenance-planning-guide"));
        // Has no id and must stay the first entry: form() takes index 0 to mean that no guide was
        // chosen.
        m_guide->addItem(QStringLiteral("No guide"));
        // Long names are cut to 520 pixels to fit the 600 pixel form. The id goes in as item data,
        // so shortening the text does not affect which guide is saved.
        for (const MaintenanceChoice &guide : m_screen.bootstrap.guides)
            m_guide->addItem(
                QFontMetrics(m_guide->font()).elidedText(guide.label, Qt::ElideRight, 520),
                guide.id);
        connect(m_guide, &QComboBox::activated, this, [this] { m_dirty = true; });
        fields->addWidget(m_guide);
        fields->addWidget(maintenanceServiceLabel(QStringLiteral("Description"), form, true, 12));
        m_notes = new QPlainTextEdit(form);
        m_notes->setObjectName(QStringLiteral("maintenance-planning-notes"));
        m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
        connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_dirty = true; });
        fields->addWidget(m_notes);
        say(QStringLiteral("Calendar rules start today. New rules create work orders; configure "
                           "detailed sequences and recipients in the rule editor."));
        addAssets(form);
    } else if (action == u"clone") {
        say(QStringLiteral("Copy “") + maintenanceText(m_edit.item[u"title"])
            + QStringLiteral("” with its service intervals, guide requirements and recipients. "
                             "Asset-specific meter baselines start fresh."));
        addAssets(form);
    } else {
        addServiceFields(form);
    }
    fields->addStretch();
    scroll->setWidget(form);
    maintenanceServiceSeeThrough(scroll);
    scroll->setMinimumWidth(620);
    column->addWidget(scroll, 1);

    m_error = errorLabel(this, QStringLiteral("maintenance-planning-error"));
    column->addWidget(m_error);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a moving busy bar, as the write reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(3);
    m_progress->setTextVisible(false);
    m_progress->hide();
    column->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("maintenance-planning-cancel"));
    m_cancel->setStyleSheet(maintenanceButtonSheet(this, false));
    // The returned task is dropped on purpose in this handler and the one for saving: a QCoro task
    // starts at once and runs on by itself.
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    buttons->addWidget(m_cancel);
    m_primary = new QPushButton(m_edit.primaryLabel(), this);
    m_primary->setObjectName(QStringLiteral("maintenance-planning-save"));
    m_primary->setStyleSheet(maintenanceButtonSheet(this, true));
    connect(m_primary, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_primary);
    column->addLayout(buttons);
    // Has to follow the creation of the progress bar and both buttons, which it uses without a
    // null check. It also gives the primary button its first state from canSave().
    setBusy(false);

    // The guard holds a QPointer instead of this, so a call after the editor is gone sees null and
    // not a dangling pointer.
    QPointer<MaintenancePlanningEditor> self(this);
    m_guard = [self] { return mayClose(self); };
    if (m_screen.registerCloseGuard)
        m_screen.registerCloseGuard(m_guard);
    if (m_screen.registerCloseGuardReadiness)
        m_screen.registerCloseGuardReadiness(m_guard, [] { return false; });
}

// Gives up the registrations made in the constructor. Where the readiness hook exists it is called
// with m_guard and an empty second function; the plain hook is cleared only when there is no
// readiness hook.
MaintenancePlanningEditor::~MaintenancePlanningEditor()
{
    if (m_screen.registerCloseGuardReadiness)
        m_screen.registerCloseGuardReadiness(m_guard, {});
    else if (m_screen.registerCloseGuard)
        m_screen.registerCloseGuard({});
}

// Appends a caption, a line edit and a hidden error label to the form, so the order of calls is
// the order on screen. The form's layout must be a QVBoxLayout, as the cast is unchecked. The
// number flag just lowers the length limit from 4000 to 12; the text is passed on as typed and
// judged in maintenancePlanningChecks().
QLineEdit *MaintenancePlanningEditor::input(QWidget *form, const QString &label,
                                            const QString &name, bool number)
{
    auto *fields = static_cast<QVBoxLayout *>(form->layout());
    fields->addWidget(maintenanceServiceLabel(label, form, true, 12));
    auto *field = new QLineEdit(form);
    field->setObjectName(name);
    field->setMaxLength(number ? 12 : 4000);
    // textEdited fires for typing but not for setText(), so filling a field in code would not
    // raise the discard question.
    connect(field, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
    fields->addWidget(field);
    QLabel *error = errorLabel(form, name + QStringLiteral("-error"));
    fields->addWidget(error);
    // Ties the field to its label by pointer, which is how showErrors() finds where a message
    // belongs.
    m_fieldErrors.append({field, error});
    return field;
}

// Shared by the bulk create and clone forms. In the other forms m_active stays null and m_ticked
// stays empty.
void MaintenancePlanningEditor::addAssets(QWidget *form)
{
    auto *fields = static_cast<QVBoxLayout *>(form->layout());
    m_active = new QCheckBox(QStringLiteral("Enable new rules"), form);
    m_active->setObjectName(QStringLiteral("maintenance-planning-active"));
    m_active->setChecked(true);
    connect(m_active, &QCheckBox::toggled, this, [this] { m_dirty = true; });
    fields->addWidget(m_active);
    m_assetsHeading = maintenanceServiceLabel({}, form, false, 14, true);
    m_assetsHeading->setObjectName(QStringLiteral("maintenance-planning-assets-heading"));
    fields->addWidget(m_assetsHeading);
    if (m_targets.isEmpty())
        fields->addWidget(maintenanceServiceLabel(
            QStringLiteral("No editable assets are available."), form, true));
    for (const MaintenanceValue &asset : m_targets) {
        const QString id = maintenanceText(asset[u"id"]);
        auto *box = new QCheckBox(maintenanceText(asset[u"label"]), form);
        box->setObjectName(QStringLiteral("maintenance-planning-asset-") + id);
        // Removing the id before adding it keeps it in the list at most once. The list follows the
        // order of ticking, not of display: tick A, tick B, untick A and tick A again gives B, A.
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            m_dirty = true;
            m_ticked.removeAll(id);
            if (on)
                m_ticked.append(id);
            m_assetsHeading->setText(QStringLiteral("Target assets (")
                                     + QString::number(m_ticked.size())
                                     + QStringLiteral(" selected)"));
        });
        m_assetBoxes.append(box);
        fields->addWidget(box);
    }
    // The boxes start unticked and no toggled signal has fired yet, so the heading needs its first
    // text here.
    m_assetsHeading->setText(QStringLiteral("Target assets (0 selected)"));
}

// Builds the form for recording a service, either directly or through a work order. The two differ
// in their wording and in the meter fields, which the work order variant leaves out.
void MaintenancePlanningEditor::addServiceFields(QWidget *form)
{
    auto *fields = static_cast<QVBoxLayout *>(form->layout());
    const bool order = m_edit.createsOrder();
    fields->addWidget(maintenanceServiceLabel(
        order ? QStringLiteral("This service is recorded through its work order. Complete its "
                               "checklist, evidence and sign-off before it can be marked serviced.")
              : QStringLiteral("Record work already performed. The service reading is taken from "
                               "the asset unless you enter an updated reading."),
        form));
    const int room = m_edit.noteRoom();
    if (room > 0) {
        fields->addWidget(maintenanceServiceLabel(QStringLiteral("Service notes"), form, true, 12));
        m_notes = new QPlainTextEdit(form);
        m_notes->setObjectName(QStringLiteral("maintenance-planning-notes"));
        m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
        fields->addWidget(m_notes);
        QLabel *count
            = maintenanceServiceLabel(QStringLiteral("0/") + QString::number(room), form, true, 12);
        count->setAlignment(Qt::AlignRight);
        // The counter reports the length but does not stop the typing: with room for 200, a text
        // of 12 characters shows "12/200". QString::size() counts UTF-16 units, so many emoji
        // count as two.
        connect(m_notes, &QPlainTextEdit::textChanged, this, [this, count, room] {
            m_dirty = true;
            count->setText(QString::number(m_notes->toPlainText().size()) + u'/'
                           + QString::number(room));
        });
        fields->addWidget(count);
        if (m_edit.appended())
            fields->addWidget(maintenanceServiceLabel(
                QStringLiteral("Added after the notification’s notes."), form, true, 12));
        QLabel *error = errorLabel(form, QStringLiteral("maintenance-planning-notes-error"));
        fields->addWidget(error);
        // The notes box is not made by input(), so it has to be paired with its error label by
        // hand.
        m_fieldErrors.append({m_notes, error});
    } else {
        // Here m_notes stays null and form() returns empty notes. The label is not added to
        // m_fieldErrors, so showErrors() never hides it.
        QLabel *full = errorLabel(form, QStringLiteral("maintenance-planning-no-room"));
        full->setText(order ? QStringLiteral("This notification’s notes leave no room for service "
                                             "notes. Add them in the work order instead.")
                            : QStringLiteral("This notification’s notes leave no room for service "
                                             "notes. Shorten them first with Edit notes, in the "
                                             "rule’s service notifications."));
        full->show();
        fields->addWidget(full);
    }
    if (!order) {
        m_hours = input(form, QStringLiteral("Engine hours (optional)"),
                        QStringLiteral("maintenance-planning-hours"), true);
        m_odometer = input(form, QStringLiteral("Odometer km (optional)"),
                           QStringLiteral("maintenance-planning-odometer"), true);
    }
}

// Copies the current input into a plain value. A field this action did not create reads as an
// empty string, so the result can be built for any kind of edit.
MaintenancePlanningForm MaintenancePlanningEditor::form() const
{
    MaintenancePlanningForm form;
    const auto read = [](const QLineEdit *field) { return field ? field->text() : QString(); };
    form.notes = m_notes ? m_notes->toPlainText() : QString();
    form.engineHours = read(m_hours);
    form.odometer = read(m_odometer);
    form.confirmation = read(m_confirmation);
    form.ruleName = read(m_ruleName);
    form.interval = read(m_interval);
    form.assets = m_ticked;
    // Without the tick box the value is true, so forms that do not offer the choice count as
    // active.
    form.active = !m_active || m_active->isChecked();
    if (m_guide && m_guide->currentIndex() > 0)
        form.guide = m_guide->currentData().toString();
    if (m_kind)
        form.kind = m_kind->currentData().toString();
    return form;
}

// Goes over the error labels and not over the errors, so a message from an earlier attempt is
// cleared and hidden once its field passes.
void MaintenancePlanningEditor::showErrors(const MaintenancePlanningErrors &errors)
{
    // Pairs a field with its error. Fields missing from this form are null here and are skipped by
    // the owner test below.
    const QList<QPair<QWidget *, std::optional<QString>>> byField {
        {m_notes, errors.notes},       {m_hours, errors.engineHours},
        {m_odometer, errors.odometer}, {m_confirmation, errors.confirmation},
        {m_ruleName, errors.ruleName}, {m_interval, errors.interval},
    };
    for (const auto &[field, label] : m_fieldErrors) {
        std::optional<QString> message;
        for (const auto &[owner, error] : byField)
            if (owner && owner == field)
                message = error;
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
    }
}

// Locks the dialog for the length of a write. The inputs are found by type among all descendants,
// so a new field of one of these four types is covered without being listed; any other type would
// have to be added. Buttons are set separately because the primary one also depends on canSave().
void MaintenancePlanningEditor::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    m_cancel->setEnabled(!busy);
    m_primary->setEnabled(!busy && m_edit.canSave());
    for (QWidget *field : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(field) || qobject_cast<QPlainTextEdit *>(field)
            || qobject_cast<QComboBox *>(field) || qobject_cast<QCheckBox *>(field))
            field->setEnabled(!busy);
}

// Checks the input, then writes it. A failed check or a failed write leaves the dialog open with
// the input in place, so the user can try again.
QCoro::Task<void> MaintenancePlanningEditor::save()
{
    // Stops a second save from starting while one is being awaited.
    if (m_busy || !m_edit.canSave())
        co_return;
    // The checks and the write use this one copy, so what is sent is exactly what was checked.
    const MaintenancePlanningForm values = form();
    const MaintenancePlanningErrors errors = maintenancePlanningChecks(m_edit, values);
    showErrors(errors);
    // Set even when there is no form error, which clears the message of an earlier failed save.
    m_error->setText(errors.form.value_or(QString()));
    m_error->setVisible(errors.form.has_value());
    if (errors.any())
        co_return;
    // Must come before the first suspension, since the event loop runs during the write and
    // further clicks would get through.
    setBusy(true);
    QPointer<MaintenancePlanningEditor> self(this);
    const MaintenanceResourceCall call
        = maintenancePlanningWrite(m_edit, values, QDateTime::currentDateTimeUtc());
    // Null when the repository does not offer the resource interface; writeTo() turns that into an
    // ordinary error message.
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    try {
        const MaintenanceValue reply
            = co_await writeTo(api, m_edit.tool, m_screen.bootstrap.selectedClientId, call);
        // The editor may have been destroyed during the write. Nothing of it may be touched before
        // this test, here or in the catch block.
        if (!self)
            co_return;
        finish(reply);
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // An expired session is reported to the screen first; the dialog is then unlocked and
        // shows its message as for other failures.
        if (const auto failure = asMaintenanceException(error);
            failure && failure->sessionExpired() && m_screen.onSessionExpired)
            m_screen.onSessionExpired();
        setBusy(false);
        m_error->setText(maintenanceErrorMessage(error));
        m_error->show();
    }
}

// The one way out for both a save and a cancel: a reply closes the dialog as accepted, nullopt as
// rejected. After a save m_busy stays set, so the buttons remain disabled until the dialog has
// closed.
void MaintenancePlanningEditor::finish(std::optional<MaintenanceValue> reply)
{
    m_reply = std::move(reply);
    // Set before the timer runs, so a reject() arriving in between goes straight through and
    // cancel() does not finish a second time.
    m_closing = true;
    // Closed once the current frame is drawn.
    QTimer::singleShot(0, this, [this] { done(m_reply ? QDialog::Accepted : QDialog::Rejected); });
}

// Answers whether the editor may close. The order of the tests matters: a running write refuses
// even though the input is dirty, untouched input agrees without asking, and a request made while
// the question is already open is refused instead of opening a second one.
QCoro::Task<bool> MaintenancePlanningEditor::confirmDiscard()
{
    if (m_busy)
        co_return false;
    if (!m_dirty || m_closing)
        co_return true;
    if (m_asking)
        co_return false;
    QPointer<MaintenancePlanningEditor> self(this);
    m_asking = true;
    const bool yes = co_await askDiscard(this);
    // The editor can vanish while the question is open, and m_asking with it, so the flag is reset
    // only after this test.
    if (!self)
        co_return false;
    m_asking = false;
    co_return yes;
}

QCoro::Task<void> MaintenancePlanningEditor::cancel()
{
    QPointer<MaintenancePlanningEditor> self(this);
    const bool yes = co_await confirmDiscard();
    // Tests self before reading m_closing, which belongs to the editor. The second test covers an
    // editor that began to close while the question was open.
    if (yes && self && !m_closing)
        finish(std::nullopt);
}

// QDialog sends both Escape and the window's close button here. Unless closing has already begun,
// the request becomes a cancel(), so the dialog stays open until confirmDiscard() agrees.
void MaintenancePlanningEditor::reject()
{
    if (m_closing) {
        QDialog::reject();
        return;
    }
    cancel();
}

// Opens the editor and waits for it to close. The result is the server's reply after a save, and
// nullopt after a cancel or when the editor was destroyed along with its host window.
QCoro::Task<std::optional<MaintenanceValue>>
showMaintenancePlanningEditor(QWidget *context, MaintenanceScreenContext screen,
                              MaintenancePlanningEdit edit, QList<MaintenanceValue> targetAssets)
{
    // Without a context widget the active window becomes the parent, which may itself be null.
    QWidget *host = context ? context->window() : QApplication::activeWindow();
    QPointer<MaintenancePlanningEditor> editor(new MaintenancePlanningEditor(
        std::move(screen), std::move(edit), std::move(targetAssets), host));
    editor->open();
    co_await dialogFinished(editor.data());
    if (!editor)
        co_return std::nullopt;
    // Copied out before the editor is handed over for deletion, so the result does not depend on
    // its lifetime.
    std::optional<MaintenanceValue> reply = editor->reply();
    editor->deleteLater();
    co_return reply;
}
