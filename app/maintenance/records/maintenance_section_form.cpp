/*
 * Fills a record form with the fields of its section, chosen by a switch in
 * buildMaintenanceSectionForm. Each section's function adds headings, fields and toggles in the
 * order they are written, under the data keys they edit. Guides are the involved case: each
 * question gets its own block of widgets whose handlers write back into the form's question list
 * by index. Handlers that edit a question call changed(), while those that add, move or remove one
 * call restructured().
 */
#include "app/maintenance/records/maintenance_section_form.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_field_checks.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/widgets/cv.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Form = MaintenanceRecordForm;

// Uses each text as both id and label, for lists whose stored value is what the user reads.
QList<MaintenanceChoice> plainOptions(const QStringList &values)
{
    QList<MaintenanceChoice> options;
    for (const QString &value : values)
        options.append({value, value});
    return options;
}

void orderFields(Form &form)
{
    const MaintenanceBootstrap &bootstrap = form.inputs().bootstrap;
    // A form without a record is creating one; this decides whether the status choice may appear.
    const bool creating = !form.inputs().record;
    const MaintenanceValue &data = form.data();
    form.heading(QStringLiteral("Work required"),
                 QStringLiteral("Describe the repair and choose the asset."));
    form.textField(QStringLiteral("Title"), QStringLiteral("title"), {.required = true});
    form.choice(QStringLiteral("Asset"), QStringLiteral("asset_id"), bootstrap.assets, true,
                creating);
    form.choice(QStringLiteral("Work order guide"), QStringLiteral("guide_id"), bootstrap.guides,
                false, creating);
    form.textField(QStringLiteral("Reported issue / work required"), QStringLiteral("details"),
                   {.required = true, .lines = 4});
    form.heading(QStringLiteral("Planning"),
                 QStringLiteral("Set the owner and urgency for the work queue."));
    form.choice(QStringLiteral("Assigned to"), QStringLiteral("assigned_to"),
                bootstrap.technicians);
    const QString status = maintenanceText(data[u"status"]);
    // The status can be edited only while the stored value is one of the three offered here. A new
    // order, or one in any other status, gets no status field, so the select never has to show a
    // value outside its list.
    if (!creating && (status == u"0" || status == u"5" || status == u"6"))
        form.select(QStringLiteral("Status"), QStringLiteral("status"),
                    {{QStringLiteral("0"), QStringLiteral("None")},
                     {QStringLiteral("5"), QStringLiteral("Draft")},
                     {QStringLiteral("6"), QStringLiteral("Awaiting Parts")}},
                    {});
    // A stored priority the list does not offer stays until it is changed.
    form.select(QStringLiteral("Priority"), QStringLiteral("priority"),
                plainOptions({QStringLiteral("Critical"), QStringLiteral("High"),
                              QStringLiteral("Medium"), QStringLiteral("Low")}),
                {.allowUnknown = true});
    form.toggle(QStringLiteral("Covered by a service agreement"),
                QStringLiteral("covered_by_contract"));
    // Everything below concerns draft readings, which a completed order does not get. A field
    // meant for completed orders too has to go above this return.
    if (form.completedOrder())
        return;
    form.heading(QStringLiteral("Draft meter readings"));
    const MaintenanceValue &hours = data[u"allow_hours_update"];
    const MaintenanceValue &kms = data[u"allow_kms_update"];
    // Only an explicit false hides a reading. A record that does not carry the flag as a boolean,
    // such as a new one, still shows the field.
    if (!hours.isBool() || hours.isTrue())
        form.numberField(QStringLiteral("Engine hours"), QStringLiteral("engine_hours"));
    if (!kms.isBool() || kms.isTrue())
        form.numberField(QStringLiteral("Odometer · km"), QStringLiteral("odometer"));
    form.hint(QStringLiteral("These readings belong to the work order draft. Final asset readings "
                             "are recorded when the work order is completed."));
}

// Keeps one title per question in list order, blanks included, so a question's index is also the
// index of its title.
QStringList questionTitles(const Form &form)
{
    QStringList titles;
    for (const MaintenanceValue &question : form.questions())
        titles.append(maintenanceText(question[u"title"]));
    return titles;
}

// Takes the ink context apart from the parent, because callers pass the form's host as context
// while the parent is a question body not yet placed in the form.
QPushButton *smallButton(const QString &text, QWidget *parent, const QWidget *context)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    maintenanceInked(button, context);
    return button;
}

