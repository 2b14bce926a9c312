/*
 * Builds a modal form from a list of fields, checks what is entered and hands the values to a
 * submit callback, staying open until that succeeds. Each field's widget and error label are kept
 * by id in m_controls, which validating and reading values rely on. Cancelling, Escape and closing
 * the window go by m_saving, m_dirty and m_closing: a running save blocks them, and unsaved edits
 * bring up a question first. Dialogs are awaited as coroutines, with guarded pointers because a
 * widget may vanish during the wait.
 */
#include "app/maintenance/records/maintenance_inventory_editor.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/dialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kRedTextStyle = QStringLiteral("color: #C0392B;");

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QString fieldName(const QString &id)
{
    return QStringLiteral("maintenance-inventory-field-") + id;
}

// The guard can outlive the editor; with no editor left there is nothing to discard, so leaving is
// allowed.
QCoro::Task<bool> guardOf(QPointer<MaintenanceInventoryEditor> editor)
{
    if (!editor)
        co_return true;
    const bool yes = co_await editor->confirmDiscard();
    co_return yes;
}

QCoro::Task<void> chooseDate(QPointer<QLineEdit> input, std::function<void()> changed)
{
    if (!input)
        co_return;
    QDate start = QDate::fromString(input->text().trimmed(), u"yyyy-MM-dd"_qs);
    // Text that does not parse, such as 31/12/2024, or a year outside 1900 to 2199 starts the
    // calendar at today.
    if (!start.isValid() || start.year() < 1900 || start.year() > 2199)
        start = QDate::currentDate();
    auto *dialog = new QDialog(input->window());
    dialog->setObjectName(QStringLiteral("maintenance-inventory-calendar"));
    dialog->setWindowTitle(QStringLiteral("Choose expected delivery date"));
    applyMaintenanceTheme(dialog);
    auto *column = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2200, 1, 1));
    calendar->setSelectedDate(start);
    column->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    column->addWidget(buttons);
    dialog->open();
    QPointer<QDialog> shown(dialog);
    const int result = co_await dialogFinished(dialog);
    // The calendar is a child of the dialog, so it may be read only while the dialog exists.
    const QDate chosen = shown ? calendar->selectedDate() : QDate();
    if (shown)
        shown->deleteLater();
    // The input is tested too: it belongs to the editor that the callback refers to, so a live
    // input means the callback still has its editor.
    if (result != QDialog::Accepted || !input || !chosen.isValid())
        co_return;
    input->setText(chosen.toString(u"yyyy-MM-dd"_qs));
    // setText does not emit textEdited, the signal by which the editor notices typing, so the
    // change is reported by hand.
    changed();
}

} // namespace

