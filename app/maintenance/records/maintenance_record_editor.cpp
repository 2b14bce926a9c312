/*
 * Runs a form page through its whole life: it builds fields from a MaintenanceRecordForm, checks
 * and sends them, and hands the outcome to whoever awaits showMaintenanceRecordEditor(). submit()
 * validates, takes a snapshot, awaits the repository, then either closes with the result or shows
 * an error at the top. The flags m_saving, m_pickingPhoto and m_closing keep these coroutines from
 * overlapping, and refreshChrome() turns the state into what the widgets show. Every coroutine can
 * outlive the editor, so after a co_await each one checks a QPointer before it touches a member.
 */
#include "app/maintenance/records/maintenance_record_editor.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/records/maintenance_action_form.h"
#include "app/maintenance/records/maintenance_completion_checklist.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/maintenance/records/maintenance_section_form.h"
#include "app/maintenance/records/maintenance_submit_data.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/signature/signature_controller.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_sheet.h"
#include "platform/image_picker/image_picker.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>

namespace {

// Limits only the column inside the scroll area; the bars run the full width of the page.
constexpr int kMostWidth = 720;
// This is 4 * 1024 * 1024, compared with the raw image bytes. The base64 text that goes into the
// form is a third longer: a photo at the limit becomes 5592408 characters.
constexpr qsizetype kMostPhotoBytes = 4194304;

const QString kPhotoFailure
    = QStringLiteral("The photo could not be attached. Check photo access and try again.");
// Used twice in submit(): as the message when there is no repository, and for exceptions that are
// not a MaintenanceException.
const QString kSaveFailure
    = QStringLiteral("Changes could not be saved. Review the details and try again.");

// Each title has to begin with "New ", because maintenanceEditorTitle() makes the edit title by
// replacing that word: "New part" becomes "Edit part".
QString newTitle(MaintenanceSection section)
{
    switch (section) {
    case MaintenanceSection::orders:
        return QStringLiteral("New work order");
    case MaintenanceSection::guides:
        return QStringLiteral("New guide");
    case MaintenanceSection::parts:
        return QStringLiteral("New part");
    case MaintenanceSection::service:
        return QStringLiteral("New notification");
    case MaintenanceSection::rules:
        return QStringLiteral("New rule");
    }
    // Reached only for a value outside the listed sections. Without a default case, compilers can
    // warn when a new section is not handled above.
    return {};
}

// The action is looked at before editing(), so a draft or completion keeps its own label whatever
// the form says about editing.
QString primaryLabel(const MaintenanceRecordForm &form)
{
    if (form.action() == u"save_draft")
        return QStringLiteral("Save progress");
    if (form.action() == u"complete")
        return QStringLiteral("Complete");
    return form.editing() ? QStringLiteral("Save") : QStringLiteral("Confirm");
}

// The colours are written into the sheet as plain names at the time of the call, so a different
// theme needs a new sheet.
QString buttonSheet(const QWidget *context, bool filled)
{
    if (filled)
        return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;"
                              "padding:0 16px;min-height:36px;font-weight:600}"
                              "QPushButton:disabled{background:%3;color:%4}")
            .arg(CV::brand().name(), CV::onColour(CV::brand()).name(), CV::border(context).name(),
                 CV::muted(context).name());
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                          "border-radius:10px;padding:0 14px;min-height:36px}"
                          "QPushButton:disabled{color:%3}")
        .arg(CV::ink(context).name(), CV::border(context).name(), CV::muted(context).name());
}

