/*
 * Runs the modal dialogs for a service notification (edit notes, mark complete, assign, book,
 * confirm delete) and holds the checks and the notes write that go with them. A show function
 * opens its dialog on the host window, waits for it to finish through shown(), and takes the
 * result from the dialog. The two notes forms share one path: save() validates, locks the form and
 * awaits the request's callback, then finish() closes the form or keeps it open with a message. On
 * a conflict the form first asks for fresh data, so the user can save again without retyping.
 */
#include "app/maintenance/service/maintenance_service_actions.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/service/maintenance_service_cells.h"
#include "app/widgets/cv.h"
#include "platform/url_launcher/url_launcher.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString kNotesHint = QStringLiteral("What was done, parts used, follow-ups…");

// The dialogs hang on the top-level window and not on the widget that asked, so they survive when
// that widget is rebuilt. With neither a context nor an active window the result is null and the
// dialog has no parent.
QWidget *hostOf(QWidget *context)
{
    return context ? context->window() : QApplication::activeWindow();
}

QLabel *plainLabel(const QString &text, QWidget *parent, bool muted = false, int size = 13)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format, and notes or names that contain tags would be
    // rendered as markup instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    if (muted) {
        setMaintenanceTextColour(label, CV::muted(parent));
    }
    return label;
}

// Does more than word the failure: an expired session is also reported to the screen. The pointer
// must hold an exception, since rethrowing a null one is undefined. Exceptions of other types get
// the general message, so their inner text does not reach the user.
QString failureMessage(std::exception_ptr error, const MaintenanceScreenContext &screen)
{
    try {
        std::rethrow_exception(error);
    } catch (const MaintenanceException &failure) {
        if (failure.sessionExpired() && screen.onSessionExpired)
            screen.onSessionExpired();
        return failure.message();
    } catch (...) {
        return maintenanceFallbackMessage();
    }
}

// Needs a non-null pointer, like failureMessage(). An exception of a foreign type counts as no
// conflict and so leads to a plain message without a reload.
bool isConflict(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MaintenanceException &failure) {
        return failure.conflict();
    } catch (...) {
        return false;
    }
}

// A modal form that refuses to close while its write runs.
class FormDialog : public QDialog
{
public:
    FormDialog(const QString &title, int width, QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(title);
        setModal(true);
        setMinimumWidth(width);
        applyMaintenanceTheme(this);
        m_column = new QVBoxLayout(this);
        m_column->setSpacing(12);
        // The label is made here but placed by the subclass, which adds m_error to m_column where
        // it wants the message. Both notes forms do so; the assign dialog shows no errors and
        // leaves it hidden.
        m_error = plainLabel({}, this);
        m_error->setStyleSheet(QStringLiteral("color: #C0392B;"));
        m_error->setObjectName(QStringLiteral("maintenance-dialog-error"));
        m_error->hide();
    }

    // Set for the length of a write. It has to be cleared before the form can be dismissed again.
    bool saving = false;

    void showError(const std::optional<QString> &message)
    {
        m_error->setText(message.value_or(QString()));
        m_error->setVisible(message.has_value());
    }
    // isVisible() is also false while the dialog itself is hidden, so the answer is empty then,
    // whatever the label holds.
    QString error() const { return m_error->isVisible() ? m_error->text() : QString(); }

    // Cancel, Escape and the window's close button all end up here, so this one test covers them.
    // accept() is not held back, which lets a finished write close the form.
    void reject() override
    {
        if (!saving)
            QDialog::reject();
    }

protected:
    QVBoxLayout *m_column;
    QLabel *m_error;
};

QPlainTextEdit *notesField(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *field = new QPlainTextEdit(text, parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(kNotesHint);
    // The height follows the font: from three to eight lines, plus 12 pixels for the frame. A line
    // spacing of 16 gives 60 to 140; longer text scrolls.
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * 3 + 12);
    field->setMaximumHeight(line * 8 + 12);
    // Tab moves on to the buttons instead of putting a tab character into the notes.
    field->setTabChangesFocus(true);
    return field;
}

