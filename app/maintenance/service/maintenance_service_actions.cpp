#include "app/maintenance/service/maintenance_service_actions.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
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

QWidget *hostOf(QWidget *context)
{
    return context ? context->window() : QApplication::activeWindow();
}

QLabel *plainLabel(const QString &text, QWidget *parent, bool muted = false, int size = 13)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    if (muted) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, CV::muted(parent));
        label->setPalette(palette);
    }
    return label;
}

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
        m_error = plainLabel({}, this);
        m_error->setStyleSheet(QStringLiteral("color: #C0392B;"));
        m_error->setObjectName(QStringLiteral("maintenance-dialog-error"));
        m_error->hide();
    }

    bool saving = false;

    void showError(const std::optional<QString> &message)
    {
        m_error->setText(message.value_or(QString()));
        m_error->setVisible(message.has_value());
    }
    QString error() const { return m_error->isVisible() ? m_error->text() : QString(); }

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
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * 3 + 12);
    field->setMaximumHeight(line * 8 + 12);
    field->setTabChangesFocus(true);
    return field;
}

QLabel *counter(QPlainTextEdit *field, std::function<int()> limit, QWidget *parent)
{
    QLabel *label = plainLabel({}, parent, true, 12);
    label->setAlignment(Qt::AlignRight);
    const auto update = [label, field, limit] {
        label->setText(QString::number(field->toPlainText().size()) + u'/'
                       + QString::number(limit()));
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, label, update);
    update();
    return label;
}

class EditNotesDialog : public FormDialog
{
public:
    EditNotesDialog(MaintenanceScreenContext screen, MaintenanceEditNotesRequest request,
                    QWidget *parent)
        : FormDialog(QStringLiteral("Edit notes"), 420, parent)
        , m_screen(std::move(screen))
        , m_request(std::move(request))
    {
        m_field
            = notesField(QStringLiteral("maintenance-notification-notes"), m_request.notes, this);
        m_column->addWidget(m_field);
        m_column->addWidget(counter(
            m_field, [] { return 4000; }, this));
        m_column->addWidget(m_error);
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
        auto *buttons = new QDialogButtonBox(this);
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
        m_save = buttons->addButton(QStringLiteral("Save notes"), QDialogButtonBox::AcceptRole);
        m_save->setObjectName(QStringLiteral("maintenance-notification-notes-save"));
        m_save->setDefault(true);
        m_column->addWidget(buttons);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        m_field->setFocus();
    }

    bool saved = false;

private:
    QString base() const { return m_newer.value_or(m_request.notes); }

    void setSaving(bool on)
    {
        saving = on;
        m_field->setReadOnly(on);
        m_cancel->setEnabled(!on);
        m_save->setEnabled(!on);
        m_save->setText(on ? QStringLiteral("Saving…") : QStringLiteral("Save notes"));
    }

    QCoro::Task<void> save()
    {
        const QString notes = m_field->toPlainText().trimmed();
        const std::optional<QString> invalid = maintenanceNotesError(notes);
        if (invalid) {
            showError(invalid);
            co_return;
        }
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
        if (!failed) {
            saved = true;
            saving = false;
            accept();
            co_return;
        }
        QString message = failureMessage(failed, m_screen);
        if (isConflict(failed) && m_request.conflict) {
            std::optional<QString> fresh;
            std::exception_ptr reloadFailed;
            try {
                fresh = co_await m_request.conflict(failed);
            } catch (...) {
                reloadFailed = std::current_exception();
            }
            if (!self)
                co_return;
            if (reloadFailed) {
                message = failureMessage(reloadFailed, m_screen);
            } else if (!fresh) {
                saving = false;
                QDialog::reject();
                co_return;
            } else if (*fresh == base()) {
                message = QStringLiteral("This notification changed elsewhere and has been "
                                         "reloaded. Tap Save notes again.");
            } else {
                m_newer = *fresh;
                m_current->setText(fresh->isEmpty() ? QStringLiteral("None") : *fresh);
                m_currentTitle->show();
                m_current->show();
                message = QStringLiteral("These notes changed elsewhere. Check yours against them "
                                         "and tap Save notes again.");
            }
        }
        setSaving(false);
        showError(message);
    }

    MaintenanceScreenContext m_screen;
    MaintenanceEditNotesRequest m_request;
    std::optional<QString> m_newer;
    QPlainTextEdit *m_field;
    QLabel *m_currentTitle;
    QLabel *m_current;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

class MarkCompleteDialog : public FormDialog
{
public:
    MarkCompleteDialog(MaintenanceScreenContext screen, MaintenanceMarkCompleteRequest request,
                       QWidget *parent)
        : FormDialog(QStringLiteral("Mark complete"), 420, parent)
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
        m_column->addWidget(counter(
            m_field, [this] { return m_room; }, this));
        m_appendedLine
            = plainLabel(QStringLiteral("Added after the notification’s notes."), this, true, 12);
        m_appendedLine->setVisible(m_appended);
        m_column->addWidget(m_appendedLine);
        m_column->addWidget(m_error);
        auto *buttons = new QDialogButtonBox(this);
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
        m_save = buttons->addButton(QStringLiteral("Mark complete"), QDialogButtonBox::AcceptRole);
        m_save->setObjectName(QStringLiteral("maintenance-notification-clear-save"));
        m_save->setDefault(true);
        m_column->addWidget(buttons);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        m_field->setFocus();
    }

    std::optional<MaintenanceValue> reply;

private:
    void setSaving(bool on)
    {
        saving = on;
        m_field->setReadOnly(on);
        m_cancel->setEnabled(!on);
        m_save->setEnabled(!on);
        m_save->setText(on ? QStringLiteral("Saving…") : QStringLiteral("Mark complete"));
    }

