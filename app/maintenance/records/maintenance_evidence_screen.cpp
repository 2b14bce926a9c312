#include "app/maintenance/records/maintenance_evidence_screen.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_evidence_state.h"
#include "app/maintenance/records/maintenance_evidence_viewer.h"
#include "app/maintenance/records/maintenance_note_dialog.h"
#include "app/widgets/cv.h"
#include "platform/image_picker/image_picker.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kMostImageBytes = 4194304;
const QColor kRed(0xFFC0392B);

QString idOf(const MaintenanceValue &item)
{
    return maintenanceText(item[u"id"]);
}

QFrame *card(QWidget *parent, const QString &key)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(key);
    frame->setProperty("maintenanceCard", true);
    frame->setStyleSheet(
        QStringLiteral("QFrame[maintenanceCard=\"true\"]{border:1px solid %1;border-radius:10px}")
            .arg(CV::border(parent).name()));
    return frame;
}

QWidget *row(QList<QWidget *> widgets, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget *widget : widgets)
        line->addWidget(widget);
    line->addStretch(1);
    return box;
}

QCheckBox *check(const QString &title, const QString &subtitle, const QString &key, bool ticked,
                 bool enabled, QWidget *parent)
{
    auto *box = new QCheckBox(subtitle.isEmpty() ? title : title + u'\n' + subtitle, parent);
    box->setObjectName(key);
    box->setChecked(ticked);
    box->setEnabled(enabled);
    return box;
}

// The dialog of the question a reference image is for; its id, or none.
QCoro::Task<std::optional<QString>> chooseQuestion(QWidget *context,
                                                   QList<MaintenanceValue> questions)
{
    auto *dialog = new MaintenanceRuleDialogCard;
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addWidget(
        maintenanceToolLabel(QStringLiteral("Choose inspection question"), dialog, 17, 600));
    column->addWidget(maintenanceToolLabel(QStringLiteral("Question"), dialog, 11, 500, true));
    auto *choice = new QComboBox(dialog);
    choice->setObjectName(QStringLiteral("maintenance-evidence-question"));
    choice->setMaximumWidth(500);
    choice->addItem(QString(), QVariant());
    for (const MaintenanceValue &question : questions)
        choice->addItem(maintenanceText(question[u"label"]), idOf(question));
    column->addWidget(choice);
    auto *cancel = maintenanceToolButton(QStringLiteral("Cancel"),
                                         QStringLiteral("maintenance-evidence-question-cancel"),
                                         false, true, dialog);
    auto *chosen = maintenanceToolButton(QStringLiteral("Choose image"),
                                         QStringLiteral("maintenance-evidence-choose-image"), true,
                                         false, dialog);
    QObject::connect(choice, &QComboBox::currentIndexChanged, chosen,
                     [chosen](int index) { chosen->setEnabled(index > 0); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(chosen, &QPushButton::clicked, dialog,
                     [dialog, choice] { dialog->close(choice->currentData().toString()); });
    column->addWidget(row({cancel, chosen}, dialog));
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-evidence-question"), false);
    const QVariant answer = co_await std::move(shown);
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

// Two calendars, the end not before the start; the days as "yyyy-MM-dd".
QCoro::Task<std::optional<QPair<QString, QString>>>
chooseDates(QWidget *context, std::optional<QString> start, std::optional<QString> end)
{
    auto *dialog = new MaintenanceRuleDialogCard;
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(maintenanceToolLabel(QStringLiteral("Choose dates"), dialog, 17, 600));
    const QDate first(2000, 1, 1);
    const QDate last = QDateTime::currentDateTime().addSecs(31622400).date();
    auto *from = new QCalendarWidget(dialog);
    from->setObjectName(QStringLiteral("maintenance-evidence-start"));
    auto *to = new QCalendarWidget(dialog);
    to->setObjectName(QStringLiteral("maintenance-evidence-end"));
    for (QCalendarWidget *calendar : {from, to})
        calendar->setDateRange(first, last);
    if (start)
        from->setSelectedDate(QDate::fromString(*start, Qt::ISODate));
    if (end)
        to->setSelectedDate(QDate::fromString(*end, Qt::ISODate));
    to->setMinimumDate(from->selectedDate());
    QObject::connect(from, &QCalendarWidget::selectionChanged, to,
                     [from, to] { to->setMinimumDate(from->selectedDate()); });
    auto *calendars = new QHBoxLayout;
    calendars->addWidget(from);
    calendars->addWidget(to);
    column->addLayout(calendars);
    auto *cancel = maintenanceToolButton(QStringLiteral("Cancel"),
                                         QStringLiteral("maintenance-evidence-dates-cancel"), false,
                                         true, dialog);
    auto *apply = maintenanceToolButton(QStringLiteral("Apply"),
                                        QStringLiteral("maintenance-evidence-dates-apply"), true,
                                        true, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(apply, &QPushButton::clicked, dialog, [dialog, from, to] {
        dialog->close(QStringList {from->selectedDate().toString(Qt::ISODate),
                                   to->selectedDate().toString(Qt::ISODate)});
    });
    column->addWidget(row({cancel, apply}, dialog));
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-evidence-dates"), true);
    const QVariant answer = co_await std::move(shown);
    const QStringList days = answer.toStringList();
    if (days.size() != 2)
        co_return std::nullopt;
    co_return QPair<QString, QString> {days.first(), days.last()};
}

} // namespace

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
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    connect(m_state, &MaintenanceEvidenceState::changed, this, &MaintenanceEvidenceScreen::rebuild);
    rebuild();
    m_state->load();
}

MaintenanceEvidenceScreen::~MaintenanceEvidenceScreen() = default;

void MaintenanceEvidenceScreen::showMessage(const QString &text)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(SnackBar {.message = text, .duration = 4s});
}

QCoro::Task<bool> MaintenanceEvidenceScreen::confirmDiscard()
{
    if (m_state->refusesToLeave())
        co_return false;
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
    m_closing = true;
    Q_EMIT finished(std::nullopt);
}

void MaintenanceEvidenceScreen::dismissOver()
{
    if (m_note) {
        m_note->closeDialog();
        return;
    }
    MaintenanceToolPage::dismissOver();
}

void MaintenanceEvidenceScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        requestClose();
        return;
    }
    MaintenanceToolPage::keyPressEvent(event);
}

