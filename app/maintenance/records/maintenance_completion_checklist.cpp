/*
 * Builds the form for completing a work order and renders the small pictures shown for attached
 * photos. The builder at the end adds the blocks in reading order: progress, one block per
 * question, repair outcome, meter readings and signature. Answers and notes live in the form; the
 * widgets write them with setQuestion() and read them back from questions(). One AnswerViews,
 * shared by the Yes and No buttons, points at the widgets an answer affects, so a tap updates
 * those in place. Picking a photo goes out through the editor's hook, and removing one goes
 * through the form.
 */
#include "app/maintenance/records/maintenance_completion_checklist.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/maintenance/records/maintenance_record_rows.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/signature/signature_controller.h"
#include "app/signature/signature_pad.h"
#include "app/widgets/cv.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using Form = MaintenanceRecordForm;

// Side of the square thumbnail in pixels. The picture labels, the place of the remove button and
// the rendered image are all derived from it, so they stay in step.
constexpr int kThumbnail = 88;

// How far the checklist is: the block's title, the bar and the line under it.
struct Progress
{
    int answered = 0;
    int total = 0;
    QString title;
    QString remaining;
};

// Counts from the form on every call instead of keeping a tally, so the texts follow the stored
// answers. An answer counts as soon as it is not null, so a No counts as much as a Yes. With 12
// questions and 11 answers the title is "11 of 12 checks answered" and the line below is "1 check
// remaining".
Progress progressOf(const Form &form)
{
    Progress now;
    now.total = int(form.questions().size());
    now.answered = int(std::count_if(
        form.questions().begin(), form.questions().end(),
        [](const MaintenanceValue &question) { return !question[u"answer"].isNull(); }));
    now.title = QString::number(now.answered) + QStringLiteral(" of ") + QString::number(now.total)
        + QStringLiteral(" checks answered");
    const int left = now.total - now.answered;
    // Nothing left has a sentence of its own, so the choice between "check" and "checks" only has
    // to tell 1 from larger numbers.
    now.remaining = left == 0
        ? QStringLiteral("Checklist answered. Review the outcome and evidence before sign-off.")
        : QString::number(left) + (left == 1 ? QStringLiteral(" check") : QStringLiteral(" checks"))
            + QStringLiteral(" remaining");
    return now;
}

// A No that keeps the asset out of use.
bool keepsOutOfUse(const MaintenanceValue &question)
{
    const MaintenanceValue &answer = question[u"answer"];
    const MaintenanceValue &operates = question[u"no_still_operates"];
    // Both values must be booleans before they are compared. Without the isBool() tests a question
    // nobody has answered would look the same as a No, because neither is true.
    return answer.isBool() && !answer.isTrue() && operates.isBool() && !operates.isTrue();
}

// Looks at the guide's rule and the answer, not at the photos, so the line it controls stays
// visible after a photo has been attached.
bool needsPhoto(const MaintenanceValue &question)
{
    return question[u"photo_required_on_yes"].isTrue() && question[u"answer"].isTrue();
}

// What an answer changes, updated where it shows: building the form again
// for one tap takes longer than a frame once photos are attached.
struct AnswerViews
{
    // The widgets of one question. A QPointer turns null when its widget is deleted, so an update
    // that arrives after the form was built again skips the widgets that are gone.
    struct Question
    {
        QPointer<QPushButton> yes;
        QPointer<QPushButton> no;
        QPointer<QWidget> outOfUse;
        QPointer<QWidget> photoNeeded;
    };

    QPointer<MaintenanceBlock> progress;
    QPointer<QProgressBar> bar;
    QPointer<QLabel> remaining;
    // In the order of form.questions(): question() appends one entry per call and is called for
    // index 0 upwards. show() relies on that, so a question left out of the list would shift the
    // entries after it.
    QList<Question> questions;