    QCoro::Task<void> save()
    {
        const QString notes = m_field->toPlainText().trimmed();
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
        if (!failed) {
            reply = answer;
            saving = false;
            accept();
            co_return;
        }
        QString message = failureMessage(failed, m_screen);
        if (isConflict(failed) && m_request.conflict) {
            std::optional<MaintenanceMarkCompleteRetry> retry;
            std::exception_ptr reloadFailed;
            try {
                retry = co_await m_request.conflict(failed);
            } catch (...) {
                reloadFailed = std::current_exception();
            }
            if (!self)
                co_return;
            if (reloadFailed) {
                message = failureMessage(reloadFailed, m_screen);
            } else if (!retry) {
                saving = false;
                QDialog::reject();
                co_return;
            } else {
                m_room = retry->room;
                m_appended = retry->appended;
                m_appendedLine->setVisible(m_appended);
                Q_EMIT m_field->textChanged();
                message = QStringLiteral("This notification changed elsewhere and has been "
                                         "reloaded. Check your notes and tap Mark complete again.");
            }
        }
        setSaving(false);
        showError(message);
    }

    MaintenanceScreenContext m_screen;
    MaintenanceMarkCompleteRequest m_request;
    int m_room;
    bool m_appended;
    QPlainTextEdit *m_field;
    QLabel *m_appendedLine;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

class AssignDialog : public FormDialog
{
public:
    AssignDialog(QList<MaintenanceChoice> technicians, QString assigned, QWidget *parent)
        : FormDialog(QStringLiteral("Assign technician"), 420, parent)
        , m_technicians(std::move(technicians))
        , m_assigned(std::move(assigned))
    {
        setObjectName(QStringLiteral("maintenance-assign-technician"));
        if (!m_assigned.isEmpty())
            m_selected = m_assigned;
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
            for (const MaintenanceChoice &technician : m_technicians)
                if (m_selected && technician.id == *m_selected) {
                    chosen = technician;
                    accept();
                    return;
                }
        });
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            m_selected = item->data(Qt::UserRole).toString();
            refill();
        });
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
            if (selected)
                item->setSelected(true);
        }
        m_none->setVisible(shown.isEmpty());
        m_none->setText(QStringLiteral("No one matches “") + query.trimmed()
                        + QStringLiteral("”."));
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

void showSnack(QWidget *from, const QString &text)
{
    for (QWidget *widget = from; widget; widget = widget->parentWidget())
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(widget)) {
            messenger->showSnackBar({text, {}, {}, std::chrono::seconds(4)});
            return;
        }
}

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
        if (!self)
            co_return;
        if (failed) {
            m_error = failureMessage(failed, m_screen);
        } else {
            QList<MaintenanceValue> contacts;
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
        QLayout *layout = m_body->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    QWidget *contactCard(const MaintenanceValue &contact)
    {
        const QString id = maintenanceText(contact[u"id"]);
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
            const std::optional<QUrl> mail
                = email ? maintenanceBookingMail(value, m_request.title) : std::nullopt;
            if (mail) {
                auto *send = new QPushButton(QStringLiteral("Email"), card);
                send->setObjectName(QStringLiteral("maintenance-book-email-") + id);
                connect(send, &QPushButton::clicked, this, [this, url = *mail] {
                    UiEngine *engine = UiEngine::instance();
                    UrlLauncher *launcher = engine ? engine->plugin<UrlLauncher>() : nullptr;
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
    QPointer<QWidget> m_snackHost;
    QWidget *m_body;
    std::optional<QString> m_error;
    std::optional<QList<MaintenanceValue>> m_contacts;
};

template<class Dialog> QCoro::Task<int> shown(Dialog *dialog)
{
    auto finished = qCoro(dialog, &QDialog::finished);
    dialog->open();
    const int result = co_await std::move(finished);
    co_return result;
}

} // namespace

std::optional<QString> maintenanceNotesError(const QString &notes)
{
    if (notes.trimmed().size() > 4000)
        return QStringLiteral("Use 4000 characters or fewer.");
    return std::nullopt;
}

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

std::optional<QUrl> maintenanceBookingMail(const QString &address, const QString &subject)
{
    if (address.count(u'@') != 1 || address.startsWith(u'@') || address.endsWith(u'@'))
        return std::nullopt;
    static const QString refused = QStringLiteral("?&#%/,;");
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || refused.contains(c))
            return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url;
}

QCoro::Task<bool> confirmMaintenanceNotificationDelete(QWidget *context, QString notificationId)
{
    QPointer<QDialog> dialog(new QDialog(hostOf(context)));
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
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> showMaintenanceEditNotes(QWidget *context, MaintenanceScreenContext screen,
                                           MaintenanceEditNotesRequest request)
{
    QPointer<EditNotesDialog> dialog(
        new EditNotesDialog(std::move(screen), std::move(request), hostOf(context)));
    co_await shown(dialog.data());
    if (!dialog)
        co_return false;
    const bool saved = dialog->saved;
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
    std::optional<MaintenanceChoice> chosen = dialog->chosen;
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<void> showMaintenanceBook(QWidget *context, MaintenanceScreenContext screen,
                                      MaintenanceBookServiceRequest request)
{
    QPointer<BookDialog> dialog(
        new BookDialog(std::move(screen), std::move(request), hostOf(context)));
    dialog->load();
    co_await shown(dialog.data());
    if (dialog)
        dialog->deleteLater();
}