QCoro::Task<void> MaintenanceEvidenceScreen::openMedia(MaintenanceValue item)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    const std::optional<MaintenanceEvidenceFile> file = co_await m_state->fetchMedia(item);
    if (!self || !file)
        co_return;
    QPointer<MaintenanceEvidenceState> state(m_state);
    const std::function<void(bool)> report = [state](bool saving) {
        if (state)
            state->previewSavingChanged(saving);
    };
    QCoro::Task<void> viewing = showMaintenanceEvidenceViewer(this, *file, report);
    co_await std::move(viewing);
    if (self)
        m_state->endFetch();
}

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

QCoro::Task<void> MaintenanceEvidenceScreen::upload(QList<MaintenanceValue> questions)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<std::optional<QString>> asked = chooseQuestion(this, questions);
    const std::optional<QString> question = co_await std::move(asked);
    if (!question || !self || m_state->busy())
        co_return;
    m_state->beginUpload();
    UiEngine *engine = UiEngine::instance();
    ImagePicker *picker = engine ? engine->plugin<ImagePicker>() : nullptr;
    std::optional<PickedImage> picked;
    std::optional<QString> error;
    try {
        if (!picker)
            throw ImagePickError("No picture picker.");
        const ImagePickOptions options {QStringLiteral("Choose reference image"), 2400, 2400, 88};
        picked = co_await picker->pickImage(options);
    } catch (...) {
        error = maintenanceFallbackMessage();
    }
    if (!self)
        co_return;
    if (picked && picked->bytes.size() > kMostImageBytes) {
        m_state->endUpload(QStringLiteral("Choose an image smaller than 4 MB."));
        co_return;
    }
    m_state->endUpload(error);
    if (!picked)
        co_return;
    const MaintenanceValue data = MaintenanceValue::map(
        {{QStringLiteral("question_id"), *question},
         {QStringLiteral("image"), QString::fromLatin1(picked->bytes.toBase64())}});
    const QString action = QStringLiteral("upload_reference");
    co_await m_state->mutate(action, data);
}