    // Call this after the answer is stored, since it reads everything back from the form. It
    // refreshes the overall progress as well as the one question, because a single answer moves
    // both.
    void show(Form &form, qsizetype index) const
    {
        const Progress now = progressOf(form);
        if (progress)
            progress->setTitle(now.title);
        if (bar)
            bar->setValue(now.answered);
        if (remaining)
            remaining->setText(now.remaining);
        const MaintenanceValue &entry = form.questions().at(index);
        const MaintenanceValue &answer = entry[u"answer"];
        // value() gives an entry of null pointers for an index outside the list, so the tests
        // below also cover a question without recorded widgets.
        const Question shown = questions.value(index);
        // The two buttons are not an exclusive group; these calls keep them apart. When a Yes
        // becomes a No, the first call unticks Yes and the second ticks No. setChecked() does not
        // emit clicked, so this does not start another answer.
        if (shown.yes)
            shown.yes->setChecked(answer.isBool() && answer.isTrue());
        if (shown.no)
            shown.no->setChecked(answer.isBool() && !answer.isTrue());
        if (shown.outOfUse)
            shown.outOfUse->setVisible(keepsOutOfUse(entry));
        if (shown.photoNeeded)
            shown.photoNeeded->setVisible(needsPhoto(entry));
        // Comes last, when the new answer is already stored, because the check added in question()
        // reads that answer from the form.
        form.refreshChecks();
    }
};
using SharedAnswerViews = std::shared_ptr<AnswerViews>;

// Builds the progress block and records its title, bar and line in views, so that show() can
// update them later. The caller adds the block to the form.
QWidget *progress(const Form &form, AnswerViews &views)
{
    QWidget *host = form.host();
    const Progress now = progressOf(form);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *bar = new QProgressBar(body);
    // The total must be above zero here: a QProgressBar with the range 0 to 0 turns into a busy
    // indicator. The builder therefore skips this block when there are no questions.
    bar->setRange(0, now.total);
    bar->setValue(now.answered);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px}"
                                      "QProgressBar::chunk{background:%2;border-radius:3px}")
                           .arg(CV::border(host).name(), maintenanceAccent(host).name()));
    column->addWidget(bar);
    QLabel *remaining = maintenanceRuleText(now.remaining, body, 12, 400, CV::muted(host));
    column->addWidget(remaining);
    auto *block = new MaintenanceBlock(now.title, body, host);
    block->setObjectName(QStringLiteral("maintenance-checklist-progress"));
    views.progress = block;
    views.bar = bar;
    views.remaining = remaining;
    return block;
}

// One row of thumbnails for the new photos of a question, each with a remove button laid over its
// corner. The strip shows the photos as they are at this moment and does not follow later changes
// to the list.
QWidget *photoStrip(Form &form, const QString &id)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // One sheet for every remove button of the strip: a sheet per widget
    // costs a parse and a style of its own on every build.
    strip->setStyleSheet(
        QStringLiteral("QToolButton{background:rgba(0,0,0,150);border:none;border-radius:11px}"));
    const QList<Form::NewPhoto> &photos = form.photosOf(id);
    for (qsizetype i = 0; i < photos.size(); ++i) {
        auto *picture = new QLabel(strip);
        // The name joins the question's id and the photo's position, so the second photo of
        // question "a" is "maintenance-photo-a-1".
        picture->setObjectName(QStringLiteral("maintenance-photo-") + id + u'-'
                               + QString::number(i));
        picture->setFixedSize(kThumbnail, kThumbnail);
        // Until its thumbnail is decoded, the photo's place shows.
        const Form::NewPhoto &photo = photos.at(i);
        // A finished thumbnail is used at once. Otherwise the label waits for the form's signal,
        // which is sent for other photos too, so the handler compares ids before it takes the
        // picture. The label is the context object, so the connection ends when the label is
        // deleted.
        if (!photo.thumbnail.isNull())
            picture->setPixmap(photo.thumbnail);
        else
            QObject::connect(&form, &Form::thumbnailReady, picture,
                             [picture, shown = photo.id](quint64 ready, const QPixmap &thumbnail) {
                                 if (ready == shown)
                                     picture->setPixmap(thumbnail);
                             });
        auto *remove = new QToolButton(picture);
        remove->setToolTip(QStringLiteral("Remove photo"));
        remove->setAccessibleName(QStringLiteral("Remove photo"));
        remove->setIcon(maintenanceIcon(QStringLiteral("close"), Qt::white, 14));
        remove->setFixedSize(22, 22);
        // The button is 22 wide and starts at 88 - 26 = 62, so it ends at 84 and leaves 4 pixels
        // to the right edge, the same as at the top.
        remove->move(kThumbnail - 26, 4);
        // The position is captured as it was when the strip was built. Removing a photo shifts the
        // ones behind it, so the strip has to be built again before its other buttons are used.
        QObject::connect(remove, &QToolButton::clicked, &form,
                         [&form, id, i] { form.removePhoto(id, i); });
        row->addWidget(picture);
    }
    // The stretch takes the spare width and keeps the thumbnails together on the left.
    row->addStretch();
    return strip;
}