// Shows the length against the limit, as in 12/4000. The limit is a function because the mark
// complete form can get a new one while it is open; it is asked again on each textChanged.
QLabel *counter(QPlainTextEdit *field, std::function<int()> limit, QWidget *parent)
{
    QLabel *label = plainLabel({}, parent, true, 12);
    label->setAlignment(Qt::AlignRight);
    const auto update = [label, field, limit] {
        label->setText(QString::number(field->toPlainText().size()) + u'/'
                       + QString::number(limit()));
    };
    // The label is the context of the connection, so the handler is disconnected when the label
    // goes.
    QObject::connect(field, &QPlainTextEdit::textChanged, label, update);
    update();
    return label;
}

// A form around one notes field, written with its save button: while the
// write runs the field is read-only and neither button works.
class NotesFormDialog : public FormDialog
{
public:
    // A subclass has to create m_field and put its widgets into m_column before it calls
    // addButtons(), which places the buttons last and focuses the field.
    NotesFormDialog(const QString &title, QString saveLabel, QWidget *parent)
        : FormDialog(title, 420, parent)
        , m_saveLabel(std::move(saveLabel))
    { }

protected:
    // Started by the save button with its task dropped, so an implementation has to catch the
    // failure of its write itself and pass it to finish().
    virtual QCoro::Task<void> save() = 0;

    // Adds Cancel and the save button, named `saveName`, under the form.
    void addButtons(const QString &saveName)
    {
        auto *buttons = new QDialogButtonBox(this);
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
        // The accepted signal of the button box stays unconnected: a click on the save button
        // starts save(), and the form closes later, when the write has gone through.
        m_save = buttons->addButton(m_saveLabel, QDialogButtonBox::AcceptRole);
        m_save->setObjectName(saveName);
        m_save->setDefault(true);
        m_column->addWidget(buttons);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        m_field->setFocus();
    }

    // Keeps the flag that blocks reject() and the state of the widgets in step. The field is
    // read-only rather than disabled, so its text can still be selected during the write.
    void setSaving(bool on)
    {
        saving = on;
        m_field->setReadOnly(on);
        m_cancel->setEnabled(!on);
        m_save->setEnabled(!on);
        m_save->setText(on ? QStringLiteral("Saving…") : m_saveLabel);
    }

    // Ends the write: the form closes when it went through, and shows why
    // it did not otherwise.
    template<typename Fresh>
    QCoro::Task<void>
    finish(std::exception_ptr failed, MaintenanceScreenContext screen,
           std::function<QCoro::Task<std::optional<Fresh>>(std::exception_ptr)> reload,
           std::function<QString(const Fresh &)> retry)
    {
        // A null failed means success. saving is cleared before accept(), which emits finished and
        // wakes the caller waiting in shown().
        if (!failed) {
            saving = false;
            accept();
            co_return;
        }
        // The form stays locked during this wait too, so it cannot be dismissed or saved again
        // while the fresh data is on its way.
        const std::optional<QString> message
            = co_await afterFailure(failed, std::move(screen), std::move(reload), std::move(retry));
        // No message means the form is already closed or destroyed, so nothing of it may be
        // touched from here on.
        if (!message)
            co_return;
        setSaving(false);
        showError(*message);
    }

    QPlainTextEdit *m_field = nullptr;

private:
    // After the write failed with `failed`: the message to show. On a
    // conflict `reload` is asked for a fresh start, which `retry` takes and
    // answers the message for; none when the form closed meanwhile or, with
    // no fresh start, closes now.
    template<typename Fresh>
    QCoro::Task<std::optional<QString>>
    afterFailure(std::exception_ptr failed, MaintenanceScreenContext screen,
                 std::function<QCoro::Task<std::optional<Fresh>>(std::exception_ptr)> reload,
                 std::function<QString(const Fresh &)> retry)
    {
        QString message = failureMessage(failed, screen);
        // Failures other than conflicts end here with their own message, and the user may simply
        // try again. A form without a reload callback treats a conflict the same way.
        if (!isConflict(failed) || !reload)
            co_return message;
        QPointer<NotesFormDialog> self(this);
        std::optional<Fresh> fresh;
        std::exception_ptr reloadFailed;
        try {
            fresh = co_await reload(failed);
        } catch (...) {
            // C++ does not allow co_await inside a handler, and leaving the handler early keeps
            // the checks below in one place. The exception is therefore stored and dealt with
            // after the try block.
            reloadFailed = std::current_exception();
        }
        // The form can be destroyed with its host window during the reload. This test has to come
        // before members are used and before retry runs, as the retry functions hold a bare this.
        if (!self)
            co_return std::nullopt;
        // When the reload fails as well, its message replaces that of the conflict, since it tells
        // why no fresh data could be had.
        if (reloadFailed)
            co_return failureMessage(reloadFailed, screen);
        // The reload worked but there is nothing left to save over. The lock is released and the
        // form closes as rejected, so its caller sees an unsaved form.
        if (!fresh) {
            saving = false;
            QDialog::reject();
            co_return std::nullopt;
        }
        co_return retry(*fresh);
    }