// "Discard unsaved changes?": true for "Discard changes".
QCoro::Task<bool> askDiscard(QPointer<QWidget> context)
{
    // Without a navigator the question cannot be shown, and the answer is then the one that keeps
    // the changes.
    if (!context || !Navigator::of(context))
        co_return false;
    const CVBuilder build = [](QWidget *parent) -> QWidget * {
        auto *content = new QWidget(parent);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        CVTextStyle title = CV::heading(parent);
        title.size = 20;
        column->addWidget(title.label(QStringLiteral("Discard unsaved changes?"), content));
        column->addWidget(
            CV::body(parent).label(QStringLiteral("Your changes have not been saved."), content));
        auto *buttons = new QHBoxLayout;
        auto *keep = new CVButton(QStringLiteral("Keep editing"),
                                  [content] { Navigator::of(content)->pop(false); });
        keep->setObjectName(QStringLiteral("maintenance-keep-editing"));
        keep->setColour(CV::field(parent));
        auto *discard = new CVButton(QStringLiteral("Discard changes"),
                                     [content] { Navigator::of(content)->pop(true); });
        discard->setObjectName(QStringLiteral("maintenance-discard-changes"));
        buttons->addWidget(keep);
        buttons->addWidget(discard);
        column->addLayout(buttons);
        return content;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant answer = co_await std::move(dialog);
    // A dialog that ends without a value gives an empty QVariant, which converts to false and so
    // counts as "Keep editing".
    co_return answer.toBool();
}

// The tab's back step while the editor is open: it answers an open
// question as "Keep editing", else closes the editor as Cancel does.
QCoro::Task<bool> editorBackStep(QPointer<MaintenanceRecordEditor> editor, QPointer<Route> route)
{
    // False tells the caller that there was no open editor to step back from; every other path
    // returns true.
    if (!editor || !route || !route->navigator())
        co_return false;
    // Another route, such as the discard question, lies on top of the editor. The pop request goes
    // to the navigator, so that route answers and the editor stays.
    if (!route->isCurrent()) {
        route->navigator()->requestPop();
        co_return true;
    }
    // The step counts as used even if the user chooses to keep editing or a running write blocks
    // the close. The editor may be gone after this line, so nothing of it is read again.
    co_await editor->closeEditor();
    co_return true;
}

} // namespace

bool maintenanceEditorCompact(int width, double textScale)
{
    // The scale test comes down to a text scale above 1.5. A width of 600 at scale 1.5 is still
    // not compact, since 14 * 1.5 is exactly 21; a width of 599 is compact at any scale.
    return width < 600 || 14 * textScale > 21;
}

int maintenanceEditorBarHeight(bool compact, double textScale)
{
    if (!compact)
        return 56;
    // At scale 1 this is 2.4 * 18 + 12 = 55.2, rounded up to 56, the same as the wide bar. At
    // scale 2 it is 86.4 + 12 = 98.4, so 99.
    return std::max(56, int(std::ceil(2.4 * 18 * textScale + 12)));
}

// Goes from the special cases to the general one: titles made from the section, the title that
// depends on the record's state, the fixed table, and last the action's common label.
QString maintenanceEditorTitle(MaintenanceSection section, const QString &action,
                               const std::optional<MaintenanceRecord> &record)
{
    if (action == u"create")
        return newTitle(section);
    if (action == u"save")
        return newTitle(section).replace(QStringLiteral("New "), QStringLiteral("Edit "));
    // The title names what the action will do, so a rule that is active now gives "Pause". No
    // record, or one whose "active" is not true, gives "Enable".
    if (action == u"set_active")
        return record && record->data[u"active"].isTrue()
            ? QStringLiteral("Pause maintenance rule")
            : QStringLiteral("Enable maintenance rule");
    static const QList<QPair<QString, QString>> titles {
        {QStringLiteral("create_work_order"), QStringLiteral("Create work order")},
        {QStringLiteral("copy"), QStringLiteral("Copy guide")},
        {QStringLiteral("archive"), QStringLiteral("Archive guide")},
        {QStringLiteral("create_po"), QStringLiteral("New purchase order")},
        {QStringLiteral("order_po"), QStringLiteral("Place purchase order")},
        {QStringLiteral("receive_po"), QStringLiteral("Receive purchase order")},
        {QStringLiteral("save_draft"), QStringLiteral("Inspection checklist")},
        {QStringLiteral("add_note"), QStringLiteral("Add handover note")},
    };
    for (const auto &[name, title] : titles) {
        if (name == action)
            return title;
    }
    return maintenanceActionLabel(action);
}