// Returns true only when the confirm button was used; the keep button, Escape and closing the
// window all give false. The inventory actions and the editor's own discard question share it.
QCoro::Task<bool> askMaintenanceInventory(QWidget *parent, QString title, QString message,
                                          QString confirmLabel, QString keepLabel)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("maintenance-inventory-question"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    applyMaintenanceTheme(dialog);
    auto *column = new QVBoxLayout(dialog);
    QLabel *heading = plainLabel(title, dialog);
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(plainLabel(message, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *keep = buttons->addButton(keepLabel, QDialogButtonBox::RejectRole);
    keep->setObjectName(QStringLiteral("maintenance-inventory-keep"));
    QPushButton *confirm = buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("maintenance-inventory-confirm"));
    confirm->setStyleSheet(maintenanceButtonSheet(dialog, true));
    QObject::connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(buttons);
    QPointer<QDialog> shown(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog);
    if (shown)
        shown->deleteLater();
    co_return result == QDialog::Accepted;
}

MaintenanceInventoryEditor::MaintenanceInventoryEditor(Options options, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("maintenance-inventory-editor"));
    setWindowTitle(m_options.title);
    setModal(true);
    applyMaintenanceTheme(this);
    auto *outer = new QVBoxLayout(this);
    QLabel *title = plainLabel(m_options.title, this);
    QFont font = title->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    outer->addWidget(title);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(3);
    m_progress->setTextVisible(false);
    m_progress->hide();
    outer->addWidget(m_progress);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(520);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_error = plainLabel({}, content);
    m_error->setObjectName(QStringLiteral("maintenance-inventory-editor-error"));
    m_error->setStyleSheet(kRedTextStyle);
    m_error->hide();
    column->addWidget(m_error);
    if (!m_options.description.isEmpty())
        column->addWidget(plainLabel(m_options.description, content));
    for (const MaintenanceInventoryField &field : m_options.fields) {
        const MaintenanceValue &given = m_options.values[field.id];
        addControl(field, given.isNull() ? field.initial : given, column);
    }
    column->addStretch();
    scroll->setWidget(content);
    scroll->setMinimumWidth(540);
    // Wrapped texts know their height only once laid out at their width.
    content->adjustSize();
    const int tall = content->heightForWidth(520);
    // Short forms fit without scrolling and tall ones stop at 520: a height of 300 gives a minimum
    // of 304 and no vertical bar, while 800 gives 520 and leaves the bar available.
    scroll->setMinimumHeight(std::min(tall + 4, 520));
    if (tall < 520)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("maintenance-inventory-cancel"));
    m_submit = buttons->addButton(m_options.submitLabel, QDialogButtonBox::AcceptRole);
    m_submit->setObjectName(QStringLiteral("maintenance-inventory-submit"));
    m_submit->setStyleSheet(maintenanceButtonSheet(this, true));
    m_submit->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_submit, &QPushButton::clicked, this, [this] { save(); });
    outer->addWidget(buttons);

    // Handed out last, once the controls exist. The lambda holds a QPointer, so a call after the
    // editor is gone reaches guardOf with null.
    if (m_options.onGuard)
        m_options.onGuard([self = QPointer(this)] { return guardOf(self); });
}

MaintenanceInventoryEditor::~MaintenanceInventoryEditor()
{
    // An empty guard tells the holder that there is no open editor left to ask.
    if (m_options.onGuard)
        m_options.onGuard({});
}

