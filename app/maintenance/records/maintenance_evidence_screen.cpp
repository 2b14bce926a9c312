/*
 * The screen for the photos, documents, handover notes and guide tools of one maintenance record.
 * MaintenanceEvidenceState holds the data, the selections and the server calls; the screen redraws
 * itself completely whenever the state reports a change. The actions are coroutines that ask in a
 * dialog, then call mutate(), fetchMedia() or generate() on the state. Because the screen can be
 * deleted while they wait, they keep a QPointer to it and test that before they touch a member
 * again. Leaving goes through confirmDiscard() where something may be lost and ends with
 * finished().
 */
#include "app/maintenance/records/maintenance_evidence_screen.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_evidence_dialogs.h"
#include "app/maintenance/records/maintenance_evidence_state.h"
#include "app/maintenance/records/maintenance_evidence_tools.h"
#include "app/maintenance/records/maintenance_evidence_viewer.h"
#include "app/maintenance/records/maintenance_note_dialog.h"
#include "app/widgets/cv.h"
#include "platform/image_picker/image_picker.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Compared with the raw bytes of the picked image, before Base64 makes them about a third longer.
constexpr qsizetype kMostPickedImageBytes = 4194304;

} // namespace

// The state is a child of the screen and is deleted with it. The signal is connected and a first
// page drawn before load() starts, so changes during loading reach a page that already exists.
MaintenanceEvidenceScreen::MaintenanceEvidenceScreen(MaintenanceScreenContext screen,
                                                     MaintenanceRecord record,
                                                     const QString &initialResource,
                                                     QWidget *parent)
    : MaintenanceToolPage(parent)
    , m_state(
          new MaintenanceEvidenceState(std::move(screen), std::move(record), initialResource, this))
{
    setObjectName(QStringLiteral("maintenance-evidence"));
    applyMaintenanceTheme(this);
    connect(m_state, &MaintenanceEvidenceState::changed, this, &MaintenanceEvidenceScreen::rebuild);
    rebuild();
    m_state->load();
}

MaintenanceEvidenceScreen::~MaintenanceEvidenceScreen() = default;

void MaintenanceEvidenceScreen::showMessage(const QString &text)
{
    // Without a messenger above this widget the message is dropped.
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(SnackBar {.message = text, .duration = 4s});
}

// Answers whether the screen may be left. The steps go from strongest to weakest: the state can
// refuse outright, an open note decides through its own guard, and only then do ticked questions
// or recipients lead to a question here. With nothing ticked the answer is yes without asking.
QCoro::Task<bool> MaintenanceEvidenceScreen::confirmDiscard()
{
    if (m_state->refusesToLeave())
        co_return false;
    // The guard is held in a local copy, so it stays valid during the wait even if the note dialog
    // replaces or clears the one in the state.
    if (const std::function<QCoro::Task<bool>()> guard = m_state->noteGuard()) {
        const bool yes = co_await guard();
        co_return yes;
    }
    if (m_state->selectedQuestions().isEmpty() && m_state->selectedRecipients().isEmpty())
        co_return true;
    QPointer<MaintenanceEvidenceScreen> self(this);
    const QStringList lines {
        QStringLiteral("Your current selections or note have not been saved.")};
    QCoro::Task<bool> asked = askMaintenanceTool(
        this, QStringLiteral("Discard unsaved changes?"), lines, QStringLiteral("Discard changes"),
        QStringLiteral("maintenance-discard-changes"), QStringLiteral("Keep editing"));
    const bool discard = co_await std::move(asked);
    // A screen that was deleted while the question was open counts as a no, so callers do not act
    // on it.
    co_return discard &&self;
}

QCoro::Task<bool> MaintenanceEvidenceScreen::confirmClose()
{
    const bool yes = co_await confirmDiscard();
    co_return yes;
}

bool MaintenanceEvidenceScreen::canPrepareUpdate() const
{
    return m_state->canPrepareUpdate();
}

// Used by the back button and the Escape key. A state that can be left freely skips the question.
// The empty result tells the opener that no work order is to be opened.
QCoro::Task<void> MaintenanceEvidenceScreen::requestClose()
{
    if (m_closing)
        co_return;
    QPointer<MaintenanceEvidenceScreen> self(this);
    if (!m_state->leavesFreely()) {
        const bool yes = co_await confirmDiscard();
        if (!yes || !self)
            co_return;
    }
    // Set only once leaving is granted, so a refusal leaves the screen open to another attempt.
    m_closing = true;
    Q_EMIT finished(std::nullopt);
}