    QString m_saveLabel;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Edits the notes of one notification and guards against overwriting someone else's text. Each
// save sends the notes along with the text they are meant to replace.
class EditNotesDialog : public NotesFormDialog
{
public:
    EditNotesDialog(MaintenanceScreenContext screen, MaintenanceEditNotesRequest request,
                    QWidget *parent)
        : NotesFormDialog(QStringLiteral("Edit notes"), QStringLiteral("Save notes"), parent)
        , m_screen(std::move(screen))
        , m_request(std::move(request))
    {
        m_field
            = notesField(QStringLiteral("maintenance-notification-notes"), m_request.notes, this);
        m_column->addWidget(m_field);
        // The same limit as in maintenanceNotesError(); a change to one needs the other.
        m_column->addWidget(counter(
            m_field, [] { return 4000; }, this));
        m_column->addWidget(m_error);
        // This pair stays hidden until a conflict brings notes that differ from those the user
        // started with. The text can be selected, so parts of it can be copied into the field.
        m_currentTitle = plainLabel(QStringLiteral("Current notes"), this, true, 12);
        m_current = plainLabel({}, this);
        m_current->setObjectName(QStringLiteral("maintenance-notification-notes-current"));
        m_current->setFrameShape(QFrame::StyledPanel);
        m_current->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_current->setContentsMargins(8, 6, 8, 6);
        m_currentTitle->hide();
        m_current->hide();
        m_column->addWidget(m_currentTitle);
        m_column->addWidget(m_current);
        addButtons(QStringLiteral("maintenance-notification-notes-save"));
    }

    // True only after a write went through; a cancelled form leaves it false.
    bool saved = false;

private:
    // The text the next save expects to find on the server: the notes the form was opened with or,
    // after a conflict, those last reloaded.
    QString base() const { return m_newer.value_or(m_request.notes); }

    QCoro::Task<void> save() override
    {
        // Validation comes before the lock, so a rejected text leaves the form editable and sends
        // nothing.
        const QString notes = m_field->toPlainText().trimmed();
        const std::optional<QString> invalid = maintenanceNotesError(notes);
        if (invalid) {
            showError(invalid);
            co_return;
        }
        // The write may outlive the form, so the pointer is taken before the wait and tested
        // before members are used again.
        QPointer<EditNotesDialog> self(this);
        setSaving(true);
        showError(std::nullopt);
        std::exception_ptr failed;
        try {
            co_await m_request.save(notes, base());
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self)
            co_return;
        // Set before finish(), because accept() in there ends the dialog and the waiting caller
        // then reads this flag.
        saved = !failed;
        const std::function<QString(const QString &)> retry
            = [this](const QString &fresh) { return retryOver(fresh); };
        co_await finish(failed, m_screen, m_request.conflict, retry);
    }

    // The notes as they now stand on the server, to save over.
    QString retryOver(const QString &fresh)
    {
        // The notification changed in something other than its notes. There is nothing to compare,
        // so the user just has to save again.
        if (fresh == base())
            return QStringLiteral("This notification changed elsewhere and has been "
                                  "reloaded. Tap Save notes again.");
        // From now on base() answers these notes. Opened on A while the server has B, the first
        // save conflicts with B as the fresh text; the second save then names B as its base and
        // can replace it. The user's own text in the field is left as it is.
        m_newer = fresh;
        m_current->setText(fresh.isEmpty() ? QStringLiteral("None") : fresh);
        m_currentTitle->show();
        m_current->show();
        return QStringLiteral("These notes changed elsewhere. Check yours against them "
                              "and tap Save notes again.");
    }