// Builds the editor block of one question. The handlers capture the index by value, so they are
// right only while the list keeps its order; whatever changes that order must end in
// restructured() rather than changed().
void guideQuestion(Form &form, qsizetype index)
{
    QWidget *host = form.host();
    // This reference serves only to fill the widgets. The handlers go through the index instead,
    // since a swap, removal or append could leave the reference on another question or on freed
    // storage.
    const MaintenanceValue &question = form.questions().at(index);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QLineEdit(maintenanceText(question[u"title"]), body);
    title->setObjectName(QStringLiteral("maintenance-question-title-") + QString::number(index));
    title->setAccessibleName(QStringLiteral("Question"));
    title->setPlaceholderText(QStringLiteral("Question"));
    // textEdited fires for typing but not for setText, so filling the field from code does not
    // mark the form as changed. Passing the form as context object drops the connection when the
    // form is destroyed.
    QObject::connect(title, &QLineEdit::textEdited, &form, [&form, index](const QString &text) {
        form.setQuestion(index, QStringLiteral("title"), text);
        form.changed();
    });
    column->addWidget(title);
    auto *guidance = new QPlainTextEdit(maintenanceText(question[u"context"]), body);
    guidance->setPlaceholderText(QStringLiteral("Inspection guidance"));
    // Lets Tab move on to the next control instead of typing a tab character into the guidance.
    guidance->setTabChangesFocus(true);
    // Room for two text lines plus 16 pixels: a line spacing of 17 gives a height of 50. Longer
    // guidance scrolls.
    guidance->setFixedHeight(guidance->fontMetrics().lineSpacing() * 2 + 16);
    // This signal carries no text, so the handler reads it back from the widget. The initial text
    // was set in the constructor, before the connection, and so does not count as an edit.
    QObject::connect(guidance, &QPlainTextEdit::textChanged, &form, [&form, guidance, index] {
        form.setQuestion(index, QStringLiteral("context"), guidance->toPlainText());
        form.changed();
    });
    column->addWidget(guidance);
    const QList<QPair<QString, QString>> flags {
        {QStringLiteral("required_yes"), QStringLiteral("Must pass to return asset to use")},
        {QStringLiteral("no_still_operates"),
         QStringLiteral("Asset may operate after a No response")},
        {QStringLiteral("photo_required_on_yes"),
         QStringLiteral("Photo evidence required for Yes")},
    };
    for (const auto &[key, label] : flags) {
        auto *box = new QCheckBox(label, body);
        maintenanceInked(box, host);
        // Set before the signal is connected; the other way round, loading a ticked flag would
        // report a change the user never made.
        box->setChecked(question[key].isTrue());
        // The key is copied into the handler because the loop's binding refers into the local
        // flags list, which is gone by the time the box is clicked.
        QObject::connect(box, &QCheckBox::toggled, &form, [&form, index, key = key](bool on) {
            form.setQuestion(index, key, on);
            form.changed();
        });
        column->addWidget(box);
    }
    auto *moves = new QHBoxLayout;
    const qsizetype count = form.questions().size();
    QPushButton *up = smallButton(QStringLiteral("Move question up"), body, host);
    // Disabling the button is what keeps index - 1 in range in the handler below, which does no
    // check of its own.
    up->setEnabled(index > 0);
    QObject::connect(up, &QPushButton::clicked, &form, [&form, index] {
        form.questions().swapItemsAt(index, index - 1);
        form.restructured();
    });
    QPushButton *down = smallButton(QStringLiteral("Move question down"), body, host);
    // The last question cannot move down: with three questions, index 2 gives 3 < 3, so index + 1
    // never runs past the end.
    down->setEnabled(index + 1 < count);
    QObject::connect(down, &QPushButton::clicked, &form, [&form, index] {
        form.questions().swapItemsAt(index, index + 1);
        form.restructured();
    });
    QPushButton *remove = smallButton(QStringLiteral("Remove question"), body, host);
    QObject::connect(remove, &QPushButton::clicked, &form, [&form, index] {
        form.questions().removeAt(index);
        form.restructured();
    });
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    moves->addWidget(remove);
    column->addLayout(moves);
    // Users count from 1 while the list counts from 0, so index 0 is shown as "Question 1".
    auto *block = new MaintenanceBlock(QStringLiteral("Question ") + QString::number(index + 1),
                                       body, host);
    form.add(block);
    // The titles are collected when the check runs, not when the block is built, so it judges the
    // current text of all questions.
    form.addCheck(block, [&form, index] {
        return maintenanceGuideQuestionError(questionTitles(form), index);
    });
}