void MaintenanceEvidenceScreen::dismissOver()
{
    // An open note is closed through its own closeDialog(), and the base class is left out in that
    // case.
    if (m_note) {
        m_note->closeDialog();
        return;
    }
    MaintenanceToolPage::dismissOver();
}

void MaintenanceEvidenceScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Escape from travelling on to a parent widget. The returned
        // task is not awaited; it runs on by itself.
        event->accept();
        requestClose();
        return;
    }
    MaintenanceToolPage::keyPressEvent(event);
}

// Fetches one image or document and shows it. view() returns when the viewer has closed, so
// endFetch() is called after the viewing and not just after the download.
QCoro::Task<void> MaintenanceEvidenceScreen::openMedia(MaintenanceValue item)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    const std::optional<MaintenanceEvidenceFile> file = co_await m_state->fetchMedia(item);
    if (!self || !file)
        co_return;
    co_await view(*file);
    if (self)
        m_state->endFetch();
}

QCoro::Task<void> MaintenanceEvidenceScreen::view(MaintenanceEvidenceFile file)
{
    QPointer<MaintenanceEvidenceState> state(m_state);
    // The report holds a QPointer to the state and not the screen's member, so a report that comes
    // after both are gone does nothing.
    const std::function<void(bool)> report = [state](bool saving) {
        if (state)
            state->previewSavingChanged(saving);
    };
    QCoro::Task<void> viewing = showMaintenanceEvidenceViewer(this, file, report);
    co_await std::move(viewing);
}

// Serves two kinds of image that are addressed differently: a reference is named by its question,
// any other image by its photo id. The kind therefore decides the warning, the data and the action
// together.
QCoro::Task<void> MaintenanceEvidenceScreen::removeMedia(MaintenanceValue item)
{
    const bool reference = item[u"kind"] == MaintenanceValue(QStringLiteral("reference"));
    const QStringList lines {
        reference ? QStringLiteral("Existing work orders keep their reference snapshot.")
                  : QStringLiteral("The photo will be removed from this draft inspection.")};
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<bool> asked = askMaintenanceTool(
        this, QStringLiteral("Remove this image?"), lines, QStringLiteral("Remove"),
        QStringLiteral("maintenance-evidence-confirm-remove"));
    const bool yes = co_await std::move(asked);
    if (!yes || !self)
        co_return;
    MaintenanceValue data = MaintenanceValue::map(
        {{QStringLiteral("photo_id"), maintenanceEvidencePhotoId(item[u"id"])}});
    if (reference)
        data = MaintenanceValue::map({{QStringLiteral("question_id"), item[u"question_id"]}});
    const QString action
        = reference ? QStringLiteral("remove_reference") : QStringLiteral("remove_photo");
    co_await m_state->mutate(action, data);
}

// Runs in three steps: choose the question, pick an image, send it. beginUpload() and endUpload()
// enclose the picking, and mutate() does the sending afterwards.
QCoro::Task<void> MaintenanceEvidenceScreen::upload(QList<MaintenanceValue> questions)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<std::optional<QString>> asked = chooseMaintenanceEvidenceQuestion(this, questions);
    const std::optional<QString> question = co_await std::move(asked);
    // The busy test is made after the dialog, because other work may have begun while it was open.
    if (!question || !self || m_state->busy())
        co_return;
    m_state->beginUpload();
    UiEngine *engine = UiEngine::instance();
    ImagePicker *picker = engine ? engine->plugin<ImagePicker>() : nullptr;
    std::optional<PickedImage> picked;
    std::optional<QString> error;
    // A missing picker is thrown as an error, so it ends in the same message as a pick that fails.
    try {
        if (!picker)
            throw ImagePickError("No picture picker.");
        const ImagePickOptions options {QStringLiteral("Choose reference image"), 2400, 2400, 88};
        picked = co_await picker->pickImage(options);
    } catch (...) {
        error = maintenanceFallbackMessage();
    }
    // Returning without endUpload() leaves nothing open here, as the state is a child of the
    // screen and was deleted with it.
    if (!self)
        co_return;
    // An image of exactly 4194304 bytes still passes. The refusal is given to endUpload(), so the
    // text ends the upload and is reported in one call.
    if (picked && picked->bytes.size() > kMostPickedImageBytes) {
        m_state->endUpload(QStringLiteral("Choose an image smaller than 4 MB."));
        co_return;
    }
    // After a cancelled pick there is neither an image nor an error: the upload ends without a
    // message and the next test returns.
    m_state->endUpload(error);
    if (!picked)
        co_return;
    const MaintenanceValue data = MaintenanceValue::map(
        {{QStringLiteral("question_id"), *question},
         {QStringLiteral("image"), QString::fromLatin1(picked->bytes.toBase64())}});
    const QString action = QStringLiteral("upload_reference");
    co_await m_state->mutate(action, data);
}