    MaintenanceScreenContext m_screen;
    MaintenanceEditNotesRequest m_request;
    std::optional<QString> m_newer;
    QLabel *m_currentTitle;
    QLabel *m_current;
};

// Records finished work with optional notes that join those the notification already has. The room
// for them can therefore shrink or grow when the notification changes elsewhere.
class MarkCompleteDialog : public NotesFormDialog
{
public:
    MarkCompleteDialog(MaintenanceScreenContext screen, MaintenanceMarkCompleteRequest request,
                       QWidget *parent)
        : NotesFormDialog(QStringLiteral("Mark complete"), QStringLiteral("Mark complete"), parent)
        , m_screen(std::move(screen))
        , m_request(std::move(request))
        , m_room(m_request.room)
        , m_appended(m_request.hasNotes)
    {
        m_column->addWidget(plainLabel(
            QStringLiteral("Record work already performed. The service reading is taken from the "
                           "asset."),
            this));
        m_column->addWidget(plainLabel(QStringLiteral("Service notes"), this, true, 12));
        m_field = notesField(QStringLiteral("maintenance-notification-clear-notes"), {}, this);
        m_column->addWidget(m_field);
        // The limit is read from m_room at each update, not fixed when the form opens.
        m_column->addWidget(counter(
            m_field, [this] { return m_room; }, this));
        m_appendedLine
            = plainLabel(QStringLiteral("Added after the notification’s notes."), this, true, 12);
        m_appendedLine->setVisible(m_appended);
        m_column->addWidget(m_appendedLine);
        m_column->addWidget(m_error);
        addButtons(QStringLiteral("maintenance-notification-clear-save"));
    }

    // The answer of the successful write. It stays empty when the user cancels or the form closes
    // after a conflict.
    std::optional<MaintenanceValue> reply;

private:
    QCoro::Task<void> save() override
    {
        const QString notes = m_field->toPlainText().trimmed();
        // Checked against the current room, so a text that fitted before a conflict can be refused
        // afterwards.
        const std::optional<QString> invalid
            = maintenanceServiceNotesError(notes, m_room, m_appended);
        if (invalid) {
            showError(invalid);
            co_return;
        }
        QPointer<MarkCompleteDialog> self(this);
        setSaving(true);
        showError(std::nullopt);
        std::exception_ptr failed;
        MaintenanceValue answer;
        try {
            answer = co_await m_request.save(notes);
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self)
            co_return;
        // Stored before finish(), since accept() in there lets the caller read it.
        if (!failed)
            reply = answer;
        const std::function<QString(const MaintenanceMarkCompleteRetry &)> retry
            = [this](const MaintenanceMarkCompleteRetry &fresh) { return retryWith(fresh); };
        co_await finish(failed, m_screen, m_request.conflict, retry);
    }

    // The room and notes the notification now has on the server.
    QString retryWith(const MaintenanceMarkCompleteRetry &fresh)
    {
        m_room = fresh.room;
        m_appended = fresh.appended;
        m_appendedLine->setVisible(m_appended);
        // The text did not change but the limit did. Sending the signal by hand makes the counter
        // show the new room at once.
        Q_EMIT m_field->textChanged();
        return QStringLiteral("This notification changed elsewhere and has been "
                              "reloaded. Check your notes and tap Mark complete again.");
    }

