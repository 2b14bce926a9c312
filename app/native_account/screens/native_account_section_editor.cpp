/*
 * Edits one record of an account section in a dialog, posts it, and tells the caller whether it
 * was saved. The form holds the values: inputs write into it as the user changes them, and
 * rebuild() discards the inputs and draws new ones from the form, the field errors and the
 * attachment. The saving and picking flags keep file choosing and saving from overlapping, and
 * refresh() turns them into enabled or disabled controls. The coroutines hold a guarded pointer to
 * the editor and test it after waiting, because the dialog may have gone meanwhile; members may be
 * used again only after that test.
 */
#include "app/native_account/screens/native_account_section_editor.h"

#include "app/native_account/native_account_change_response.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_section_paths.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/screens/native_account_date_time_dialogs.h"
#include "app/native_account/screens/native_account_dialog.h"
#include "app/native_account/screens/native_account_labels.h"
#include "app/native_account/screens/native_account_scope_picker.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/widgets/cv_button.h"
#include "platform/file_picker/file_picker.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Shown when a save fails with something other than a NativeAccountException, whose own message is
// used instead.
const QString kUpdateFailed
    = QStringLiteral("This account section could not be updated. Please try again.");
const QString kQualificationSave = QStringLiteral("/users-2/qualification/save/");

// Returns the chosen paths, with an empty list taken by pickFile() as no choice. Without an engine
// or a file picker plugin it throws, and pickFile() turns that into its message under the fields.
QCoro::Task<QStringList> chooseDocument()
{
    UiEngine *engine = UiEngine::instance();
    QPointer<FilePicker> picker = engine ? engine->plugin<FilePicker>() : nullptr;
    if (!picker)
        throw NativeAccountException(QStringLiteral("Choosing files is unavailable."));
    FilePickOptions options;
    options.title = QStringLiteral("Attach document");
    options.nameFilters = {QStringLiteral("Qualification documents (*.pdf *.jpg *.jpeg *.png)")};
    QStringList chosen = co_await picker->pickFiles(std::move(options));
    co_return chosen;
}

// A field's column in `box`: its label, then the input the caller adds.
QVBoxLayout *fieldColumn(const QString &label, QWidget *box)
{
    // Giving the layout its widget here installs it on the box, which is how addFieldError() can
    // later find the label's parent through column->parentWidget().
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(nativeAccountLabel(label, NativeAccountText::muted, box));
    return column;
}

// Under the input, the platform's complaint about the field, if any.
void addFieldError(const QMap<QString, QString> &errors, const QString &name, QVBoxLayout *column)
{
    if (errors.contains(name))
        column->addWidget(nativeAccountLabel(errors.value(name), NativeAccountText::error,
                                             column->parentWidget(), 13));
}

} // namespace

// Builds the parts that last as long as the editor: the outer column and the error label. The
// fields are drawn separately by rebuild(), which needs both to exist, so it comes last.
NativeAccountSectionEditor::NativeAccountSectionEditor(
    std::shared_ptr<NativeAccountTransport> transport, NativeAccountSectionForm form,
    NativeAccountDialog *frame)
    : QWidget(frame)
    , m_transport(std::move(transport))
    , m_form(std::move(form))
    , m_frame(frame)
{
    setObjectName(QStringLiteral("native-account-section-editor"));
    setMinimumWidth(440);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_errorLabel = nativeAccountLabel({}, NativeAccountText::error, this);
    m_errorLabel->setObjectName(QStringLiteral("native-account-editor-error"));
    m_column->addWidget(m_errorLabel);
    // Back is ignored while a save or the file chooser is running, so the dialog is not closed
    // under them by that route. Otherwise it counts as leaving without saving.
    frame->setOnBack([this] {
        if (!m_saving && !m_picking)
            close(false);
    });
    rebuild();
}

NativeAccountSectionEditor::~NativeAccountSectionEditor() = default;

// The flag travels through the navigator as the dialog's result, and editNativeAccountSection()
// reads it back as its answer. Without a navigator around the editor nothing happens.
void NativeAccountSectionEditor::close(bool saved)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->maybePop(saved);
}