// Creates a document of the given kind and opens it in the same viewer as fetched media. Without a
// file there is nothing to show.
QCoro::Task<void> MaintenanceEvidenceScreen::generate(QString kind)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    const std::optional<MaintenanceEvidenceFile> file = co_await m_state->generate(kind);
    if (!self || !file)
        co_return;
    co_await view(*file);
}

// Asks first, then sends the ticked recipients' ids along with the kind of document. The question
// gives the count, such as "Send to 1 selected recipient?" or "Send to 3 selected recipients?".
QCoro::Task<void> MaintenanceEvidenceScreen::email(QString kind)
{
    const qsizetype count = m_state->selectedRecipients().size();
    const QStringList lines {QStringLiteral("Send to %1 selected recipient%2?")
                                 .arg(count)
                                 .arg(count == 1 ? QString() : QStringLiteral("s"))};
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<bool> asked = askMaintenanceTool(this, QStringLiteral("Email this PDF?"), lines,
                                                 QStringLiteral("Send email"),
                                                 QStringLiteral("maintenance-evidence-send-email"));
    const bool yes = co_await std::move(asked);
    if (!yes || !self)
        co_return;
    MaintenanceValue::List ids;
    for (const QString &id : m_state->selectedRecipients())
        ids.emplace_back(id);
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("kind"), kind},
                                 {QStringLiteral("recipient_ids"), MaintenanceValue::list(ids)}});
    const QString action = QStringLiteral("email");
    const std::optional<MaintenanceValue> reply = co_await m_state->mutate(action, data, false);
    // When sending fails the ticks stay, so the same recipients can be tried again.
    if (!reply || !self)
        co_return;
    // Loops over a copy, because tickRecipient() changes the selection while the loop runs.
    // Clearing the ticks also means confirmDiscard() no longer has them to ask about.
    for (const QString &id : QStringList(m_state->selectedRecipients()))
        m_state->tickRecipient(id, false);
    showMessage(QStringLiteral("Email accepted for delivery."));
}

// One dialog for three tasks: without a note it adds one, with a note it edits it, and with
// resolving set it resolves the note. Editing starts from the existing text, the other two from an
// empty field.
QCoro::Task<void> MaintenanceEvidenceScreen::editNote(std::optional<MaintenanceValue> note,
                                                      bool resolving)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    QPointer<MaintenanceEvidenceState> state(m_state);
    MaintenanceNoteRequest request;
    request.initialText = note && !resolving ? maintenanceText((*note)[u"notes"]) : QString();
    request.title = resolving ? QStringLiteral("Resolve handover note")
        : note                ? QStringLiteral("Edit handover note")
                              : QStringLiteral("Add handover note");
    request.resolving = resolving;
    const MaintenanceValue commentId = note ? (*note)[u"id"] : MaintenanceValue();
    // Saving returns no value on success and otherwise the text of the error.
    request.onSave = [state, resolving, edited = note.has_value(), commentId](QString text) {
        // The inner lambda captures nothing and gets everything as parameters. A coroutine copies
        // its parameters into its own frame but reaches captures through the lambda object, which
        // may be gone by the time it resumes.
        return [](QPointer<MaintenanceEvidenceState> state, bool resolving, bool edited,
                  MaintenanceValue commentId, QString text) -> QCoro::Task<std::optional<QString>> {
            if (!state)
                co_return QStringLiteral("The note could not be saved.");
            MaintenanceValue::Map members;
            // An existing note is named by its id, for resolving as well as editing. A new note
            // has none, so the member is left out.
            if (edited)
                members.emplace_back(QStringLiteral("comment_id"), commentId);
            members.emplace_back(
                resolving ? QStringLiteral("clear_notes") : QStringLiteral("notes"), text);
            const QString action = resolving ? QStringLiteral("clear") : QStringLiteral("save");
            const MaintenanceValue written = MaintenanceValue::map(std::move(members));
            const std::optional<MaintenanceValue> reply = co_await state->mutate(action, written);
            if (reply)
                co_return std::nullopt;
            // Tested again after the wait, since the state may have been deleted during the
            // request and its error can then not be read.
            if (!state)
                co_return QStringLiteral("The note could not be saved.");
            co_return state->error().value_or(QStringLiteral("The note could not be saved."));
        }(state, resolving, edited, commentId, std::move(text));
    };
    // Hands the dialog's guard to the state, where confirmDiscard() finds it. This is how leaving
    // the screen respects a note that is still being written.
    request.onGuard = [state](std::function<QCoro::Task<bool>()> guard) {
        if (state)
            state->setNoteGuard(std::move(guard));
    };
    auto *dialog = new MaintenanceNoteDialog(std::move(request));
    m_note = dialog;
    QCoro::Task<QVariant> shown
        = showMaintenanceRuleDialog(this, dialog, QStringLiteral("maintenance-note-dialog"), false);
    co_await std::move(shown);
    if (self)
        rebuild();
}