    MaintenanceScreenContext m_screen;
    MaintenanceMarkCompleteRequest m_request;
    // These two are initialised from m_request, not from the constructor's parameter, which has
    // been moved from by then. They must stay declared after m_request, because members are
    // initialised in the order of declaration.
    int m_room;
    bool m_appended;
    QLabel *m_appendedLine;
};

// Picks one technician from a list. The choice is kept as an id in m_selected and not in the list
// widget, because refill() rebuilds the rows on each search and click.
class AssignDialog : public FormDialog
{
public:
    AssignDialog(QList<MaintenanceChoice> technicians, QString assigned, QWidget *parent)
        : FormDialog(QStringLiteral("Assign technician"), 420, parent)
        , m_technicians(std::move(technicians))
        , m_assigned(std::move(assigned))
    {
        setObjectName(QStringLiteral("maintenance-assign-technician"));
        // The present technician starts out selected. Without one m_selected stays empty, and the
        // Assign button is disabled until a row is clicked.
        if (!m_assigned.isEmpty())
            m_selected = m_assigned;
        // Up to six people fit without a search; from seven on the field appears. m_search stays
        // null for the short list, so the uses of it test for that.
        if (m_technicians.size() > 6) {
            m_search = new QLineEdit(this);
            m_search->setObjectName(QStringLiteral("maintenance-assign-search"));
            m_search->setPlaceholderText(QStringLiteral("Search people"));
            m_search->setClearButtonEnabled(true);
            m_column->addWidget(m_search);
            connect(m_search, &QLineEdit::textChanged, this, [this] { refill(); });
        }
        m_list = new QListWidget(this);
        m_list->setMaximumHeight(320);
        m_column->addWidget(m_list);
        m_none = plainLabel({}, this, true);
        m_column->addWidget(m_none);
        m_column->addWidget(plainLabel(
            QStringLiteral("They’ll be emailed a link to this work order."), this, true, 12));
        auto *buttons = new QDialogButtonBox(this);
        QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
        m_assign = buttons->addButton(QStringLiteral("Assign"), QDialogButtonBox::AcceptRole);
        m_assign->setObjectName(QStringLiteral("maintenance-assign-save"));
        m_column->addWidget(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_assign, &QPushButton::clicked, this, [this] {
            // Searches the full list and not the filtered one, so a selection that the search text
            // currently hides can still be assigned. When the id is not in the list the dialog
            // stays open.
            for (const MaintenanceChoice &technician : m_technicians)
                if (m_selected && technician.id == *m_selected) {
                    chosen = technician;
                    accept();
                    return;
                }
        });
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            // The id is read first, because refill() clears the list and deletes the clicked item.
            m_selected = item->data(Qt::UserRole).toString();
            refill();
        });
        // The first fill comes after m_list, m_none and m_assign exist, as refill() uses them all.
        refill();
        if (m_search)
            m_search->setFocus();
    }

    std::optional<MaintenanceChoice> chosen;

private:
    void refill()
    {
        const QString query = m_search ? m_search->text() : QString();
        const QList<MaintenanceChoice> shown = maintenanceTechniciansMatching(m_technicians, query);
        m_list->clear();
        for (const MaintenanceChoice &technician : shown) {
            const bool selected = m_selected && *m_selected == technician.id;
            auto *item = new QListWidgetItem(serviceInitials(technician.label)
                                                 + QStringLiteral("   ") + technician.label
                                                 + (selected ? QStringLiteral("  ✓") : QString()),
                                             m_list);
            item->setData(Qt::UserRole, technician.id);
            item->setData(Qt::AccessibleTextRole,
                          QStringLiteral("maintenance-assign-") + technician.id);
            // The row is part of the list by now, which setSelected() needs in order to have an
            // effect.
            if (selected)
                item->setSelected(true);
        }
        m_none->setVisible(shown.isEmpty());
        m_none->setText(QStringLiteral("No one matches “") + query.trimmed()
                        + QStringLiteral("”."));
        // Assigning the same person again would change nothing, so the button needs a selection
        // that differs from m_assigned.
        m_assign->setEnabled(m_selected && *m_selected != m_assigned);
    }

    QList<MaintenanceChoice> m_technicians;
    QString m_assigned;
    std::optional<QString> m_selected;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list;
    QLabel *m_none;
    QPushButton *m_assign;
};

// Climbs from the widget towards its window and uses the first messenger it finds. With a null
// widget, or no messenger on the way up, the text is silently dropped.
void showSnack(QWidget *from, const QString &text)
{
    for (QWidget *widget = from; widget; widget = widget->parentWidget())
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(widget)) {
            messenger->showSnackBar({text, {}, {}, std::chrono::seconds(4)});
            return;
        }
}

// Lists the service technicians with ways to contact them; it writes nothing itself. The body
// shows one of four states, chosen in rebuild() from m_error and m_contacts: failed, loading,
// empty or filled.
class BookDialog : public QDialog
{
public:
    BookDialog(MaintenanceScreenContext screen, MaintenanceBookServiceRequest request,
               QWidget *parent)
        : QDialog(parent)
        , m_screen(std::move(screen))
        , m_request(std::move(request))
        , m_snackHost(parent)
    {
        setObjectName(QStringLiteral("maintenance-book-service"));
        setWindowTitle(QStringLiteral("Book service"));
        setMinimumWidth(460);
        setModal(true);
        applyMaintenanceTheme(this);
        auto *column = new QVBoxLayout(this);
        m_body = new QWidget(this);
        new QVBoxLayout(m_body);
        column->addWidget(m_body, 1);
        auto *buttons = new QDialogButtonBox(this);
        QPushButton *done
            = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
        done->setObjectName(QStringLiteral("maintenance-book-close"));
        connect(done, &QPushButton::clicked, this, &QDialog::accept);
        column->addWidget(buttons);
    }