// Makes one of the two answer buttons of a question. The click handler holds a share of views,
// which keeps that object alive after the builder has returned.
QPushButton *answerButton(Form &form, qsizetype index, const QString &id, bool yes,
                          const MaintenanceValue &answer, const SharedAnswerViews &views,
                          QWidget *parent)
{
    auto *button = new QPushButton(yes ? QStringLiteral("Yes") : QStringLiteral("No"), parent);
    button->setObjectName(QStringLiteral("maintenance-answer-") + id
                          + (yes ? QStringLiteral("-true") : QStringLiteral("-false")));
    button->setCheckable(true);
    // An unanswered question leaves both buttons unticked; isBool() is what stops null from
    // ticking No.
    button->setChecked(answer.isBool() && answer.isTrue() == yes);
    // A tap on the answer given unticks the button: showing the answer
    // ticks it again.
    QObject::connect(button, &QPushButton::clicked, &form, [&form, index, yes, views] {
        const MaintenanceValue &current = form.questions().at(index)[u"answer"];
        // The form is written and marked as changed only when the answer differs, so a second tap
        // on Yes does not count as an edit. show() still runs in that case, to restore the tick.
        if (!current.isBool() || current.isTrue() != yes) {
            form.setQuestion(index, QStringLiteral("answer"), yes);
            form.changed();
        }
        views->show(form, index);
    });
    return button;
}

// Offers the photo picker through a menu. The button is disabled while a pick is running and when
// the question has its full number of new photos; photos already saved are not part of that count.
QPushButton *attachButton(Form &form, const QString &id, const MaintenanceChecklistHooks &hooks,
                          QWidget *parent)
{
    const qsizetype count = form.photosOf(id).size();
    // A running pick wins over the count. The 5 in the last text is written out, so it has to
    // change together with kMaintenanceChecklistPhotos.
    const QString label = hooks.pickingPhoto  ? QStringLiteral("Adding photo…")
        : count < kMaintenanceChecklistPhotos ? QStringLiteral("Attach photo")
                                              : QStringLiteral("5 new photos attached");
    auto *button = new QPushButton(
        maintenanceIcon(QStringLiteral("photo_camera"), CV::ink(parent), 18), label, parent);
    button->setObjectName(QStringLiteral("maintenance-attach-") + id);
    button->setToolTip(QStringLiteral("Attach inspection photo"));
    button->setEnabled(!hooks.pickingPhoto && count < kMaintenanceChecklistPhotos);
    auto *menu = new QMenu(button);
    QAction *choose = menu->addAction(QStringLiteral("Choose photo"));
    // The hook is copied into the handler, so the hooks object need not live as long as the menu.
    // An empty hook makes the entry do nothing.
    QObject::connect(choose, &QAction::triggered, &form, [pick = hooks.pickPhoto, id] {
        if (pick)
            pick(id);
    });
    button->setMenu(menu);
    return button;
}