QCoro::Task<void> MaintenanceEvidenceScreen::generate(QString kind)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    const std::optional<MaintenanceEvidenceFile> file = co_await m_state->generate(kind);
    if (!self || !file)
        co_return;
    QPointer<MaintenanceEvidenceState> state(m_state);
    const std::function<void(bool)> report = [state](bool saving) {
        if (state)
            state->previewSavingChanged(saving);
    };
    QCoro::Task<void> viewing = showMaintenanceEvidenceViewer(this, *file, report);
    co_await std::move(viewing);
}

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
    if (!reply || !self)
        co_return;
    for (const QString &id : QStringList(m_state->selectedRecipients()))
        m_state->tickRecipient(id, false);
    showMessage(QStringLiteral("Email accepted for delivery."));
}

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
    request.onSave = [state, resolving, edited = note.has_value(), commentId](QString text) {
        return [](QPointer<MaintenanceEvidenceState> state, bool resolving, bool edited,
                  MaintenanceValue commentId, QString text) -> QCoro::Task<std::optional<QString>> {
            if (!state)
                co_return QStringLiteral("The note could not be saved.");
            MaintenanceValue::Map members;
            if (edited)
                members.emplace_back(QStringLiteral("comment_id"), commentId);
            members.emplace_back(
                resolving ? QStringLiteral("clear_notes") : QStringLiteral("notes"), text);
            const QString action = resolving ? QStringLiteral("clear") : QStringLiteral("save");
            const MaintenanceValue written = MaintenanceValue::map(std::move(members));
            const std::optional<MaintenanceValue> reply = co_await state->mutate(action, written);
            if (reply)
                co_return std::nullopt;
            if (!state)
                co_return QStringLiteral("The note could not be saved.");
            co_return state->error().value_or(QStringLiteral("The note could not be saved."));
        }(state, resolving, edited, commentId, std::move(text));
    };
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
    m_state->clearQuestions();
    showMessage(QStringLiteral("Questions copied with safety requirements."));
}

QCoro::Task<void> MaintenanceEvidenceScreen::openOrder(QString id)
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    const bool yes = co_await confirmDiscard();
    if (!yes || !self || m_closing)
        co_return;
    m_closing = true;
    Q_EMIT finished(id);
}

QCoro::Task<void> MaintenanceEvidenceScreen::pickDates()
{
    QPointer<MaintenanceEvidenceScreen> self(this);
    QCoro::Task<std::optional<QPair<QString, QString>>> asked
        = chooseDates(this, m_state->startDay, m_state->endDay);
    const std::optional<QPair<QString, QString>> days = co_await std::move(asked);
    if (!days || !self)
        co_return;
    m_state->startDay = days->first;
    m_state->endDay = days->second;
    m_state->load();
}