    // Clears both members first, so the body falls back to the spinner, also on a retry.
    // Afterwards exactly one of them is set.
    QCoro::Task<void> load()
    {
        QPointer<BookDialog> self(this);
        m_error.reset();
        m_contacts.reset();
        rebuild();
        std::exception_ptr failed;
        MaintenanceValue answer;
        try {
            answer = co_await m_request.loadTechnicians();
        } catch (...) {
            failed = std::current_exception();
        }
        // The user can close the dialog while the read runs, and it may be deleted before the
        // answer comes.
        if (!self)
            co_return;
        if (failed) {
            m_error = failureMessage(failed, m_screen);
        } else {
            QList<MaintenanceValue> contacts;
            // Entries that are not maps are skipped, and an answer without a list counts as no
            // contacts, which shows the hint on how to add them.
            const MaintenanceValue &items = answer[u"items"];
            if (items.isList())
                for (const MaintenanceValue &item : items.items())
                    if (item.isMap())
                        contacts.append(item);
            m_contacts = contacts;
        }
        rebuild();
    }

private:
    void clearBody()
    {
        // takeAt() hands over just the layout item while the widget stays a child of the body, so
        // both are deleted. This covers the body because rebuild() adds widgets to it and no
        // nested layouts, whose contents would be left behind.
        QLayout *layout = m_body->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    QWidget *contactCard(const MaintenanceValue &contact)
    {
        const QString id = maintenanceText(contact[u"id"]);
        // Created without a parent; the body's layout adopts the card when rebuild() adds it.
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("maintenance-book-contact-") + id);
        card->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(card);
        const QString name = maintenanceText(contact[u"name"]).trimmed();
        QLabel *title
            = plainLabel(name.isEmpty() ? QStringLiteral("Service technician") : name, card);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        // One row per piece of contact data, and none for a blank value. An empty copyName leaves
        // out the Copy button, as for the address and the notes. The helper captures by reference
        // and is used just within this call; the click handlers take copies, since they run later.
        const auto line = [&](const QString &value, const QString &copyName, bool email) {
            if (value.trimmed().isEmpty())
                return;
            auto *row = new QHBoxLayout;
            QLabel *shown = plainLabel(value, card);
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(shown, 1);
            if (!copyName.isEmpty()) {
                auto *copy = new QPushButton(QStringLiteral("Copy"), card);
                copy->setFlat(true);
                copy->setToolTip(email ? QStringLiteral("Copy email")
                                       : QStringLiteral("Copy phone number"));
                connect(copy, &QPushButton::clicked, this, [this, value, copyName] {
                    QGuiApplication::clipboard()->setText(value);
                    showSnack(m_snackHost, copyName + QStringLiteral(" copied."));
                });
                row->addWidget(copy);
            }
            // An email that does not pass maintenanceBookingMail() is still shown and can be
            // copied, but gets no Email button.
            const std::optional<QUrl> mail
                = email ? maintenanceBookingMail(value, m_request.title) : std::nullopt;
            if (mail) {
                auto *send = new QPushButton(QStringLiteral("Email"), card);
                send->setObjectName(QStringLiteral("maintenance-book-email-") + id);
                connect(send, &QPushButton::clicked, this, [this, url = *mail] {
                    UiEngine *engine = UiEngine::instance();
                    UrlLauncher *launcher = engine ? engine->plugin<UrlLauncher>() : nullptr;
                    // A missing engine, a missing launcher and a failed launch look the same to
                    // the user, so they share one message.
                    if (!launcher || !launcher->launch(url))
                        showSnack(m_snackHost, QStringLiteral("Could not open your email app."));
                });
                row->addWidget(send);
            }
            column->addLayout(row);
        };
        line(maintenanceText(contact[u"phone"]), QStringLiteral("Phone number"), false);
        line(maintenanceText(contact[u"email"]), QStringLiteral("Email"), true);
        line(maintenanceText(contact[u"address"]), {}, false);
        line(maintenanceText(contact[u"notes"]), {}, false);
        return card;
    }