// Deletes after a confirmation. The note is identified by its id, sent under the same comment_id
// name that editNote() uses.
QCoro::Task<void> MaintenanceEvidenceScreen::deleteNote(MaintenanceValue note)
{
    const QStringList lines {
        QStringLiteral("This permanently removes the note and its resolution.")};
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<bool> asked = askMaintenanceTool(
        this, QStringLiteral("Delete handover note?"), lines, QStringLiteral("Delete"),
        QStringLiteral("maintenance-evidence-confirm-delete"));
    const bool yes = co_await std::move(asked);
    if (!yes || !self)
        co_return;
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("comment_id"), note[u"id"]}});
    const QString action = QStringLiteral("delete");
    co_await m_state->mutate(action, data);
}

// Copies the ticked questions from the chosen source. It needs both a source and at least one
// question, and does nothing otherwise.
QCoro::Task<void> MaintenanceEvidenceScreen::copyQuestions()
{
    if (!m_state->sourceId || m_state->selectedQuestions().isEmpty())
        co_return;
    MaintenanceValue::List ids;
    for (const QString &id : m_state->selectedQuestions())
        ids.emplace_back(id);
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("source_id"), *m_state->sourceId},
                                 {QStringLiteral("question_ids"), MaintenanceValue::list(ids)}});
    QPointer<MaintenanceEvidenceScreen> self(this);
    const QString action = QStringLiteral("copy_questions");
    const std::optional<MaintenanceValue> reply = co_await m_state->mutate(action, data);
    if (!reply || !self)
        co_return;
    // Happens after a successful reply only, so a failed copy keeps the ticks. Once they are
    // cleared, confirmDiscard() no longer treats them as unsaved.
    m_state->clearQuestions();
    showMessage(QStringLiteral("Questions copied with safety requirements."));
}

// Leaves the screen with the id of a work order, which showMaintenanceEvidenceScreen() passes on
// to its caller.
QCoro::Task<void> MaintenanceEvidenceScreen::openOrder(QString id)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    const bool yes = co_await confirmDiscard();
    // m_closing is tested after the wait, because the screen may have been closed by another route
    // while the question was open.
    if (!yes || !self || m_closing)
        co_return;
    m_closing = true;
    Q_EMIT finished(id);
}

// Starts from the days in use now. Both days are replaced before load() runs, so the request does
// not mix an old start with a new end.
QCoro::Task<void> MaintenanceEvidenceScreen::pickDates()
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<std::optional<QPair<QString, QString>>> asked
        = chooseMaintenanceEvidenceDates(this, m_state->startDay, m_state->endDay);
    const std::optional<QPair<QString, QString>> days = co_await std::move(asked);
    if (!days || !self)
        co_return;
    m_state->startDay = days->first;
    m_state->endDay = days->second;
    m_state->load();
}