// Builds the label, widget, help and error line of one field and records them under its id. A
// choices list takes precedence over any kind but bool, and an unknown kind becomes a one-line
// input. Start values are set without marking the form dirty, because the signals are connected
// afterwards or come only from the user.
void MaintenanceInventoryEditor::addControl(const MaintenanceInventoryField &field,
                                            const MaintenanceValue &value, QVBoxLayout *column)
{
    Control control;
    QWidget *parent = column->parentWidget();
    if (field.kind == u"bool") {
        auto *box = new QCheckBox(field.label, parent);
        box->setChecked(value.isTrue());
        connect(box, &QCheckBox::toggled, this, [this] { markDirty(); });
        control.input = box;
    } else if (field.choices) {
        column->addWidget(plainLabel(field.label, parent));
        auto *box = new QComboBox(parent);
        if (!field.required)
            box->addItem(QStringLiteral("None"), QVariant());
        int current = -1;
        const QString chosen = value.isNull() ? QString() : maintenanceText(value);
        for (const MaintenanceChoice &each : *field.choices) {
            // The count before adding is the index the entry will get. With None at 0 and choices
            // A and B, a value of B is found at 2.
            if (!value.isNull() && each.id == chosen)
                current = box->count();
            box->addItem(each.label, each.id);
        }
        // Without a match an optional box falls back to None at 0, while a required one stays at
        // -1, so validate insists on a choice.
        box->setCurrentIndex(current < 0 && !field.required ? 0 : current);
        connect(box, &QComboBox::activated, this, [this] { markDirty(); });
        control.input = box;
    } else {
        column->addWidget(plainLabel(field.label, parent));
        const QString text = maintenanceText(value);
        if (field.kind == u"multiline") {
            auto *edit = new QPlainTextEdit(text, parent);
            const int line = edit->fontMetrics().lineSpacing();
            edit->setMinimumHeight(line * 4 + 12);
            edit->setMaximumHeight(line * 10 + 12);
            edit->setTabChangesFocus(true);
            const int most = field.maxLength;
            connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, most] {
                markDirty();
                // QPlainTextEdit has no length limit of its own, so the excess is cut off here.
                // Setting the text emits textChanged again, but by then the size equals the limit
                // and the recursion ends.
                if (edit->toPlainText().size() > most)
                    edit->setPlainText(edit->toPlainText().left(most));
            });
            control.input = edit;
        } else {
            auto *edit = new QLineEdit(text, parent);
            edit->setMaxLength(field.maxLength);
            connect(edit, &QLineEdit::textEdited, this, [this] { markDirty(); });
            control.input = edit;
            if (field.kind == u"date") {
                auto *row = new QWidget(parent);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                edit->setParent(row);
                line->addWidget(edit, 1);
                auto *calendar = new QToolButton(row);
                calendar->setObjectName(fieldName(field.id) + QStringLiteral("-calendar"));
                calendar->setToolTip(QStringLiteral("Choose expected delivery date"));
                calendar->setIcon(
                    maintenanceIcon(QStringLiteral("calendar_today"), CV::ink(this), 18));
                connect(calendar, &QToolButton::clicked, this, [this, edit = QPointer(edit)] {
                    chooseDate(edit, [this] { markDirty(); });
                });
                line->addWidget(calendar);
                column->addWidget(row);
            }
        }
    }
    control.input->setObjectName(fieldName(field.id));
    control.input->setAccessibleName(field.label);
    // A date input already sits in a row with its calendar button; adding it to the column would
    // pull it out of there.
    if (field.kind != u"date" || field.choices)
        column->addWidget(control.input);
    if (!field.helpText.isEmpty()) {
        QLabel *help = plainLabel(field.helpText, parent);
        help->setMaximumHeight(help->fontMetrics().lineSpacing() * 3 + 2);
        setMaintenanceTextColour(help, CV::muted(this));
        column->addWidget(help);
    }
    control.error = plainLabel({}, parent);
    control.error->setObjectName(fieldName(field.id) + QStringLiteral("-error"));
    control.error->setStyleSheet(kRedTextStyle);
    control.error->hide();
    column->addWidget(control.error);
    // Later lookups go by id, and inserting the same id again would replace the earlier control,
    // so ids must be distinct within a form.
    m_controls.insert(field.id, control);
}

QString MaintenanceInventoryEditor::textOf(const MaintenanceInventoryField &field) const
{
    QWidget *input = m_controls.value(field.id).input;
    if (auto *line = qobject_cast<QLineEdit *>(input))
        return line->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(input))
        return edit->toPlainText();
    return {};
}

// Gives a boolean for a checkbox, the id as text or null for a choice, and otherwise the entered
// text as converted by maintenanceInventoryFieldValue. Null covers both the None entry and a box
// where nothing has been chosen.
MaintenanceValue MaintenanceInventoryEditor::valueOf(const MaintenanceInventoryField &field) const
{
    QWidget *input = m_controls.value(field.id).input;
    if (auto *box = qobject_cast<QCheckBox *>(input))
        return box->isChecked();
    if (auto *box = qobject_cast<QComboBox *>(input)) {
        const QVariant id = box->currentData();
        if (box->currentIndex() < 0 || !id.isValid())
            return nullptr;
        return id.toString();
    }
    return maintenanceInventoryFieldValue(field, textOf(field));
}