void MaintenanceEvidenceScreen::rebuild()
{
    if (m_content) {
        // Out of the page at once (a search for a control finds the new
        // one); deleted later, as a click on it may still be running.
        m_content->hide();
        m_body->removeWidget(m_content);
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const MaintenanceEvidenceState &state = *m_state;
    auto *back = new QToolButton(m_content);
    back->setObjectName(QStringLiteral("maintenance-evidence-back"));
    back->setIcon(maintenanceIcon(QStringLiteral("arrow_back"), CV::ink(m_content)));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { requestClose(); });
    auto *refresh = new QToolButton(m_content);
    refresh->setObjectName(QStringLiteral("maintenance-evidence-refresh"));
    refresh->setIcon(maintenanceIcon(QStringLiteral("refresh"), CV::ink(m_content)));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    refresh->setEnabled(!state.busy());
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->load(); });
    column->addWidget(maintenanceToolBar(state.record().title, back, {refresh}, m_content));
    QList<QWidget *> chips;
    for (const auto &[name, label] : state.resources()) {
        QPushButton *chip
            = maintenanceToolButton(label, QStringLiteral("maintenance-evidence-chip-") + name,
                                    name == state.resource(), !state.busy(), m_content);
        connect(chip, &QPushButton::clicked, this,
                [this, name = name] { m_state->changeResource(name); });
        chips.append(chip);
    }
    QWidget *chipRow = row(chips, m_content);
    chipRow->setContentsMargins(16, 4, 16, 8);
    column->addWidget(chipRow);
    if (state.busy() || state.loading()) {
        auto *bar = new QProgressBar(m_content);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        column->addWidget(bar);
    }
    if (state.error()) {
        QLabel *text = maintenanceToolLabel(*state.error(), m_content);
        text->setObjectName(QStringLiteral("maintenance-evidence-error"));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, kRed);
        text->setPalette(palette);
        QPushButton *retry = maintenanceToolButton(QStringLiteral("Refresh and try again"),
                                                   QStringLiteral("maintenance-evidence-retry"),
                                                   false, !state.busy(), m_content);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->load(); });
        QWidget *banner = row({text, retry}, m_content);
        banner->setContentsMargins(16, 8, 16, 8);
        column->addWidget(banner);
    }
    if (!state.data()) {
        QLabel *hint = maintenanceToolLabel(
            state.loading() ? QStringLiteral("Loading…")
                            : QStringLiteral("Refresh to load these maintenance tools."),
            m_content, 13, 400, true);
        hint->setObjectName(QStringLiteral("maintenance-evidence-placeholder"));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint, 1);
        m_body->addWidget(m_content);
        return;
    }
    auto *area = new QScrollArea(m_content);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto *outer = new QWidget(area);
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 8, 16, 16);
    QWidget *list = nullptr;
    if (state.resource() == u"documents")
        list = documents(outer);
    else if (state.resource() == u"comments")
        list = comments(outer);
    else if (state.resource() == u"guide_tools")
        list = guideTools(outer);
    else
        list = evidence(outer);
    list->setMaximumWidth(1000);
    centre->addWidget(list);
    area->setWidget(outer);
    outer->setAutoFillBackground(false);
    column->addWidget(area, 1);
    m_body->addWidget(m_content);
}

QWidget *MaintenanceEvidenceScreen::evidence(QWidget *parent)
{
    const MaintenanceEvidenceState &state = *m_state;
    const MaintenanceValue &data = *state.data();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QString intro
        = QStringLiteral("Saved inspection photos. Remove an incorrect draft photo before "
                         "signing off.");
    if (state.guide())
        intro = QStringLiteral("Reference images help technicians identify each inspection step.");
    else if (data[u"completed"].isTrue())
        intro = QStringLiteral(
            "Saved inspection photos and signature. Completed evidence is protected.");
    column->addWidget(maintenanceToolLabel(intro, box, 13, 400, true));
    const QList<MaintenanceValue> questions = maintenanceObjects(data[u"questions"]);
    if (data[u"can_upload"].isTrue()) {
        QPushButton *add = maintenanceToolButton(QStringLiteral("Add reference image"),
                                                 QStringLiteral("maintenance-evidence-upload"),
                                                 true, !state.busy() && !questions.isEmpty(), box);
        connect(add, &QPushButton::clicked, this, [this, questions] { upload(questions); });
        column->addWidget(row({add}, box));
    }
    const QList<MaintenanceValue> items = maintenanceObjects(data[u"items"]);
    if (items.isEmpty())
        column->addWidget(
            maintenanceToolLabel(QStringLiteral("No saved images yet."), box, 13, 400, true));
    for (const MaintenanceValue &item : items) {
        QFrame *frame = card(box, QStringLiteral("maintenance-evidence-item-") + idOf(item));
        auto *inner = new QVBoxLayout(frame);
        const QString title = maintenanceText(item[u"title"]);
        inner->addWidget(maintenanceToolLabel(title.isEmpty() ? QStringLiteral("Image") : title,
                                              frame, 14, 600));
        const QString kind = maintenanceText(item[u"kind"]);
        inner->addWidget(maintenanceToolLabel(kind == u"signature" ? QStringLiteral("Signature")
                                                  : kind == u"reference"
                                                  ? QStringLiteral("Reference image")
                                                  : QStringLiteral("Inspection photo"),
                                              frame, 12, 400, true));
        QPushButton *view = maintenanceToolButton(
            QStringLiteral("View image"), QStringLiteral("maintenance-evidence-view-") + idOf(item),
            false, !state.busy(), frame);
        connect(view, &QPushButton::clicked, this, [this, item] { openMedia(item); });
        QList<QWidget *> buttons {view};
        if (item[u"can_delete"].isTrue()) {
            QPushButton *remove
                = maintenanceToolButton(QStringLiteral("Remove"),
                                        QStringLiteral("maintenance-evidence-remove-") + idOf(item),
                                        false, !state.busy(), frame);
            connect(remove, &QPushButton::clicked, this, [this, item] { removeMedia(item); });
            buttons.append(remove);
        }
        inner->addWidget(row(buttons, frame));
        column->addWidget(frame);
    }
    column->addStretch(1);
    return box;
}