    void rebuild()
    {
        clearBody();
        QLayout *layout = m_body->layout();
        // The error is tested before the contacts, because m_contacts is also empty after a
        // failure and would otherwise show an endless spinner.
        if (m_error) {
            layout->addWidget(plainLabel(*m_error, m_body));
            auto *retry = new QPushButton(QStringLiteral("Retry"), m_body);
            connect(retry, &QPushButton::clicked, this, [this] { load(); });
            layout->addWidget(retry);
            return;
        }
        if (!m_contacts) {
            layout->addWidget(maintenanceSpinner(m_body));
            return;
        }
        if (m_contacts->isEmpty()) {
            layout->addWidget(plainLabel(QStringLiteral("No service technicians are set up yet. "
                                                        "Add them under Service contacts."),
                                         m_body, true));
            return;
        }
        layout->addWidget(plainLabel(
            QStringLiteral("Contact one of your service technicians to book this service."), m_body,
            true));
        for (const MaintenanceValue &contact : *m_contacts)
            layout->addWidget(contactCard(contact));
    }

    MaintenanceScreenContext m_screen;
    MaintenanceBookServiceRequest m_request;
    // The widget the dialog was opened on, so the short messages appear in the window behind it.
    // The pointer becomes null when that window goes, and showSnack() then does nothing.
    QPointer<QWidget> m_snackHost;
    QWidget *m_body;
    std::optional<QString> m_error;
    // Not set means still loading; set but empty means the answer had no contacts.
    std::optional<QList<MaintenanceValue>> m_contacts;
};

// The wait for finished is set up before open(), so the signal cannot pass unnoticed. open()
// returns at once and no nested event loop runs, so the rest of the program goes on meanwhile. The
// result is the dialog's Accepted or Rejected.
template<class Dialog> QCoro::Task<int> shown(Dialog *dialog)
{
    auto finished = qCoro(dialog, &QDialog::finished);
    dialog->open();
    const int result = co_await std::move(finished);
    co_return result;
}

} // namespace

// True when the notification already has a work order or its checklist is required. Either one is
// enough.
bool maintenanceServiceCompletesInOrder(const MaintenanceValue &item)
{
    return !maintenanceText(item[u"work_order_id"]).isEmpty()
        || item[u"requires_checklist"].isTrue();
}

std::optional<QString> maintenanceNotesError(const QString &notes)
{
    // The limit itself is allowed: 4000 characters pass, 4001 do not. Outer white space is not
    // counted, and empty notes are valid, which lets them be cleared.
    if (notes.trimmed().size() > 4000)
        return QStringLiteral("Use 4000 characters or fewer.");
    return std::nullopt;
}

// Reads the notification again before writing and compares its notes with base, the text the user
// set out from. With base A and A on the server the write goes ahead, even if other fields changed
// since; with B on the server it throws a conflict and writes nothing.
QCoro::Task<void> saveMaintenanceNotes(MaintenanceRepository *repository, QString client,
                                       QString id, QString notes, QString base)
{
    if (!repository)
        throw MaintenanceException(maintenanceFallbackMessage());
    const MaintenanceRecord fresh
        = co_await repository->detail(MaintenanceSection::service, id, client);
    // The conflict flag is what the form looks for: it leads to a reload and a second try instead
    // of a plain error.
    if (maintenanceText(fresh.data[u"notes"]) != base)
        throw MaintenanceException(QStringLiteral("This notification changed elsewhere."),
                                   {.conflict = true});
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("notes"), notes}});
    // The revision is the one just read, not the one from when the form was opened, so the write
    // refers to the same state the notes were compared with. The data holds the notes alone.
    co_await repository->mutate(MaintenanceSection::service, QStringLiteral("save"), client, data,
                                fresh.id, fresh.revision);
}

// Finds the text anywhere in the label, regardless of case, and keeps the order of the list. A
// query that is empty or just spaces matches everyone.
QList<MaintenanceChoice> maintenanceTechniciansMatching(const QList<MaintenanceChoice> &technicians,
                                                        const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QList<MaintenanceChoice> out;
    for (const MaintenanceChoice &technician : technicians)
        if (needle.isEmpty() || technician.label.toLower().contains(needle))
            out.append(technician);
    return out;
}