// Adds the block of one question to the form. Every handler refers to the question by its index,
// so the form's list must keep its order for as long as these widgets exist.
void question(Form &form, qsizetype index, const MaintenanceChecklistHooks &hooks,
              const SharedAnswerViews &views)
{
    QWidget *host = form.host();
    const MaintenanceValue &entry = form.questions().at(index);
    const QString id = maintenanceText(entry[u"id"]);
    const MaintenanceValue &answer = entry[u"answer"];
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString context = maintenanceText(entry[u"context"]);
    if (!context.isEmpty())
        column->addWidget(maintenanceRuleText(context, body, 13, 400, CV::muted(host)));
    auto *answers = new QWidget(body);
    const QColor accent = maintenanceAccent(host);
    // One sheet on the parent styles both buttons. The text of the ticked button is picked with
    // onColour() from the accent, so it follows a change of accent.
    answers->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                       "border-radius:8px;min-height:34px}"
                       "QPushButton:checked{background:%3;color:%4;border-color:%3;"
                       "font-weight:600}")
            .arg(CV::ink(host).name(), CV::border(host).name(), accent.name(),
                 CV::onColour(accent).name()));
    auto *answerRow = new QHBoxLayout(answers);
    answerRow->setContentsMargins(0, 0, 0, 0);
    answerRow->setSpacing(8);
    AnswerViews::Question shown;
    shown.yes = answerButton(form, index, id, true, answer, views, answers);
    shown.no = answerButton(form, index, id, false, answer, views, answers);
    answerRow->addWidget(shown.yes, 1);
    answerRow->addWidget(shown.no, 1);
    column->addWidget(answers);
    // No value means the check passes, and a text is the message to show. A draft may be saved
    // with open questions, so the check passes while one is being saved.
    form.addCheck(
        body,
        [&form, index] {
            if (form.savingDraft() || !form.questions().at(index)[u"answer"].isNull())
                return std::optional<QString>();
            return std::optional(QStringLiteral("Choose Yes or No."));
        },
        column);
    if (entry[u"required_yes"].isTrue())
        column->addWidget(
            maintenanceRuleText(QStringLiteral("This check must pass before the asset can return "
                                               "to use."),
                                body, 13, 400, CV::muted(host)));
    // This line is created for every question and merely hidden when it does not apply, so that a
    // tap can show it without building the form again. The photo line further down works the same
    // way.
    shown.outOfUse
        = maintenanceRuleText(QStringLiteral("A No response keeps the asset out of use."), body, 13,
                              400, CV::muted(host));
    shown.outOfUse->setVisible(keepsOutOfUse(entry));
    column->addWidget(shown.outOfUse);
    column->addWidget(
        maintenanceRuleText(QStringLiteral("Inspection notes"), body, 12, 600, CV::muted(host)));
    auto *notes = new QPlainTextEdit(maintenanceText(entry[u"notes"]), body);
    notes->setObjectName(QStringLiteral("maintenance-answer-notes-") + id);
    notes->setAccessibleName(QStringLiteral("Inspection notes"));
    notes->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels; with a line spacing of 17 that gives 50.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 16);
    // Connected after the saved notes were put in, so filling the field does not mark the form as
    // changed.
    QObject::connect(notes, &QPlainTextEdit::textChanged, &form, [&form, notes, index] {
        form.setQuestion(index, QStringLiteral("notes"), notes->toPlainText());
        form.changed();
    });
    column->addWidget(notes);
    shown.photoNeeded
        = maintenanceRuleText(QStringLiteral("Photo evidence is required for this Yes response."),
                              body, 13, 400, CV::muted(host));
    shown.photoNeeded->setVisible(needsPhoto(entry));
    column->addWidget(shown.photoNeeded);
    // Must happen exactly once per call, whatever the question contains, to keep the list in line
    // with the question indexes.
    views->questions.append(shown);
    if (!form.photosOf(id).isEmpty())
        column->addWidget(photoStrip(form, id));
    // The count of photos saved earlier comes with the question and is separate from the new
    // photos in the strip above.
    const double saved = maintenanceRowNumber(entry[u"photo_count"]);
    if (saved > 0)
        column->addWidget(maintenanceRuleText(maintenanceNumber(entry[u"photo_count"])
                                                  + QStringLiteral(" photos already saved"),
                                              body, 12, 400, CV::muted(host)));
    column->addWidget(attachButton(form, id, hooks, body), 0, Qt::AlignLeft);
    // The index counts from 0 and the shown number from 1, so index 0 is titled "1. " followed by
    // the question's title.
    auto *block = new MaintenanceBlock(QString::number(index + 1) + QStringLiteral(". ")
                                           + maintenanceText(entry[u"title"]),
                                       body, host);
    block->setObjectName(QStringLiteral("maintenance-checklist-question-") + id);
    form.add(block);
}

// Adds the pad and its clear button. The pad draws on the editor's controller, which the clear
// button also holds as a plain pointer, so the controller must outlive these widgets.
void signature(Form &form, const MaintenanceChecklistHooks &hooks)
{
    QWidget *host = form.host();
    auto *block = new QWidget(host);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        maintenanceRuleText(QStringLiteral("Completion signature"), block, 14, 600, CV::ink(host)));
    auto *pad = new SignaturePad(hooks.signature, SignaturePad::defaultHeight, block);
    pad->setObjectName(QStringLiteral("maintenance-signature-pad"));
    column->addWidget(pad);
    auto *clear = new QPushButton(maintenanceIcon(QStringLiteral("clear"), CV::ink(host), 18),
                                  QStringLiteral("Clear signature"), block);
    clear->setObjectName(QStringLiteral("maintenance-signature-clear"));
    clear->setFlat(true);
    maintenanceInked(clear, host);
    QObject::connect(clear, &QPushButton::clicked, &form, [&form, signature = hooks.signature] {
        if (signature)
            signature->clear();
        form.changed();
    });
    column->addWidget(clear, 0, Qt::AlignRight);
    form.add(block);
}

} // namespace

