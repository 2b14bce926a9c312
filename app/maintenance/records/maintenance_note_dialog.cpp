/*
 * Shows a card for writing a handover note or resolution notes and hands the trimmed text to the
 * request's save callback. The callback answers with an error text to show, or with nothing when
 * the note was stored, and then the card closes with true. Cancel and Escape take the closing path
 * that asks before unsaved text is lost, and the guard given to the opener asks the same question.
 * Two members, the saving flag and the error, drive what the controls show.
 */
#include "app/maintenance/records/maintenance_note_dialog.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_tool_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

MaintenanceNoteDialog::MaintenanceNoteDialog(MaintenanceNoteRequest request, QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("maintenance-note-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addWidget(maintenanceToolLabel(m_request.title, this, 17, 600));
    column->addWidget(maintenanceToolLabel(m_request.resolving ? QStringLiteral("Resolution notes")
                                                               : QStringLiteral("Handover note"),
                                           this, 11, 500, true));
    m_field = new QPlainTextEdit(m_request.initialText, this);
    m_field->setObjectName(QStringLiteral("maintenance-note-text"));
    m_field->setFixedWidth(500);
    const int line = m_field->fontMetrics().lineSpacing();
    // Three to eight lines of text plus 16 pixels: at a line spacing of 15 the field is between 61
    // and 136 high, and longer notes scroll.
    m_field->setMinimumHeight(line * 3 + 16);
    m_field->setMaximumHeight(line * 8 + 16);
    // The field refuses a character past the limit, counted in UTF-16 units.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // The text is cut at its end, so typing in the middle of a full note pushes out its last
        // characters. setPlainText() emits textChanged again; that nested call finds the length
        // within the limit and returns.
        const QString text = m_field->toPlainText();
        if (text.size() <= kMostCharacters)
            return;
        QTextCursor cursor = m_field->textCursor();
        // Read before setPlainText(), which puts the cursor back at the start. The position is
        // capped because the cursor may have stood in the part that is cut off.
        const int at = std::min(cursor.position(), kMostCharacters);
        m_field->setPlainText(text.left(kMostCharacters));
        cursor = m_field->textCursor();
        cursor.setPosition(at);
        m_field->setTextCursor(cursor);
    });
    column->addWidget(m_field);
    m_errorText = maintenanceToolLabel({}, this, 12);
    m_errorText->setObjectName(QStringLiteral("maintenance-note-error"));
    setMaintenanceTextColour(m_errorText, QColor(0xFFC0392B));
    column->addWidget(m_errorText);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = maintenanceToolButton(QStringLiteral("Cancel"),
                                     QStringLiteral("maintenance-note-cancel"), false, true, this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeDialog(); });
    buttons->addWidget(m_cancel);
    m_primary
        = maintenanceToolButton({}, QStringLiteral("maintenance-note-save"), true, true, this);
    connect(m_primary, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_primary);
    column->addLayout(buttons);
    refresh();
    // The guard holds a QPointer since its holder may call it when the dialog is gone; it then
    // answers true, as nothing is left to lose.
    if (m_request.onGuard) {
        QPointer<MaintenanceNoteDialog> self(this);
        m_request.onGuard([self]() -> QCoro::Task<bool> {
            // The pointer is passed as a parameter because a coroutine copies its parameters into
            // its own frame, while lambda captures stay in the lambda object. That object may be
            // replaced while the question is open, for example when the destructor sets an empty
            // guard.
            return [](QPointer<MaintenanceNoteDialog> dialog) -> QCoro::Task<bool> {
                if (!dialog)
                    co_return true;
                const bool yes = co_await dialog->confirmDiscard();
                co_return yes;
            }(self);
        });
    }
}

MaintenanceNoteDialog::~MaintenanceNoteDialog()
{
    // An empty guard takes back the one registered by the constructor.
    if (m_request.onGuard)
        m_request.onGuard({});
}