// Replaces all fields with new ones drawn from the current state. Typed text survives because it
// is already in the form, but focus and cursor position do not, which is why plain typing never
// calls this.
void NativeAccountSectionEditor::rebuild()
{
    // Later: the control that asked for the redraw may be among them.
    if (m_fields) {
        // Hidden at once, since deletion waits for the event loop and the old fields would
        // otherwise show beside the new ones until then.
        m_fields->hide();
        m_fields->deleteLater();
    }
    // The old inputs still exist at this point; clearing the list keeps refresh() to the new ones.
    m_inputs.clear();
    m_fields = new QWidget(this);
    auto *column = new QVBoxLayout(m_fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Asked for again at each redraw, because a changed choice can change which fields the form
    // offers.
    const QList<NativeAccountSectionField> fields = m_form.fields();
    for (const NativeAccountSectionField &field : fields) {
        column->addWidget(field.kind == NativeAccountSectionField::Kind::select
                              ? selectField(field, m_fields)
                              : textField(field, m_fields));
        // The scope follows the role; the date buttons follow their field.
        if (field.name == u"role")
            addPermissionControls(column, m_fields);
        // This field takes a date and a time, the expiry date below only a date. Both keep their
        // button in m_dateButton, so refresh() reaches the one drawn last.
        if (field.name == u"until")
            column->addWidget(m_dateButton = nativeAccountButton(
                                  QStringLiteral("Choose date and time"),
                                  QStringLiteral("calendar_today"),
                                  QStringLiteral("native-account-editor-date"), true,
                                  [this] { pickDate(QStringLiteral("until"), true); }, m_fields),
                              0, Qt::AlignLeft);
        if (field.name == u"expiry_date")
            column->addWidget(
                m_dateButton = nativeAccountButton(
                    QStringLiteral("Choose expiry date"), QStringLiteral("calendar_today"),
                    QStringLiteral("native-account-editor-date"), true,
                    [this] { pickDate(QStringLiteral("expiry_date"), false); }, m_fields),
                0, Qt::AlignLeft);
    }
    if (m_form.section() == NativeAccountSection::qualifications)
        addQualificationControls(column, m_fields);
    if (m_form.section() == NativeAccountSection::driverIds)
        column->addWidget(nativeAccountLabel(
            QStringLiteral(
                "Raw iButton and Wiegand values are derived from the code when you save."),
            NativeAccountText::muted, m_fields));
    // Position 0 keeps the fields above the error label, which stays in the column across redraws.
    m_column->insertWidget(0, m_fields);
    // New inputs start enabled, so the current flags must be applied to them. A redraw during a
    // save therefore comes up disabled.
    refresh();
}

// Shows the chosen scope's label on the button itself, or an invitation while the form has none.
// pickScope() later changes the label in place, without a redraw.
void NativeAccountSectionEditor::addPermissionControls(QVBoxLayout *column, QWidget *parent)
{
    const QString label = m_form.value(QStringLiteral("scope_label"));
    m_scopeButton = nativeAccountButton(
        label.isEmpty() ? QStringLiteral("Choose scope") : label, QStringLiteral("account_tree"),
        QStringLiteral("native-account-editor-scope"), true, [this] { pickScope(); }, parent);
    column->addWidget(m_scopeButton, 0, Qt::AlignLeft);
}

// The attach button shows one of three labels, in this order: opening, the attached file's name,
// the invitation. refresh() repeats the same choice, so a change to the wording belongs in both.
void NativeAccountSectionEditor::addQualificationControls(QVBoxLayout *column, QWidget *parent)
{
    const QString label = m_picking ? QStringLiteral("Opening…")
        : m_file                    ? m_file->fileName
                                    : QStringLiteral("Attach document");
    m_attachButton = nativeAccountButton(
        label, QStringLiteral("attach_file"), QStringLiteral("native-account-editor-attach"), true,
        [this] { pickFile(); }, parent);
    column->addWidget(m_attachButton, 0, Qt::AlignLeft);
    // Shown only while an existing record has a document and no new file has been attached, so it
    // returns when the attachment is removed.
    if (!m_file && m_form.record() && m_form.record()->document)
        column->addWidget(nativeAccountLabel(QStringLiteral("The existing document will be kept."),
                                             NativeAccountText::muted, parent));
    if (m_file) {
        m_removeAttachment = nativeAccountButton(
            QStringLiteral("Remove attachment"), QStringLiteral("close"),
            QStringLiteral("native-account-editor-remove-attachment"), true,
            [this] {
                // Removes only the newly attached file from this editor. The redraw replaces the
                // very button being clicked, which works because rebuild() defers the deletion.
                m_file.reset();
                rebuild();
            },
            parent);
        column->addWidget(m_removeAttachment, 0, Qt::AlignLeft);
    }
}

QWidget *NativeAccountSectionEditor::selectField(const NativeAccountSectionField &field,
                                                 QWidget *parent)
{
    auto *box = new QWidget(parent);
    QVBoxLayout *column = fieldColumn(field.label, box);
    auto *combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("native-account-field-") + field.name);
    combo->setAccessibleName(field.label);
    // Sizes the box by the minimum length set below rather than by its longest entry, so a long
    // label does not widen the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    const QString current = m_form.value(field.name);
    // Stays -1 when no choice matches the form's value, which leaves the box blank instead of
    // showing a first entry the form does not hold. Among duplicate values the first is selected.
    int selected = -1;
    for (const NativeAccountChoice &choice : m_form.choices(field.name)) {
        combo->addItem(choice.label, choice.value);
        if (choice.value == current && selected < 0)
            selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
    // Copied for the handlers, which outlive the field: it belongs to a list local to rebuild().
    const QString name = field.name;
    // activated comes from the user's choice and not from setCurrentIndex(), so drawing the box
    // never writes to the form. The choice also clears the field's old complaint.
    connect(combo, &QComboBox::activated, this, [this, combo, name](int index) {
        m_form.setValue(name, combo->itemData(index).toString());
        m_fieldErrors.remove(name);
        // Another choice may show or hide fields: redraw once the combo's
        // own signal is over.
        QMetaObject::invokeMethod(this, &NativeAccountSectionEditor::rebuild, Qt::QueuedConnection);
    });
    column->addWidget(combo);
    m_inputs << combo;
    addFieldError(m_fieldErrors, field.name, column);
    return box;
}

// Draws a multi-line or single-line input, depending on the field's line count. Both write each
// edit straight into the form without a redraw, so an error under the field stays until something
// else redraws it.
QWidget *NativeAccountSectionEditor::textField(const NativeAccountSectionField &field,
                                               QWidget *parent)
{
    auto *box = new QWidget(parent);
    QVBoxLayout *column = fieldColumn(field.label, box);
    const QString key = QStringLiteral("native-account-field-") + field.name;
    const QString name = field.name;
    if (field.lines > 1) {
        auto *edit = new QPlainTextEdit(m_form.value(name), box);
        edit->setObjectName(key);
        edit->setAccessibleName(field.label);
        // Height for the wanted number of lines plus a fixed 16 pixels: 3 lines at a spacing of 17
        // give 67.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * field.lines + 16);
        // textChanged also fires for changes made by code, but the initial text is set in the
        // constructor, before this connection exists.
        connect(edit, &QPlainTextEdit::textChanged, this,
                [this, edit, name] { m_form.setValue(name, edit->toPlainText()); });
        column->addWidget(edit);
        m_inputs << edit;
    } else {
        auto *edit = new QLineEdit(m_form.value(name), box);
        edit->setObjectName(key);
        edit->setAccessibleName(field.label);
        connect(edit, &QLineEdit::textEdited, this,
                [this, name](const QString &text) { m_form.setValue(name, text); });
        column->addWidget(edit);
        m_inputs << edit;
    }
    addFieldError(m_fieldErrors, name, column);
    return box;
}

// Applies the flags, the attach label and the error to the controls already drawn, without
// replacing them. Call it after a flag changes when the set of fields stays the same; otherwise
// rebuild(), which ends here.
void NativeAccountSectionEditor::refresh()
{
    const bool idle = !m_saving && !m_picking;
    for (const QPointer<QWidget> &input : std::as_const(m_inputs)) {
        if (input)
            input->setEnabled(idle);
    }
    // These may be null, as not every section draws them. They are disabled by a save alone and
    // not by file choosing, matching the guards in pickScope() and pickDate().
    for (CVButton *button :
         {m_scopeButton.data(), m_dateButton.data(), m_removeAttachment.data()}) {
        if (button)
            button->setEnabled(!m_saving);
    }
    if (m_attachButton) {
        m_attachButton->setEnabled(idle);
        m_attachButton->setLabel(m_picking    ? QStringLiteral("Opening…")
                                     : m_file ? m_file->fileName
                                              : QStringLiteral("Attach document"));
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    if (!m_frame)
        return;
    m_frame->setBusy(m_saving);
    // While the file chooser is open the frame gets empty handlers, so neither Cancel nor Save has
    // anything to run. The next refresh() after choosing puts them back.
    m_frame->setOnCancel(m_picking ? std::function<void()>() : [this] { close(false); });
    m_frame->setOnMain(m_picking ? std::function<void()>() : [this] { save(); });
}

QCoro::Task<void> NativeAccountSectionEditor::pickScope()
{
    if (m_saving)
        co_return;
    QPointer<NativeAccountSectionEditor> self(this);
    QCoro::Task<std::optional<NativeAccountScopeChoice>> picking
        = pickNativeAccountScope(this, m_transport);
    // Both outcomes end here without a change: the editor went away while the picker was open, or
    // the picker was closed without a choice.
    const std::optional<NativeAccountScopeChoice> scope = co_await std::move(picking);
    if (!self || !scope)
        co_return;
    m_form.setScope(*scope);
    if (m_scopeButton)
        m_scopeButton->setLabel(scope->scopeLabel);
}

QCoro::Task<void> NativeAccountSectionEditor::pickFile()
{
    if (m_picking || m_saving)
        co_return;
    // Set before the first wait, so a second press of the button returns at the check above. Every
    // path on which the editor survives must clear it, or the inputs stay disabled.
    m_picking = true;
    m_error.reset();
    refresh();
    QPointer<NativeAccountSectionEditor> self(this);
    std::optional<NativeAccountFile> file;
    bool failed = false;
    try {
        const QStringList chosen = co_await chooseDocument();
        // An empty list leaves any earlier attachment in place.
        if (!chosen.isEmpty()) {
            QFile source(chosen.first());
            if (!source.open(QIODevice::ReadOnly))
                throw NativeAccountException(source.errorString());
            file = NativeAccountFile {QStringLiteral("qualification_file"),
                                      chosen.first().section(u'/', -1), source.readAll()};
            if (source.error() != QFileDevice::NoError)
                throw NativeAccountException(source.errorString());
        }
    } catch (...) {
        // The cause is dropped here: whatever was thrown, the user reads the one fixed message set
        // below.
        failed = true;
    }
    // The flag, the error and the attachment are members, so nothing below may run once the editor
    // is gone.
    if (!self)
        co_return;
    if (failed)
        m_error = QStringLiteral("The document could not be opened. Please try again.");
    if (file)
        m_file = std::move(file);
    // Cleared before the redraw, which reads it for the button's label and the inputs' state. A
    // full redraw is needed because an attachment adds the remove button and hides the note about
    // the existing document.
    m_picking = false;
    rebuild();
}

// Asks for a date and, if wanted, a time, then writes the result to the named field. The name is
// taken by value because the coroutine outlives the temporary string its caller passes.
QCoro::Task<void> NativeAccountSectionEditor::pickDate(QString name, bool withTime)
{
    if (m_saving)
        co_return;
    QPointer<NativeAccountSectionEditor> self(this);
    const QDateTime current = nativeAccountDateTime(m_form.value(name));
    // An empty or unreadable value starts the pickers at the present moment.
    const QDateTime start = current.isValid() ? current : QDateTime::currentDateTime();
    QCoro::Task<std::optional<QDate>> dating = pickNativeAccountDate(this, start.date());
    const std::optional<QDate> date = co_await std::move(dating);
    if (!self || !date)
        co_return;
    QString value = date->toString(Qt::ISODate);
    if (withTime) {
        QCoro::Task<std::optional<QTime>> timing = pickNativeAccountTime(this, start.time());
        const std::optional<QTime> time = co_await std::move(timing);
        // Closing the time picker discards the date chosen just before too, so the field never
        // gets half a value.
        if (!self || !time)
            co_return;
        // Keeps the ISO text up to the minutes: "2025-03-09T14:30:00" becomes "2025-03-09T14:30".
        value = QDateTime(*date, *time).toString(Qt::ISODate).left(16);
    }
    m_form.setValue(name, value);
    m_fieldErrors.remove(name);
    // Needed for the new value to appear, since the inputs do not follow changes made to the form
    // by code.
    rebuild();
}

// Runs in order: check the fields, build the submission, send it, then close or show the error.
// The first two steps happen before the saving flag is set, so a failure there leaves the editor
// usable.
QCoro::Task<void> NativeAccountSectionEditor::save()
{
    if (m_saving || m_picking)
        co_return;
    // Replaces all earlier complaints, so a field corrected since the last attempt loses its
    // message at the redraw.
    m_fieldErrors = m_form.validate();
    if (!m_fieldErrors.isEmpty()) {
        rebuild();
        co_return;
    }
    QPointer<NativeAccountSectionEditor> self(this);
    NativeAccountFields fields;
    try {
        fields = m_form.submission();
    } catch (const NativeAccountException &exception) {
        m_error = exception.message();
        rebuild();
        co_return;
    }
    // Set before the redraw so that the new inputs come up disabled, and before the wait so that a
    // second call returns at once.
    m_saving = true;
    m_error.reset();
    rebuild();
    // The request works on local copies of the transport, section and files, because the editor
    // may be destroyed while it runs. Nothing here cancels the request in that case; only its
    // outcome is dropped.
    std::shared_ptr<NativeAccountTransport> transport = m_transport;
    const NativeAccountSection section = m_form.section();
    QList<NativeAccountFile> files;
    if (m_file)
        files << *m_file;
    std::optional<QString> error;
    try {
        NativeAccountResponse response;
        // Qualifications go as multipart because they can carry a document, and do so even with no
        // file attached. The other sections post a plain form to a path made from the section.
        if (section == NativeAccountSection::qualifications)
            response = co_await transport->multipart(kQualificationSave, fields, files);
        else
            response = co_await transport->postForm(
                nativeAccountMutationPath(section, QStringLiteral("save")), fields);
        // Inside the try, so that what it throws is reported in the same way as a failed request.
        checkNativeAccountResponse(response);
    } catch (...) {
        // The exception is turned into text while still being handled, as std::current_exception()
        // is null outside the handler. Only the text is carried past the check on the editor.
        error = NativeAccountScreenRules::failureMessage(std::current_exception(), kUpdateFailed);
    }
    if (!self)
        co_return;
    // Cleared for both outcomes, before closing or redrawing: the back handler refuses while it is
    // set, and the redraw would leave the inputs disabled.
    m_saving = false;
    if (!error) {
        close(true);
        co_return;
    }
    m_error = error;
    rebuild();
}

// Opens the editor in a dialog and completes when that closes, with true only after a successful
// save. The transport must not be null, as its account is read at once.
QCoro::Task<bool> editNativeAccountSection(QWidget *context,
                                           std::shared_ptr<NativeAccountTransport> transport,
                                           NativeAccountSection section,
                                           NativeAccountSectionData data,
                                           std::optional<NativeAccountSectionRecord> record)
{
    const qint64 ownId = transport->account().websiteUserId;
    NativeAccountSectionForm form(section, std::move(data), std::move(record), ownId);
    // Read before the form is moved into the builder below.
    const QString title = form.title();
    CVBuilder content = [transport, form = std::move(form), title](QWidget *parent) {
        auto *frame = new NativeAccountDialog(title, QStringLiteral("Save"), parent);
        // The builder's captured form is const here, so the editor gets its own copy and edits
        // never reach the captured one.
        frame->setContent(new NativeAccountSectionEditor(transport, form, frame));
        return frame;
    };
    QCoro::Task<QVariant> shown = showNativeAccountDialog(context, std::move(content));
    const QVariant saved = co_await std::move(shown);
    // A dialog closed without a result gives an invalid QVariant, which reads as false, the same
    // as a cancel.
    co_return saved.toBool();
}