// Answers a mailto link, or none when the address cannot stand in one as it is. It needs exactly
// one @ with something on both sides, so an empty text is refused as well.
std::optional<QUrl> maintenanceBookingMail(const QString &address, const QString &subject)
{
    if (address.count(u'@') != 1 || address.startsWith(u'@') || address.endsWith(u'@'))
        return std::nullopt;
    // These characters would change the meaning of the link: a ? starts its query, where further
    // recipients could be named, and a comma separates several addresses. White space and control
    // characters are refused below for the whole address, its ends included.
    static const QString refused = QStringLiteral("?&#%/,;");
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || refused.contains(c))
            return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    // The subject goes in through QUrlQuery, which keeps it a single query item instead of text
    // pasted into the link.
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url;
}

QCoro::Task<bool> confirmMaintenanceNotificationDelete(QWidget *context, QString notificationId)
{
    QPointer<QDialog> dialog(new QDialog(hostOf(context)));
    // This dialog deletes itself on closing, unlike the others here. That works because the answer
    // comes from the result of shown() and the dialog is not touched afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Delete notification?"));
    applyMaintenanceTheme(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(plainLabel(QStringLiteral("Notification ") + notificationId
                                     + QStringLiteral(" will be removed from this rule. Any linked "
                                                      "work order and its history are kept."),
                                 dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton *remove
        = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::AcceptRole);
    remove->setObjectName(QStringLiteral("maintenance-notification-delete-confirm"));
    remove->setStyleSheet(QStringLiteral("background: #C0392B; color: white; padding: 6px 14px;"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await shown(dialog.data());
    // Cancel, Escape and closing the window all count as no.
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> showMaintenanceEditNotes(QWidget *context, MaintenanceScreenContext screen,
                                           MaintenanceEditNotesRequest request)
{
    QPointer<EditNotesDialog> dialog(
        new EditNotesDialog(std::move(screen), std::move(request), hostOf(context)));
    co_await shown(dialog.data());
    // The dialog is a child of the host window and is destroyed along with it, so it has to be
    // tested before its result is read.
    if (!dialog)
        co_return false;
    const bool saved = dialog->saved;
    // Deletion is deferred because the dialog may still be inside the accept() or reject() call
    // that brought us here. The flag is copied out before.
    dialog->deleteLater();
    co_return saved;
}

QCoro::Task<std::optional<MaintenanceValue>>
showMaintenanceMarkComplete(QWidget *context, MaintenanceScreenContext screen,
                            MaintenanceMarkCompleteRequest request)
{
    QPointer<MarkCompleteDialog> dialog(
        new MarkCompleteDialog(std::move(screen), std::move(request), hostOf(context)));
    co_await shown(dialog.data());
    // No answer stands for a cancelled form as well as for one destroyed with its window; the
    // caller need not tell them apart.
    if (!dialog)
        co_return std::nullopt;
    std::optional<MaintenanceValue> reply = dialog->reply;
    dialog->deleteLater();
    co_return reply;
}

QCoro::Task<std::optional<MaintenanceChoice>>
showMaintenanceAssign(QWidget *context, QList<MaintenanceChoice> technicians, QString assigned)
{
    QPointer<AssignDialog> dialog(
        new AssignDialog(std::move(technicians), std::move(assigned), hostOf(context)));
    co_await shown(dialog.data());
    if (!dialog)
        co_return std::nullopt;
    // Empty unless Assign was clicked. Since that button is disabled for the present technician, a
    // choice here is a change from the assigned one.
    std::optional<MaintenanceChoice> chosen = dialog->chosen;
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<void> showMaintenanceBook(QWidget *context, MaintenanceScreenContext screen,
                                      MaintenanceBookServiceRequest request)
{
    QPointer<BookDialog> dialog(
        new BookDialog(std::move(screen), std::move(request), hostOf(context)));
    // Started before the dialog opens, so the spinner is in place when it appears. The task is not
    // awaited: load() checks for itself whether the dialog still exists, and the user can close it
    // without waiting for the contacts.
    dialog->load();
    co_await shown(dialog.data());
    if (dialog)
        dialog->deleteLater();
}