// Has to be called after each change of m_saving or m_error; nothing else updates the controls.
// While saving, the field is read-only, so the text on screen stays the one being sent.
void MaintenanceNoteDialog::refresh()
{
    m_field->setReadOnly(m_saving);
    m_cancel->setEnabled(!m_saving);
    m_primary->setEnabled(!m_saving);
    m_primary->setText(m_saving                  ? QStringLiteral("Saving…")
                           : m_request.resolving ? QStringLiteral("Resolve")
                                                 : QStringLiteral("Save"));
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
}

QCoro::Task<void> MaintenanceNoteDialog::save()
{
    if (m_saving)
        co_return;
    const QString text = m_field->toPlainText().trimmed();
    // Only a handover note needs text; blanks and line breaks alone count as empty. Resolution
    // notes may be left empty.
    if (!m_request.resolving && text.isEmpty()) {
        m_error = QStringLiteral("Enter a handover note.");
        refresh();
        co_return;
    }
    m_saving = true;
    m_error.reset();
    refresh();
    QPointer<MaintenanceNoteDialog> self(this);
    // This answer stands when the request has no save callback, so the dialog stays open with an
    // error instead of closing as if the note were stored.
    std::optional<QString> answer = QStringLiteral("The note could not be saved.");
    if (m_request.onSave) {
        QCoro::Task<std::optional<QString>> saving = m_request.onSave(text);
        answer = co_await std::move(saving);
    }
    if (!self)
        co_return;
    m_saving = false;
    m_error = answer;
    refresh();
    // Passing true skips the discard question, which would otherwise appear because the field
    // still differs from the initial text. After an error the dialog stays open with the text kept
    // for another try.
    if (!answer)
        co_await closeDialog(true);
}

// `saved` becomes the dialog's result, which showMaintenanceNoteDialog() returns to its caller.
QCoro::Task<void> MaintenanceNoteDialog::closeDialog(bool saved)
{
    QPointer<MaintenanceNoteDialog> self(this);
    if (!saved) {
        const bool yes = co_await confirmDiscard();
        if (!yes || !self)
            co_return;
    }
    // From here on Escape is swallowed, so it cannot start a second close during the wait below.
    m_closing = true;
    // The end of the current frame, so that a question's route has gone.
    const std::chrono::milliseconds frame(0);
    co_await QCoro::sleepFor(frame);
    if (self)
        close(saved);
}

QCoro::Task<bool> MaintenanceNoteDialog::confirmDiscard()
{
    // A running save refuses the close without a question, which also makes Escape do nothing
    // until the answer is in.
    if (m_saving)
        co_return false;
    // Compared untrimmed, so one added blank counts as a change, while text edited back to its
    // initial form closes without a question.
    if (m_field->toPlainText() == m_request.initialText)
        co_return true;
    QPointer<MaintenanceNoteDialog> self(this);
    const QStringList lines {QStringLiteral("Your handover note has not been saved.")};
    QCoro::Task<bool> asked = askMaintenanceTool(
        this, QStringLiteral("Discard unsaved changes?"), lines, QStringLiteral("Discard changes"),
        QStringLiteral("maintenance-discard-changes"), QStringLiteral("Keep editing"));
    const bool discard = co_await std::move(asked);
    // A dialog destroyed while the question was open gives false, so closeDialog() stops there.
    co_return discard &&self;
}

void MaintenanceNoteDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted here and not passed to the base class, so that the key cannot close the card
        // past the discard question.
        event->accept();
        if (!m_closing)
            closeDialog();
        return;
    }
    MaintenanceRuleDialogCard::keyPressEvent(event);
}

QCoro::Task<bool> showMaintenanceNoteDialog(QWidget *context, MaintenanceNoteRequest request)
{
    if (!context)
        co_return false;
    auto *dialog = new MaintenanceNoteDialog(std::move(request));
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-note-dialog"), false);
    const QVariant closed = co_await std::move(shown);
    // A dialog that went away without a result leaves an invalid QVariant, which converts to false
    // and counts as not saved.
    co_return closed.toBool();
}