QWidget *MaintenanceEvidenceScreen::documents(QWidget *parent)
{
    const MaintenanceEvidenceState &state = *m_state;
    const MaintenanceValue &data = *state.data();
    const bool canEmail = data[u"can_email"].isTrue();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(maintenanceToolLabel(
        QStringLiteral("Preview a maintenance PDF, save a copy or email it to your team."), box, 13,
        400, true));
    for (const MaintenanceValue &kind : maintenanceObjects(data[u"kinds"])) {
        const QString id = idOf(kind);
        QFrame *frame = card(box, QStringLiteral("maintenance-evidence-kind-") + id);
        auto *inner = new QVBoxLayout(frame);
        inner->addWidget(maintenanceToolLabel(maintenanceText(kind[u"label"]), frame, 14, 600));
        QPushButton *preview = maintenanceToolButton(
            QStringLiteral("Preview & save PDF"),
            QStringLiteral("maintenance-evidence-preview-") + id, false, !state.busy(), frame);
        connect(preview, &QPushButton::clicked, this, [this, id] { generate(id); });
        QList<QWidget *> buttons {preview};
        if (canEmail) {
            QPushButton *send = maintenanceToolButton(
                QStringLiteral("Email PDF"), QStringLiteral("maintenance-evidence-email-") + id,
                true, !state.busy() && !state.selectedRecipients().isEmpty(), frame);
            connect(send, &QPushButton::clicked, this, [this, id] { email(id); });
            buttons.append(send);
        }
        inner->addWidget(row(buttons, frame));
        column->addWidget(frame);
    }
    if (canEmail) {
        column->addWidget(maintenanceToolLabel(QStringLiteral("Email recipients"), box, 14, 600));
        column->addWidget(maintenanceToolLabel(
            QStringLiteral("Only people who currently have access to this record are offered."),
            box, 12, 400, true));
        const QList<MaintenanceValue> recipients = maintenanceObjects(data[u"recipients"]);
        if (recipients.isEmpty())
            column->addWidget(maintenanceToolLabel(
                QStringLiteral("No authorized recipients with an email address are available."),
                box, 12, 400, true));
        for (const MaintenanceValue &recipient : recipients) {
            const QString id = idOf(recipient);
            QCheckBox *tick
                = check(maintenanceText(recipient[u"label"]), maintenanceText(recipient[u"email"]),
                        QStringLiteral("maintenance-evidence-recipient-") + id,
                        state.selectedRecipients().contains(id), !state.busy(), box);
            connect(tick, &QCheckBox::toggled, this,
                    [this, id](bool ticked) { m_state->tickRecipient(id, ticked); });
            column->addWidget(tick);
        }
    }
    column->addStretch(1);
    return box;
}