MaintenanceRecordEditor::MaintenanceRecordEditor(MaintenanceScreenContext screen,
                                                 MaintenanceEditorRequest request, QWidget *parent)
    : QWidget(parent)
    , m_screen(std::move(screen))
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("maintenance-record-editor"));
    // Lets the page itself hold the keyboard focus, so that Escape reaches keyPressEvent() before
    // any field has been clicked.
    setFocusPolicy(Qt::StrongFocus);
    applyMaintenanceTheme(this);
    m_form = new MaintenanceRecordForm({m_screen.bootstrap, m_request.section, m_request.action,
                                        m_request.record, m_request.initialValues},
                                       this);
    m_signature = new SignatureController(this);
    // A change to the signature is passed on as a change of the form, so it takes part in the
    // form's own change handling.
    connect(m_signature, &SignatureController::changed, m_form, &MaintenanceRecordForm::changed);
    // refreshChrome() uses widgets that are created further down, so nothing in this constructor
    // may make the form emit before they exist. buildFields() is called at the end for that reason
    // too.
    connect(m_form, &MaintenanceRecordForm::dirtyChanged, this, [this] { refreshChrome(); });
    connect(m_form, &MaintenanceRecordForm::rebuildRequested, this, [this] { scheduleRebuild(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("maintenance-editor-bar"));
    m_topBar->setAutoFillBackground(true);
    QPalette card = m_topBar->palette();
    card.setColor(QPalette::Window, CV::cardColour(this));
    m_topBar->setPalette(card);
    m_topBar->setMinimumHeight(56);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_closeButton = new QPushButton(m_topBar);
    m_closeButton->setObjectName(QStringLiteral("maintenance-editor-close"));
    m_closeButton->setToolTip(QStringLiteral("Cancel"));
    m_closeButton->setAccessibleName(QStringLiteral("Cancel"));
    m_closeButton->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(this), 22));
    m_closeButton->setFlat(true);
    m_closeButton->setFixedSize(40, 40);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeEditor(); });
    bar->addWidget(m_closeButton);
    m_title = maintenanceRuleText(
        maintenanceEditorTitle(m_request.section, m_request.action, m_request.record), m_topBar, 18,
        600, CV::ink(this));
    m_title->setObjectName(QStringLiteral("maintenance-editor-title"));
    bar->addWidget(m_title, 1);
    m_topActions = new QWidget(m_topBar);
    auto *actions = new QHBoxLayout(m_topActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    bar->addWidget(m_topActions);
    layout->addWidget(m_topBar);

    // This button and the primary one belong to no layout yet; setCompact() puts them into the top
    // or the bottom bar.
    m_progress = new QPushButton(QStringLiteral("Save progress"), this);
    m_progress->setObjectName(QStringLiteral("maintenance-save-progress"));
    m_progress->setStyleSheet(buttonSheet(this, false));
    connect(m_progress, &QPushButton::clicked, this, [this] { submit(true); });
    m_primary = new QPushButton(primaryLabel(*m_form), this);
    m_primary->setObjectName(QStringLiteral("maintenance-submit"));
    m_primary->setStyleSheet(buttonSheet(this, true));
    m_primary->setMinimumWidth(96);
    connect(m_primary, &QPushButton::clicked, this, [this] { submit(); });
    // As a child of the primary button the spinner moves with it from bar to bar. It is in no
    // layout, so refreshChrome() and resizeEvent() centre it by hand.
    m_spinner = new CVProgressIndicator(18, 2, CV::onColour(CV::brand()), m_primary);
    m_spinner->hide();

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(20, 20, 20, 28);
    auto *body = new QWidget(outer);
    body->setMaximumWidth(kMostWidth);
    m_bodyColumn = new QVBoxLayout(body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(18);
    centre->addStretch();
    // The large factor against two stretches of 0 gives the body all the width up to its maximum,
    // and the sides share the rest. With 1000 for the outer widget, 960 remain inside the margins:
    // 720 for the body and 120 on each side.
    centre->addWidget(body, 100);
    centre->addStretch();
    if (const std::optional<MaintenanceRecord> &record = m_request.record) {
        auto *header = new QWidget(body);
        auto *headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->setSpacing(6);
        headerColumn->addWidget(maintenanceRuleText(record->title, header, 20, 600, CV::ink(this)));
        QString line = u'#' + record->id;
        if (!record->subtitle.isEmpty())
            line += QStringLiteral(" · ") + record->subtitle;
        headerColumn->addWidget(maintenanceRuleText(line, header, 13, 400, CV::muted(this)));
        m_bodyColumn->addWidget(header);
    }
    m_errorPanel = new QFrame(body);
    m_errorPanel->setObjectName(QStringLiteral("maintenance-form-error"));
    QColor tint = kMaintenanceRed;
    tint.setAlphaF(0.10);
    // The tint has an alpha of 0.10, so its name is written as HexArgb; the default form of name()
    // would drop the alpha and give solid red.
    m_errorPanel->setStyleSheet(
        QStringLiteral("QFrame#maintenance-form-error{background:%1;border-radius:9px}")
            .arg(tint.name(QColor::HexArgb)));
    auto *panel = new QVBoxLayout(m_errorPanel);
    panel->setContentsMargins(14, 12, 14, 12);
    m_errorText = maintenanceRuleText(QString(), m_errorPanel, 13, 500, kMaintenanceRed);
    m_errorText->setObjectName(QStringLiteral("maintenance-form-error-text"));
    panel->addWidget(m_errorText);
    m_reload = new QPushButton(QStringLiteral("Close and reload latest record"), m_errorPanel);
    m_reload->setObjectName(QStringLiteral("maintenance-form-reload"));
    m_reload->setStyleSheet(buttonSheet(this, false));
    // Takes the same way out as Cancel: a changed form still asks first, and the editor ends
    // without a result.
    connect(m_reload, &QPushButton::clicked, this, [this] { closeEditor(); });
    panel->addWidget(m_reload, 0, Qt::AlignLeft);
    m_errorPanel->hide();
    m_bodyColumn->addWidget(m_errorPanel);
    m_unsaved
        = maintenanceRuleText(QStringLiteral("Unsaved changes"), body, 12, 400, CV::muted(this));
    m_unsaved->setObjectName(QStringLiteral("maintenance-unsaved"));
    m_unsaved->hide();
    m_bodyColumn->addWidget(m_unsaved);
    m_bodyColumn->addStretch();
    // setWidget() switches the widget's autoFillBackground on, so the call that switches it off
    // has to come after this one.
    m_scroll->setWidget(outer);
    // The page's surface shows through the list.
    outer->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    m_bottomBar = new QWidget(this);
    m_bottomBar->setAutoFillBackground(true);
    m_bottomBar->setPalette(card);
    auto *bottom = new QVBoxLayout(m_bottomBar);
    bottom->setContentsMargins(16, 10, 16, 12);
    bottom->setSpacing(8);
    layout->addWidget(m_bottomBar);

    buildFields();
    // Called directly because updateCompact() acts only on a change and m_compact already starts
    // as false; the buttons would otherwise stay outside both bars.
    setCompact(false);
    refreshChrome();
}

MaintenanceRecordEditor::~MaintenanceRecordEditor() = default;

// Replaces the whole set of field widgets. A pointer to a field is therefore good only until the
// next rebuild, which is why reveal() holds its target in a QPointer.
void MaintenanceRecordEditor::buildFields()
{
    // Cleared first, so that a rebuild still waiting in the event loop finds nothing to do, while
    // a request made during this build queues a new one.
    m_rebuildQueued = false;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The old fields live until control returns to the event loop, since one of their signals may
    // still be running.
    if (m_fields)
        m_fields->deleteLater();
    m_fields = new QWidget(m_bodyColumn->parentWidget());
    m_fields->setObjectName(QStringLiteral("maintenance-editor-fields"));
    auto *column = new QVBoxLayout(m_fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_form->begin(m_fields, column);
    // The checklist is tested before editing(), so a form that has one never gets the section or
    // action form.
    if (m_form->checklist()) {
        QPointer<MaintenanceRecordEditor> self(this);
        MaintenanceChecklistHooks hooks;
        hooks.signature = m_signature;
        // The checklist is given the flag as it stands during the build, so pickPhoto() schedules
        // a rebuild both when it sets the flag and when it clears it.
        hooks.pickingPhoto = m_pickingPhoto;
        hooks.pickPhoto = [self](QString id) {
            if (self)
                self->pickPhoto(std::move(id));
        };
        buildMaintenanceCompletionChecklist(*m_form, hooks);
    } else if (m_form->editing()) {
        buildMaintenanceSectionForm(*m_form);
    } else {
        buildMaintenanceActionForm(*m_form);
    }
    m_form->end();
    // The new container starts enabled, so a rebuild during a write has to lock it again.
    m_fields->setEnabled(!m_saving);
    // After the error panel, before "Unsaved changes".
    m_bodyColumn->insertWidget(m_bodyColumn->indexOf(m_unsaved), m_fields);
    // The scroll range follows the new fields only once they are laid out; setting the old
    // position right away could clamp it to a range that is out of date.
    QTimer::singleShot(0, this,
                       [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
}

void MaintenanceRecordEditor::scheduleRebuild()
{
    // Several requests in one turn of the event loop end in a single rebuild.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // Not inside the handler of a control the rebuild removes.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            buildFields();
    });
}

// Brings all state-dependent widgets in line with the flags, the error and the form. It changes no
// state itself, so it can be called after any change, and code that alters a flag has to call it.
void MaintenanceRecordEditor::refreshChrome()
{
    m_closeButton->setEnabled(!m_saving);
    // noServiceNoteRoom() blocks only this button; "Save progress" stays usable in that case.
    m_primary->setEnabled(!m_saving && !m_pickingPhoto && !m_form->noServiceNoteRoom());
    // The label is emptied while saving because the spinner is drawn in the middle of the same
    // button.
    m_primary->setText(m_saving ? QString() : primaryLabel(*m_form));
    m_spinner->setVisible(m_saving);
    m_spinner->move((m_primary->width() - 18) / 2, (m_primary->height() - 18) / 2);
    m_progress->setVisible(m_form->canSaveProgress());
    m_progress->setEnabled(!m_saving && !m_pickingPhoto);
    m_errorPanel->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_reload->setVisible(m_conflict);
    m_unsaved->setVisible(m_form->dirty());
    if (m_fields)
        m_fields->setEnabled(!m_saving);
}

void MaintenanceRecordEditor::setCompact(bool compact)
{
    m_compact = compact;
    m_topBar->setMinimumHeight(maintenanceEditorBarHeight(compact, CV::layoutScale(font())));
    // Room for four lines when compact and two otherwise, plus 4 pixels.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * (compact ? 4 : 2) + 4);
    auto *top = static_cast<QHBoxLayout *>(m_topActions->layout());
    auto *bottom = static_cast<QVBoxLayout *>(m_bottomBar->layout());
    // Adding a widget to a layout takes it out of the one it was in and gives it the new parent,
    // so no removal is needed. The order differs on purpose of place: the primary button is on top
    // in the bottom bar and rightmost in the top bar.
    if (compact) {
        bottom->addWidget(m_primary);
        bottom->addWidget(m_progress);
    } else {
        top->addWidget(m_progress);
        top->addWidget(m_primary);
    }
    m_bottomBar->setVisible(compact);
    m_topActions->setVisible(!compact);
}

void MaintenanceRecordEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateCompact();
    // Comes after updateCompact(), which may have moved the button to the other bar.
    m_spinner->move((m_primary->width() - 18) / 2, (m_primary->height() - 18) / 2);
}

void MaintenanceRecordEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The text scale is taken from the font, so a font change can switch the layout without any
    // resize.
    if (event->type() == QEvent::FontChange)
        updateCompact();
}