// Works on QImage throughout, because QPixmap belongs to the GUI thread; turning the result into a
// pixmap is left to the receiver.
QImage maintenanceChecklistThumbnail(const QByteArray &picture)
{
    QImage rounded(kThumbnail, kThumbnail, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is checked before any pixels are decoded, so a huge picture costs no memory for
    // them. The product is taken in 64 bits because it could overflow an int. A picture of 8000 by
    // 5000 is exactly at the limit and passes; 8000 by 5001 gives the transparent square.
    if (size.isEmpty()
        || qint64(size.width()) * size.height() > kMaintenanceChecklistThumbnailPixels)
        return rounded;
    // Read at the size that fills the square: a JPEG decodes several
    // times faster when scaled as it is read.
    reader.setScaledSize(size.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatioByExpanding));
    const QImage filled = reader.read();
    if (filled.isNull())
        return rounded;
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kThumbnail, kThumbnail), 7, 7);
    painter.setClipPath(clip);
    // Centres the picture, so whatever exceeds the square is cut equally on both sides. A 4000 by
    // 3000 photo is read as 117 by 88 and drawn at x = (88 - 117) / 2 = -14.5.
    painter.drawImage(
        QPointF((kThumbnail - filled.width()) / 2.0, (kThumbnail - filled.height()) / 2.0), filled);
    return rounded;
}

// The order of the calls is the order on the page. The views object is created here and lives on
// in the click handlers of the answer buttons; the hooks are read during the build and the parts
// needed later are copied.
void buildMaintenanceCompletionChecklist(MaintenanceRecordForm &form,
                                         const MaintenanceChecklistHooks &hooks)
{
    const MaintenanceValue &data = form.data();
    const auto views = std::make_shared<AnswerViews>();
    if (!form.questions().isEmpty())
        form.add(progress(form, *views));
    form.hint(form.hasAction(u"save_draft")
                  ? QStringLiteral("Save your progress at any time. Complete every check, evidence "
                                   "requirement and sign-off when the work is finished.")
                  : QStringLiteral("Answer every inspection question and record the repair "
                                   "outcome before completing this work order."));
    for (qsizetype i = 0; i < form.questions().size(); ++i)
        question(form, i, hooks, views);
    form.heading(QStringLiteral("Repair outcome"),
                 QStringLiteral("Record the asset condition and work carried out."));
    // The condition of the asset is asked on completion only, and the notes below are required
    // only then, so a draft can be saved without either.
    if (form.completion())
        form.select(QStringLiteral("Is the asset in a usable condition?"), QStringLiteral("usable"),
                    {{QStringLiteral("true"), QStringLiteral("Yes")},
                     {QStringLiteral("false"), QStringLiteral("No")}},
                    {.required = true});
    form.textField(QStringLiteral("Repair notes"), QStringLiteral("notes"),
                   {.required = form.completion(), .lines = 4});
    const MaintenanceValue &hours = data[u"allow_hours_update"];
    const MaintenanceValue &kms = data[u"allow_kms_update"];
    // A reading is hidden only by an explicit false. When the setting is null or not a boolean,
    // the field is shown.
    const bool hoursShown = !(hours.isBool() && !hours.isTrue());
    const bool kmsShown = !(kms.isBool() && !kms.isTrue());
    if (hoursShown || kmsShown)
        form.heading(
            QStringLiteral("Final meter readings"),
            QStringLiteral("Readings update the asset when this work order is completed."));
    if (hoursShown)
        form.numberField(QStringLiteral("Final engine hours"), QStringLiteral("engine_hours"));
    if (kmsShown)
        form.numberField(QStringLiteral("Final odometer · km"), QStringLiteral("odometer"));
    // The signature needs all three: a guide that asks for it, a completion instead of a draft,
    // and a controller to hold the strokes. signature() relies on the last one.
    if (data[u"signature_required"].isTrue() && form.completion() && hooks.signature)
        signature(form, hooks);
}