void guideFields(Form &form)
{
    form.heading(QStringLiteral("Guide details"));
    form.textField(QStringLiteral("Guide title"), QStringLiteral("title"), {.required = true});
    form.textField(QStringLiteral("Description"), QStringLiteral("description"), {.lines = 3});
    form.toggle(QStringLiteral("Signature required on completion"),
                QStringLiteral("signature_required"));
    // The three toggles that pass true here are the ones for which the submit code falls back to
    // true when the form holds no boolean. Keep both places in step when changing either.
    form.toggle(QStringLiteral("Allow engine-hour updates"), QStringLiteral("allow_hours_update"),
                true);
    form.toggle(QStringLiteral("Allow odometer updates"), QStringLiteral("allow_kms_update"), true);
    form.toggle(QStringLiteral("Active guide"), QStringLiteral("active"), true);
    form.heading(QStringLiteral("Inspection questions"));
    for (qsizetype i = 0; i < form.questions().size(); ++i)
        guideQuestion(form, i);
    auto *add = new QPushButton(QStringLiteral("Add question"), form.host());
    add->setObjectName(QStringLiteral("maintenance-add-question"));
    QObject::connect(add, &QPushButton::clicked, &form, [&form] {
        // The new question starts with the mildest rules: a No neither fails a required pass nor
        // stops the asset from operating, and a Yes needs no photo. In the completion check, such
        // a question therefore does not block anything until a flag is changed.
        form.questions().append(MaintenanceValue::map({
            {QStringLiteral("title"), QString()},
            {QStringLiteral("context"), QString()},
            {QStringLiteral("required_yes"), false},
            {QStringLiteral("no_still_operates"), true},
            {QStringLiteral("photo_required_on_yes"), false},
        }));
        form.restructured();
    });
    form.add(add);
}

void partFields(Form &form)
{
    const MaintenanceBootstrap &bootstrap = form.inputs().bootstrap;
    const MaintenanceValue &data = form.data();
    form.heading(QStringLiteral("Catalogue details"));
    form.textField(QStringLiteral("Part name"), QStringLiteral("title"), {.required = true});
    form.textField(QStringLiteral("Part description"), QStringLiteral("description"), {.lines = 3});
    form.textField(QStringLiteral("Part number"), QStringLiteral("sku"), {.required = true});
    form.textField(QStringLiteral("Category"), QStringLiteral("category"));
    form.textField(QStringLiteral("Unit label"), QStringLiteral("unit_label"),
                   {.defaultValue = QStringLiteral("each")});
    form.choice(QStringLiteral("Preferred supplier"), QStringLiteral("supplier_id"),
                bootstrap.suppliers);
    const QString supplier = maintenanceText(data[u"supplier"]);
    // A part may name its supplier as plain text without an id, which the choice above has no
    // entry for. The hint shows that name so the part does not look as if it had no supplier.
    if (maintenanceText(data[u"supplier_id"]).isEmpty() && !supplier.isEmpty())
        form.hint(QStringLiteral("Current supplier: ") + supplier
                  + QStringLiteral(". Select a supplier to change it."));
    form.numberField(QStringLiteral("Sale price"), QStringLiteral("unit_price"),
                     {.defaultValue = QStringLiteral("0"), .required = true});
    form.numberField(QStringLiteral("Reorder minimum"), QStringLiteral("reorder_min"),
                     {.defaultValue = QStringLiteral("0")});
    form.numberField(QStringLiteral("Target stock level"), QStringLiteral("reorder_max"),
                     {.defaultValue = QStringLiteral("0")});
    form.toggle(QStringLiteral("Active part"), QStringLiteral("active"), true);
}

void serviceFields(Form &form)
{
    const MaintenanceBootstrap &bootstrap = form.inputs().bootstrap;
    // Asset, rule and due date are offered only when the notification is created; editing an
    // existing one reaches the notes alone.
    if (!form.inputs().record) {
        form.choice(QStringLiteral("Asset"), QStringLiteral("asset_id"), bootstrap.assets, true);
        form.choice(QStringLiteral("Maintenance rule"), QStringLiteral("rule_id"), bootstrap.rules,
                    true);
        form.dateField(QStringLiteral("Due date"), QStringLiteral("due"), false, true);
    }
    form.textField(QStringLiteral("Service notes"), QStringLiteral("notes"), {.lines = 4});
}

} // namespace

void buildMaintenanceSectionForm(MaintenanceRecordForm &form)
{
    // There is no default case, so a compiler can warn when a new section is added without a
    // decision here.
    switch (form.section()) {
    case MaintenanceSection::orders:
        orderFields(form);
        return;
    case MaintenanceSection::guides:
        guideFields(form);
        return;
    case MaintenanceSection::parts:
        partFields(form);
        return;
    case MaintenanceSection::service:
        serviceFields(form);
        return;
    case MaintenanceSection::rules:
        return;
    }
}
