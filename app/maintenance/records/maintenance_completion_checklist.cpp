#include "app/maintenance/records/maintenance_completion_checklist.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/maintenance/records/maintenance_record_rows.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/signature/signature_controller.h"
#include "app/signature/signature_pad.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Form = MaintenanceRecordForm;

constexpr int kThumbnail = 88;

QWidget *progress(const Form &form)
{
    QWidget *host = form.host();
    const qsizetype total = form.questions().size();
    const auto answered = std::count_if(
        form.questions().begin(), form.questions().end(),
        [](const MaintenanceValue &question) { return !question[u"answer"].isNull(); });
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *bar = new QProgressBar(body);
    bar->setRange(0, int(total));
    bar->setValue(int(answered));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px}"
                                      "QProgressBar::chunk{background:%2;border-radius:3px}")
                           .arg(CV::border(host).name(), maintenanceAccent(host).name()));
    column->addWidget(bar);
    const qsizetype left = total - answered;
    const QString remaining = left == 0
        ? QStringLiteral("Checklist answered. Review the outcome and evidence before sign-off.")
        : QString::number(left) + (left == 1 ? QStringLiteral(" check") : QStringLiteral(" checks"))
            + QStringLiteral(" remaining");
    column->addWidget(maintenanceRuleText(remaining, body, 12, 400, CV::muted(host)));
    auto *block
        = new MaintenanceBlock(QString::number(answered) + QStringLiteral(" of ")
                                   + QString::number(total) + QStringLiteral(" checks answered"),
                               body, host);
    block->setObjectName(QStringLiteral("maintenance-checklist-progress"));
    return block;
}

// An 88 by 88 thumbnail of the picture, cropped to fill, with rounded corners.
QPixmap thumbnail(const QString &base64)
{
    QImage image;
    image.loadFromData(QByteArray::fromBase64(base64.toLatin1()));
    QPixmap rounded(kThumbnail, kThumbnail);
    rounded.fill(Qt::transparent);
    if (image.isNull())
        return rounded;
    const QImage filled = image.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kThumbnail, kThumbnail), 7, 7);
    painter.setClipPath(clip);
    painter.drawImage(
        QPointF((kThumbnail - filled.width()) / 2.0, (kThumbnail - filled.height()) / 2.0), filled);
    return rounded;
}

QWidget *photoStrip(Form &form, const QString &id)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QStringList photos = form.photosOf(id);
    for (qsizetype i = 0; i < photos.size(); ++i) {
        auto *picture = new QLabel(strip);
        picture->setObjectName(QStringLiteral("maintenance-photo-") + id + u'-'
                               + QString::number(i));
        picture->setFixedSize(kThumbnail, kThumbnail);
        picture->setPixmap(thumbnail(photos.at(i)));
        auto *remove = new QToolButton(picture);
        remove->setToolTip(QStringLiteral("Remove photo"));
        remove->setAccessibleName(QStringLiteral("Remove photo"));
        remove->setIcon(maintenanceIcon(QStringLiteral("close"), Qt::white, 14));
        remove->setStyleSheet(QStringLiteral(
            "QToolButton{background:rgba(0,0,0,150);border:none;border-radius:11px}"));
        remove->setFixedSize(22, 22);
        remove->move(kThumbnail - 26, 4);
        QObject::connect(remove, &QToolButton::clicked, &form,
                         [&form, id, i] { form.removePhoto(id, i); });
        row->addWidget(picture);
    }
    row->addStretch();
    return strip;
}

QPushButton *answerButton(Form &form, qsizetype index, const QString &id, bool yes,
                          const MaintenanceValue &answer, QWidget *parent)
{
    auto *button = new QPushButton(yes ? QStringLiteral("Yes") : QStringLiteral("No"), parent);
    button->setObjectName(QStringLiteral("maintenance-answer-") + id
                          + (yes ? QStringLiteral("-true") : QStringLiteral("-false")));
    button->setCheckable(true);
    button->setChecked(answer.isBool() && answer.isTrue() == yes);
    const QColor accent = maintenanceAccent(form.host());
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                       "border-radius:8px;min-height:34px}"
                       "QPushButton:checked{background:%3;color:%4;border-color:%3;"
                       "font-weight:600}")
            .arg(CV::ink(form.host()).name(), CV::border(form.host()).name(), accent.name(),
                 CV::onColour(accent).name()));
    QObject::connect(button, &QPushButton::clicked, &form, [&form, index, yes] {
        const MaintenanceValue &current = form.questions().at(index)[u"answer"];
        if (current.isBool() && current.isTrue() == yes) {
            form.restructured();
            return;
        }
        form.setQuestion(index, QStringLiteral("answer"), yes);
        form.restructured();
    });
    return button;
}