QWidget *MaintenanceEvidenceScreen::comments(QWidget *parent)
{
    const MaintenanceEvidenceState &state = *m_state;
    const MaintenanceValue &data = *state.data();
    const bool canEdit = data[u"can_edit"].isTrue();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (canEdit) {
        QPushButton *add = maintenanceToolButton(QStringLiteral("Add handover note"),
                                                 QStringLiteral("maintenance-evidence-add-note"),
                                                 true, !state.busy(), box);
        connect(add, &QPushButton::clicked, this, [this] { editNote(std::nullopt); });
        column->addWidget(row({add}, box));
    }
    const QList<MaintenanceValue> notes = maintenanceObjects(data[u"items"]);
    if (notes.isEmpty())
        column->addWidget(
            maintenanceToolLabel(QStringLiteral("No handover notes yet."), box, 13, 400, true));
    for (const MaintenanceValue &note : notes) {
        const QString id = idOf(note);
        const bool cleared = note[u"cleared"].isTrue();
        QFrame *frame = card(box, QStringLiteral("maintenance-evidence-note-") + id);
        auto *inner = new QVBoxLayout(frame);
        inner->addWidget(new MaintenanceStatus(
            cleared ? QStringLiteral("Resolved") : QStringLiteral("Open"), frame));
        QLabel *text = maintenanceToolLabel(maintenanceText(note[u"notes"]), frame);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(text);
        inner->addWidget(maintenanceToolLabel(maintenanceText(note[u"created_by"])
                                                  + QStringLiteral(" · ")
                                                  + maintenanceDateTime(note[u"created_at"]),
                                              frame, 12, 400, true));
        const QString resolution = maintenanceText(note[u"clear_notes"]);
        if (cleared && !resolution.isEmpty()) {
            auto *rule = new QFrame(frame);
            rule->setFrameShape(QFrame::HLine);
            inner->addWidget(rule);
            inner->addWidget(
                maintenanceToolLabel(QStringLiteral("Resolution: ") + resolution, frame));
            inner->addWidget(maintenanceToolLabel(maintenanceText(note[u"cleared_by"])
                                                      + QStringLiteral(" · ")
                                                      + maintenanceDateTime(note[u"cleared_at"]),
                                                  frame, 12, 400, true));
        }
        if (canEdit) {
            const bool enabled = !state.busy();
            QPushButton *edit = maintenanceToolButton(
                QStringLiteral("Edit"), QStringLiteral("maintenance-evidence-edit-") + id, false,
                enabled, frame);
            connect(edit, &QPushButton::clicked, this, [this, note] { editNote(note); });
            QPushButton *flip = maintenanceToolButton(
                cleared ? QStringLiteral("Reopen") : QStringLiteral("Resolve"),
                (cleared ? QStringLiteral("maintenance-evidence-reopen-")
                         : QStringLiteral("maintenance-evidence-resolve-"))
                    + id,
                false, enabled, frame);
            connect(flip, &QPushButton::clicked, this, [this, note, cleared] {
                if (!cleared) {
                    editNote(note, true);
                    return;
                }
                m_state->mutate(
                    QStringLiteral("reopen"),
                    MaintenanceValue::map({{QStringLiteral("comment_id"), note[u"id"]}}));
            });
            QPushButton *remove = maintenanceToolButton(
                QStringLiteral("Delete"), QStringLiteral("maintenance-evidence-delete-") + id,
                false, enabled, frame);
            connect(remove, &QPushButton::clicked, this, [this, note] { deleteNote(note); });
            inner->addWidget(row({edit, flip, remove}, frame));
        }
        column->addWidget(frame);
    }
    column->addStretch(1);
    return box;
}