void MaintenanceRecordEditor::updateCompact()
{
    const bool compact = maintenanceEditorCompact(width(), CV::layoutScale(font()));
    // Acts only when the mode flips, so that dragging the window edge does not move the buttons
    // between layouts on each event.
    if (compact != m_compact)
        setCompact(compact);
}

void MaintenanceRecordEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}

void MaintenanceRecordEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted here so that the key does not travel on to a parent widget as well.
        event->accept();
        closeEditor();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MaintenanceRecordEditor::canPrepareUpdate() const
{
    // Answers at once and never opens a question, unlike confirmDiscard(), which may wait for the
    // user.
    return !m_form->dirty() && !m_saving && !m_pickingPhoto;
}

QCoro::Task<bool> MaintenanceRecordEditor::confirmDiscard()
{
    // While a write or a pick runs the answer is no, without a question, since discarding could
    // not call that work back.
    if (m_saving || m_pickingPhoto)
        co_return false;
    if (!m_form->dirty())
        co_return true;
    QPointer<MaintenanceRecordEditor> self(this);
    const bool yes = co_await askDiscard(self.data());
    // An editor that was destroyed while the question was open gives false, whatever the answer
    // was.
    co_return self &&yes;
}

QCoro::Task<void>
MaintenanceRecordEditor::closeEditor(std::optional<MaintenanceMutationResult> result)
{
    if (m_saving || m_pickingPhoto || m_closing)
        co_return;
    QPointer<MaintenanceRecordEditor> self(this);
    // Only a close without a result asks; a result means that the write has already gone through.
    if (!result) {
        const bool yes = co_await confirmDiscard();
        if (!self || !yes)
            co_return;
    }
    // Set only after the question, so "Keep editing" leaves the editor closable. From here on
    // further close calls return at once.
    m_closing = true;
    // Lets the event loop turn once, so that finished() is not emitted from inside the button or
    // key handler that started the close.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    Q_EMIT finished(result ? QVariant::fromValue(*result) : QVariant());
}