// Draws the whole page from the state each time, so no widget has to be kept in step by hand.
// Handlers read m_state when they run. Both ways out of the method end with showContent().
void MaintenanceEvidenceScreen::rebuild()
{
    QVBoxLayout *column = replaceContent();
    const MaintenanceEvidenceState &state = *m_state;
    QToolButton *back
        = maintenanceToolIcon(QStringLiteral("arrow_back"), QStringLiteral("Back"),
                              QStringLiteral("maintenance-evidence-back"), true, m_content);
    connect(back, &QToolButton::clicked, this, [this] { requestClose(); });
    QToolButton *refresh = maintenanceToolIcon(QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                               QStringLiteral("maintenance-evidence-refresh"),
                                               !state.busy(), m_content);
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->load(); });
    column->addWidget(maintenanceToolBar(state.record().title, back, {refresh}, m_content));
    QList<QWidget *> chips;
    for (const auto &[name, label] : state.resources()) {
        QPushButton *chip
            = maintenanceToolButton(label, QStringLiteral("maintenance-evidence-chip-") + name,
                                    name == state.resource(), !state.busy(), m_content);
        // The name is copied into the handler, as the loop variable is a reference that does not
        // outlive the loop.
        connect(chip, &QPushButton::clicked, this,
                [this, name = name] { m_state->changeResource(name); });
        chips.append(chip);
    }
    QWidget *chipRow = maintenanceToolRow(chips, m_content);
    chipRow->setContentsMargins(16, 4, 16, 8);
    column->addWidget(chipRow);
    if (state.busy() || state.loading())
        column->addWidget(maintenanceToolProgress(m_content));
    // An error does not end the page: data loaded earlier is still drawn under the banner.
    if (state.error()) {
        QLabel *text = maintenanceToolError(*state.error(), m_content);
        text->setObjectName(QStringLiteral("maintenance-evidence-error"));
        QPushButton *retry = maintenanceToolButton(QStringLiteral("Refresh and try again"),
                                                   QStringLiteral("maintenance-evidence-retry"),
                                                   false, !state.busy(), m_content);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->load(); });
        QWidget *banner = maintenanceToolRow({text, retry}, m_content);
        banner->setContentsMargins(16, 8, 16, 8);
        column->addWidget(banner);
    }
    // The lists below need data, so without it the page ends with a line that tells loading from a
    // load that has yet to succeed.
    if (!state.data()) {
        QLabel *hint = maintenanceToolLabel(
            state.loading() ? QStringLiteral("Loading…")
                            : QStringLiteral("Refresh to load these maintenance tools."),
            m_content, 13, 400, true);
        hint->setObjectName(QStringLiteral("maintenance-evidence-placeholder"));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint, 1);
        showContent();
        return;
    }
    auto *outer = new QWidget(m_content);
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 8, 16, 16);
    QWidget *list = nullptr;
    // Any resource without a branch of its own is shown as photos, so a new kind of list needs its
    // branch here.
    if (state.resource() == u"documents")
        list = maintenanceEvidenceDocuments(this, outer);
    else if (state.resource() == u"comments")
        list = maintenanceEvidenceNotes(this, outer);
    else if (state.resource() == u"guide_tools")
        list = maintenanceEvidenceGuideTools(this, outer);
    else
        list = maintenanceEvidencePhotos(this, outer);
    list->setMaximumWidth(1000);
    centre->addWidget(list);
    column->addWidget(maintenanceToolScroller(outer, m_content), 1);
    showContent();
}

// Opens the screen and waits for it to finish. The result is the id of a work order to open, or
// none when the screen was just closed or could not be shown for lack of a navigator or a record.
QCoro::Task<std::optional<QString>> showMaintenanceEvidenceScreen(QWidget *context,
                                                                  MaintenanceScreenContext screen,
                                                                  MaintenanceToolRequest request)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator || !request.record)
        co_return std::nullopt;
    // The page gets a copy of the screen context; the original is moved away in the next call, so
    // this order has to stay.
    auto *page
        = new MaintenanceEvidenceScreen(screen, *request.record, request.resource, navigator);
    QCoro::Task<std::optional<QString>> shown
        = showMaintenanceToolPage(page, QStringLiteral("maintenance-evidence"), std::move(screen));
    const std::optional<QString> order = co_await std::move(shown);
    co_return order;
}