// Goes through all fields instead of stopping at the first error, so every message appears or
// clears in one pass. Checkboxes cannot fail.
bool MaintenanceInventoryEditor::validate()
{
    bool valid = true;
    for (const MaintenanceInventoryField &field : m_options.fields) {
        const Control control = m_controls.value(field.id);
        std::optional<QString> error;
        if (field.choices && field.kind != u"bool") {
            if (field.required && valueOf(field).isNull())
                error = QStringLiteral("Choose ") + field.label.toLower() + u'.';
        } else if (field.kind != u"bool") {
            error = maintenanceInventoryFieldError(field, textOf(field));
        }
        control.error->setText(error.value_or(QString()));
        control.error->setVisible(error.has_value());
        valid = valid && !error;
    }
    return valid;
}

// Locks the inputs and both buttons while a save runs. The flag also matters beyond the widgets:
// save and confirmDiscard read it to turn away a second submit and any attempt to leave.
void MaintenanceInventoryEditor::setSaving(bool on)
{
    m_saving = on;
    m_progress->setVisible(on);
    m_cancel->setEnabled(!on);
    m_submit->setEnabled(!on);
    for (const Control &control : std::as_const(m_controls))
        control.input->setEnabled(!on);
}

void MaintenanceInventoryEditor::showError(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

// Validates, collects the values, awaits the callback and closes only when it returns true.
// Without a callback, valid values close the form at once.
QCoro::Task<void> MaintenanceInventoryEditor::save()
{
    if (m_saving || !validate())
        co_return;
    MaintenanceValue::Map members;
    for (const MaintenanceInventoryField &field : m_options.fields)
        members.emplace_back(field.id, valueOf(field));
    const MaintenanceValue values = MaintenanceValue::map(std::move(members));
    if (m_options.onSubmit) {
        QPointer<MaintenanceInventoryEditor> self(this);
        setSaving(true);
        showError(std::nullopt);
        bool done = false;
        std::optional<QString> failure;
        try {
            QCoro::Task<bool> submitting = m_options.onSubmit(values);
            done = co_await std::move(submitting);
        } catch (...) {
            // Whatever the callback throws becomes the message above the fields. If it returns
            // false without throwing, failure stays empty and the form just unlocks.
            failure = maintenanceErrorMessage(std::current_exception());
        }
        // The wait may have outlived the editor, so self is tested before any member.
        if (!self || m_closing)
            co_return;
        if (!done) {
            setSaving(false);
            showError(failure);
            co_return;
        }
    }
    m_closing = true;
    setSaving(false);
    // The values must be in place before accept, since the screen's form method reads them once
    // the dialog finishes.
    m_submitted = values;
    accept();
}

QCoro::Task<void> MaintenanceInventoryEditor::cancel()
{
    QPointer<MaintenanceInventoryEditor> self(this);
    const bool discard = co_await confirmDiscard();
    // The editor may have closed or gone while the question was open, hence the second look at
    // self and m_closing.
    if (!discard || !self || m_closing)
        co_return;
    m_closing = true;
    QDialog::reject();
}

// Answers whether the editor may be left. A running save means no, even with unsaved edits, and an
// untouched form means yes without asking.
QCoro::Task<bool> MaintenanceInventoryEditor::confirmDiscard()
{
    if (m_saving)
        co_return false;
    if (!m_dirty)
        co_return true;
    const bool discard = co_await askMaintenanceInventory(
        this, QStringLiteral("Discard your changes?"),
        QStringLiteral("These inventory details have not been saved."),
        QStringLiteral("Discard changes"), QStringLiteral("Keep editing"));
    co_return discard;
}

void MaintenanceInventoryEditor::reject()
{
    // Escape also arrives here. A clean idle form, or one already closing, closes straight away;
    // otherwise cancel asks first, or does nothing while a save runs.
    if (m_closing || (!m_dirty && !m_saving)) {
        m_closing = true;
        QDialog::reject();
        return;
    }
    cancel();
}

void MaintenanceInventoryEditor::closeEvent(QCloseEvent *event)
{
    // Ignored so that the window stays until reject has decided; accepting the event would drop
    // unsaved edits without asking.
    event->ignore();
    reject();
}