void MaintenanceRecordEditor::showError(const QString &message)
{
    // The message stays until submit() next gets past its checks. m_conflict has to be set before
    // this call, because refreshChrome() decides from it whether the reload button shows.
    m_error = message;
    refreshChrome();
    reveal(nullptr, 0);
}

// Scrolls `field` to `fromTop` of the view (the top of the list without a
// field) over 220 ms.
void MaintenanceRecordEditor::reveal(QWidget *field, double fromTop)
{
    QPointer<MaintenanceRecordEditor> self(this);
    QPointer<QWidget> target(field);
    // Waits a turn so that a panel or field that has just been shown has its place. `wanted` tells
    // "no field given", which scrolls to the top, from "field deleted meanwhile", which does
    // nothing.
    QTimer::singleShot(0, this, [self, target, fromTop, wanted = field != nullptr] {
        if (!self || (wanted && !target))
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        int value = 0;
        if (target) {
            const QPoint at = target->mapTo(self->m_scroll->widget(), QPoint(0, 0));
            // With a field at 900, a view 600 high and 0.15 from the top, the bar goes to 900 - 90
            // = 810. A field at 50 would give -40, which the clamp below turns into the bar's
            // minimum.
            value = at.y() - int(self->m_scroll->viewport()->height() * fromTop);
        }
        auto *animation = new QPropertyAnimation(bar, "value", self);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(std::clamp(value, bar->minimum(), bar->maximum()));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QCoro::Task<void> MaintenanceRecordEditor::submit(bool saveDraft)
{
    if (m_saving || m_pickingPhoto)
        co_return;
    // Set before validate() and save(), so both run with the right mode. The "save_draft" action
    // counts as a draft here even when its primary button passed false.
    m_form->setSavingDraft(saveDraft || m_form->action() == u"save_draft");
    if (QWidget *failed = m_form->validate()) {
        reveal(failed, 0.15);
        co_return;
    }
    m_form->save();
    // The snapshot learns only whether a signature exists; the image itself is added further down,
    // after a refusal has been ruled out.
    const MaintenanceSubmitData submitted
        = maintenanceSubmitData(m_form->snapshot(m_signature->isNotEmpty()), saveDraft);
    if (submitted.refused()) {
        showError(submitted.refusal);
        co_return;
    }
    // Set before the first co_await, so a second click finds it and returns.
    m_saving = true;
    m_error.reset();
    m_conflict = false;
    refreshChrome();
    QPointer<MaintenanceRecordEditor> self(this);
    MaintenanceValue data = submitted.data;
    // A draft is sent without the signature, even if one has been drawn.
    if (m_form->completion() && !saveDraft)
        data = maintenanceWithSignature(data, m_signature->toPngBytes().value_or(QByteArray()));
    const std::optional<MaintenanceRecord> &record = m_request.record;
    // Both values are those of the record the editor was opened with. Without a record neither is
    // sent.
    std::optional<QString> id = record ? std::optional(record->id) : std::nullopt;
    std::optional<QString> revision = record ? std::optional(record->revision) : std::nullopt;
    std::optional<MaintenanceMutationResult> result;
    std::exception_ptr failure;
    try {
        if (!m_screen.repository)
            throw MaintenanceException(kSaveFailure);
        result = co_await m_screen.repository->mutate(m_request.section, submitted.action,
                                                      m_screen.bootstrap.selectedClientId, data, id,
                                                      revision);
    } catch (...) {
        // The exception is kept and examined after the try block, so a missing repository and a
        // failed write share one path.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Has to be cleared before closeEditor(), which does nothing while a write is marked as
    // running.
    m_saving = false;
    if (result) {
        m_form->setClean();
        refreshChrome();
        co_await closeEditor(result);
        co_return;
    }
    const std::optional<MaintenanceException> known = asMaintenanceException(failure);
    if (known && known->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    // The session callback may have taken the page down, so the editor is checked again before its
    // members are used.
    if (!self)
        co_return;
    m_conflict = known && known->conflict();
    showError(known ? known->message() : kSaveFailure);
}

QCoro::Task<void> MaintenanceRecordEditor::pickPhoto(QString questionId)
{
    // The photo limit applies to each question separately, and a call beyond it ends silently.
    if (m_pickingPhoto || m_saving
        || m_form->photosOf(questionId).size() >= kMaintenanceChecklistPhotos)
        co_return;
    UiEngine *engine = UiEngine::instance();
    ImagePicker *picker = engine ? engine->plugin<ImagePicker>() : nullptr;
    QPointer<MaintenanceRecordEditor> self(this);
    m_pickingPhoto = true;
    refreshChrome();
    scheduleRebuild();
    std::optional<QString> error;
    std::optional<PickedImage> picked;
    try {
        // A missing picker is thrown into the same handler as a failed pick, so both show
        // kPhotoFailure.
        if (!picker)
            throw ImagePickError("No picture picker.");
        ImagePickOptions options {QStringLiteral("Attach inspection photo"), 1600, 1600, 80};
        picked = co_await picker->pickImage(options);
    } catch (...) {
        error = kPhotoFailure;
    }
    if (!self)
        co_return;
    m_pickingPhoto = false;
    // A photo of exactly the limit is still accepted. If the pick gave neither an image nor an
    // exception, the form stays as it was and no error is shown.
    if (picked && picked->bytes.size() > kMostPhotoBytes)
        error = QStringLiteral("Choose a photo smaller than 4 MB.");
    else if (picked)
        m_form->addPhoto(questionId, QString::fromLatin1(picked->bytes.toBase64()));
    refreshChrome();
    scheduleRebuild();
    if (error)
        showError(*error);
}

QCoro::Task<std::optional<MaintenanceMutationResult>>
showMaintenanceRecordEditor(QWidget *context, MaintenanceScreenContext screen,
                            MaintenanceEditorRequest request)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // The callbacks are copied out here because `screen` is moved into the editor below, while
    // they are needed again after the page has closed.
    const auto registerGuard = screen.registerCloseGuard;
    const auto registerReadiness = screen.registerCloseGuardReadiness;
    const auto registerBackStep = screen.registerBackStep;
    // Made under the navigator, so that it reads the theme there; the route
    // takes it over.
    auto *editor = new MaintenanceRecordEditor(std::move(screen), std::move(request), navigator);
    editor->hide();
    QPointer<MaintenanceRecordEditor> watched(editor);
    auto *route = new Route(QStringLiteral("maintenance-record-editor"), editor);
    QPointer<Route> shown(route);
    QObject::connect(editor, &MaintenanceRecordEditor::finished, route,
                     [shown](const QVariant &result) {
                         // pop() removes the topmost route, so it is called only while the
                         // editor's own route is the current one; otherwise it would close
                         // whatever lies above.
                         if (shown && shown->isCurrent() && shown->navigator())
                             shown->navigator()->pop(result);
                     });
    // The inner lambda takes the pointer as a parameter because a coroutine copies its parameters
    // into its frame. A capture would live in the function object, which may be destroyed while
    // the question is still open. An editor that is gone has nothing to lose and answers true.
    const std::function<QCoro::Task<bool>()> guard = [watched]() -> QCoro::Task<bool> {
        return [](QPointer<MaintenanceRecordEditor> editor) -> QCoro::Task<bool> {
            if (!editor)
                co_return true;
            const bool yes = co_await editor->confirmDiscard();
            co_return yes;
        }(watched);
    };
    const std::function<bool()> ready
        = [watched] { return !watched || watched->canPrepareUpdate(); };
    if (registerGuard)
        registerGuard(guard);
    if (registerReadiness)
        registerReadiness(guard, ready);
    if (registerBackStep)
        registerBackStep([watched, shown] { return editorBackStep(watched, shown); });
    // The task is stored and awaited only after show() and setFocus(); awaiting it here would not
    // return until the page had closed.
    QCoro::Task<QVariant> pushed = navigator->push(route);
    editor->show();
    editor->setFocus();
    const QVariant closed = co_await std::move(pushed);
    // The hooks handed out on opening are withdrawn once the page is gone. With a readiness
    // callback the same guard is passed with an empty check; only without one is the guard itself
    // replaced by an empty function.
    if (registerBackStep)
        registerBackStep({});
    if (registerReadiness)
        registerReadiness(guard, {});
    else if (registerGuard)
        registerGuard({});
    // A cancelled editor ends with an empty QVariant. Without this test value() would give a
    // default-made result, and the caller would take the cancel for a write.
    if (closed.metaType() != QMetaType::fromType<MaintenanceMutationResult>())
        co_return std::nullopt;
    co_return closed.value<MaintenanceMutationResult>();
}