QWidget *MaintenanceEvidenceScreen::guideTools(QWidget *parent)
{
    MaintenanceEvidenceState &state = *m_state;
    const MaintenanceValue &data = *state.data();
    const bool enabled = !state.busy();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (data[u"can_copy"].isTrue()) {
        column->addWidget(
            maintenanceToolLabel(QStringLiteral("Copy questions into this guide"), box, 14, 600));
        column->addWidget(maintenanceToolLabel(
            QStringLiteral("Copied questions keep their wording, reference image and safety "
                           "requirements. Existing questions stay in order."),
            box, 12, 400, true));
        column->addWidget(maintenanceToolLabel(QStringLiteral("Source guide"), box, 11, 500, true));
        auto *source = new QComboBox(box);
        source->setObjectName(QStringLiteral("maintenance-evidence-source"));
        source->addItem(QString(), QVariant());
        for (const MaintenanceValue &guide : maintenanceObjects(data[u"sources"])) {
            source->addItem(maintenanceText(guide[u"label"]), idOf(guide));
            if (state.sourceId == idOf(guide))
                source->setCurrentIndex(source->count() - 1);
        }
        source->setEnabled(enabled);
        connect(source, &QComboBox::activated, this, [this, source](int index) {
            const QString id = source->itemData(index).toString();
            m_state->sourceId = id.isEmpty() ? std::nullopt : std::optional(id);
            m_state->clearQuestions();
            m_state->load();
        });
        column->addWidget(source);
        for (const MaintenanceValue &question : maintenanceObjects(data[u"source_questions"])) {
            const QString id = idOf(question);
            QStringList tags;
            if (question[u"required_yes"].isTrue())
                tags.append(QStringLiteral("Must pass"));
            if (question[u"photo_required_on_yes"].isTrue())
                tags.append(QStringLiteral("Photo required on Yes"));
            QCheckBox *tick = check(maintenanceText(question[u"label"]), tags.join(u" · "),
                                    QStringLiteral("maintenance-evidence-question-") + id,
                                    state.selectedQuestions().contains(id), enabled, box);
            connect(tick, &QCheckBox::toggled, this,
                    [this, id](bool ticked) { m_state->tickQuestion(id, ticked); });
            column->addWidget(tick);
        }
        QPushButton *copy = maintenanceToolButton(
            QStringLiteral("Copy selected questions"), QStringLiteral("maintenance-evidence-copy"),
            true, enabled && state.sourceId && !state.selectedQuestions().isEmpty(), box);
        connect(copy, &QPushButton::clicked, this, [this] { copyQuestions(); });
        column->addWidget(row({copy}, box));
        auto *rule = new QFrame(box);
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
    }
    column->addWidget(maintenanceToolLabel(QStringLiteral("Work order history"), box, 14, 600));
    auto *search = new QLineEdit(state.search, box);
    search->setObjectName(QStringLiteral("maintenance-evidence-search"));
    search->setPlaceholderText(QStringLiteral("Search asset or work details"));
    search->setEnabled(enabled);
    auto *go = new QToolButton(box);
    go->setObjectName(QStringLiteral("maintenance-evidence-search-go"));
    go->setIcon(maintenanceIcon(QStringLiteral("search"), CV::ink(box)));
    go->setToolTip(QStringLiteral("Search history"));
    go->setEnabled(enabled);
    const auto searchHistory = [this, search] {
        m_state->search = search->text().trimmed();
        m_state->load();
    };
    connect(go, &QToolButton::clicked, this, searchHistory);
    connect(search, &QLineEdit::returnPressed, this, searchHistory);
    search->setMinimumWidth(260);
    column->addWidget(row({search, go}, box));
    auto *status = new QComboBox(box);
    status->setObjectName(QStringLiteral("maintenance-evidence-status"));
    status->addItem(QStringLiteral("All statuses"), QString());
    for (const auto &[value, label] : maintenanceSectionFilters(MaintenanceSection::orders)) {
        status->addItem(label, value);
        if (value == state.status)
            status->setCurrentIndex(status->count() - 1);
    }
    status->setEnabled(enabled);
    connect(status, &QComboBox::activated, this, [this, status](int index) {
        m_state->status = status->itemData(index).toString();
        m_state->load();
    });
    auto *asset = new QComboBox(box);
    asset->setObjectName(QStringLiteral("maintenance-evidence-asset"));
    asset->addItem(QStringLiteral("All assets"), QVariant());
    for (const MaintenanceChoice &choice : state.screen().bootstrap.assets) {
        asset->addItem(choice.label, choice.id);
        if (state.assetId == choice.id)
            asset->setCurrentIndex(asset->count() - 1);
    }
    asset->setEnabled(enabled);
    connect(asset, &QComboBox::activated, this, [this, asset](int index) {
        const QVariant id = asset->itemData(index);
        m_state->assetId = id.isValid() ? std::optional(id.toString()) : std::nullopt;
        m_state->load();
    });
    const QString range = state.startDay ? maintenanceDate(*state.startDay) + QStringLiteral(" – ")
            + maintenanceDate(state.endDay.value_or(QString()))
                                         : QStringLiteral("Any date");
    QPushButton *dates = maintenanceToolButton(range, QStringLiteral("maintenance-evidence-dates"),
                                               false, enabled, box);
    connect(dates, &QPushButton::clicked, this, [this] { pickDates(); });
    QList<QWidget *> filters {status, asset, dates};
    if (state.startDay) {
        QPushButton *clear = maintenanceToolButton(
            QStringLiteral("Clear dates"), QStringLiteral("maintenance-evidence-clear-dates"),
            false, enabled, box);
        connect(clear, &QPushButton::clicked, this, [this] {
            m_state->startDay.reset();
            m_state->endDay.reset();
            m_state->load();
        });
        filters.append(clear);
    }
    column->addWidget(row(filters, box));
    const QList<MaintenanceValue> items = maintenanceObjects(data[u"items"]);
    if (items.isEmpty())
        column->addWidget(maintenanceToolLabel(
            QStringLiteral("No work orders match these filters."), box, 13, 400, true));
    for (const MaintenanceValue &item : items) {
        const QString id = idOf(item);
        QPushButton *order = maintenanceToolButton(
            maintenanceHistoryDisplayId(item[u"id"]) + QStringLiteral(" · ")
                + maintenanceText(item[u"title"]) + u'\n' + maintenanceText(item[u"subtitle"])
                + u'\n' + maintenanceText(item[u"status"]) + QStringLiteral(" · ")
                + maintenanceDateTime(item[u"data"][u"created_at"]),
            QStringLiteral("maintenance-evidence-order-") + id, false, true, box);
        order->setStyleSheet(order->styleSheet()
                             + QStringLiteral("QPushButton{text-align:left;padding:8px 14px}"));
        order->setMinimumHeight(order->fontMetrics().lineSpacing() * 3 + 24);
        connect(order, &QPushButton::clicked, this, [this, id] { openOrder(id); });
        column->addWidget(order);
    }
    const MaintenanceValue &next = data[u"next_cursor"];
    if (!next.isNull()) {
        QPushButton *more = maintenanceToolButton(QStringLiteral("Load more work orders"),
                                                  QStringLiteral("maintenance-evidence-more"),
                                                  false, !state.loading() && enabled, box);
        const QString cursor = maintenanceText(next);
        connect(more, &QPushButton::clicked, this, [this, cursor] { m_state->load(cursor); });
        column->addWidget(more);
    }
    column->addStretch(1);
    return box;
}

QCoro::Task<std::optional<QString>> showMaintenanceEvidenceScreen(QWidget *context,
                                                                  MaintenanceScreenContext screen,
                                                                  MaintenanceToolRequest request)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator || !request.record)
        co_return std::nullopt;
    auto *page
        = new MaintenanceEvidenceScreen(screen, *request.record, request.resource, navigator);
    QCoro::Task<std::optional<QString>> shown
        = showMaintenanceToolPage(page, QStringLiteral("maintenance-evidence"), std::move(screen));
    const std::optional<QString> order = co_await std::move(shown);
    co_return order;
}