QPushButton *attachButton(Form &form, const QString &id, const MaintenanceChecklistHooks &hooks,
                          QWidget *parent)
{
    const qsizetype count = form.photosOf(id).size();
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
    QObject::connect(choose, &QAction::triggered, &form, [pick = hooks.pickPhoto, id] {
        if (pick)
            pick(id);
    });
    button->setMenu(menu);
    return button;
}

void question(Form &form, qsizetype index, const MaintenanceChecklistHooks &hooks)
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
    auto *answers = new QHBoxLayout;
    answers->setSpacing(8);
    answers->addWidget(answerButton(form, index, id, true, answer, body), 1);
    answers->addWidget(answerButton(form, index, id, false, answer, body), 1);
    column->addLayout(answers);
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
    const MaintenanceValue &operates = entry[u"no_still_operates"];
    if (answer.isBool() && !answer.isTrue() && operates.isBool() && !operates.isTrue())
        column->addWidget(
            maintenanceRuleText(QStringLiteral("A No response keeps the asset out of use."), body,
                                13, 400, CV::muted(host)));
    column->addWidget(
        maintenanceRuleText(QStringLiteral("Inspection notes"), body, 12, 600, CV::muted(host)));
    auto *notes = new QPlainTextEdit(maintenanceText(entry[u"notes"]), body);
    notes->setObjectName(QStringLiteral("maintenance-answer-notes-") + id);
    notes->setAccessibleName(QStringLiteral("Inspection notes"));
    notes->setTabChangesFocus(true);
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 16);
    QObject::connect(notes, &QPlainTextEdit::textChanged, &form, [&form, notes, index] {
        form.setQuestion(index, QStringLiteral("notes"), notes->toPlainText());
        form.changed();
    });
    column->addWidget(notes);
    if (entry[u"photo_required_on_yes"].isTrue() && answer.isTrue())
        column->addWidget(
            maintenanceRuleText(QStringLiteral("Photo evidence is required for this Yes response."),
                                body, 13, 400, CV::muted(host)));
    if (!form.photosOf(id).isEmpty())
        column->addWidget(photoStrip(form, id));
    const double saved = maintenanceRowNumber(entry[u"photo_count"]);
    if (saved > 0)
        column->addWidget(maintenanceRuleText(maintenanceNumber(entry[u"photo_count"])
                                                  + QStringLiteral(" photos already saved"),
                                              body, 12, 400, CV::muted(host)));
    column->addWidget(attachButton(form, id, hooks, body), 0, Qt::AlignLeft);
    auto *block = new MaintenanceBlock(QString::number(index + 1) + QStringLiteral(". ")
                                           + maintenanceText(entry[u"title"]),
                                       body, host);
    block->setObjectName(QStringLiteral("maintenance-checklist-question-") + id);
    form.add(block);
}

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

void buildMaintenanceCompletionChecklist(MaintenanceRecordForm &form,
                                         const MaintenanceChecklistHooks &hooks)
{
    const MaintenanceValue &data = form.data();
    if (!form.questions().isEmpty())
        form.add(progress(form));
    form.hint(form.hasAction(u"save_draft")
                  ? QStringLiteral("Save your progress at any time. Complete every check, evidence "
                                   "requirement and sign-off when the work is finished.")
                  : QStringLiteral("Answer every inspection question and record the repair "
                                   "outcome before completing this work order."));
    for (qsizetype i = 0; i < form.questions().size(); ++i)
        question(form, i, hooks);
    form.heading(QStringLiteral("Repair outcome"),
                 QStringLiteral("Record the asset condition and work carried out."));
    if (form.completion())
        form.select(QStringLiteral("Is the asset in a usable condition?"), QStringLiteral("usable"),
                    {{QStringLiteral("true"), QStringLiteral("Yes")},
                     {QStringLiteral("false"), QStringLiteral("No")}},
                    {.required = true});
    form.textField(QStringLiteral("Repair notes"), QStringLiteral("notes"),
                   {.required = form.completion(), .lines = 4});
    const MaintenanceValue &hours = data[u"allow_hours_update"];
    const MaintenanceValue &kms = data[u"allow_kms_update"];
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
    if (data[u"signature_required"].isTrue() && form.completion() && hooks.signature)
        signature(form, hooks);
}
