/*
 * Builds the evidence screen's four tool columns: photos, documents, handover notes and guide
 * tools with work order history. Each builder reads the screen's state and its data once, creates
 * a fresh widget tree under the given parent and returns it. What a control shows, whether it is
 * enabled and which item it acts on are therefore fixed when the column is built, and a later
 * change of state shows only in a newly built column. Clicks go back through the screen or its
 * state, with the captured ids or values, and the server data itself is never changed here.
 */
#include "app/maintenance/records/maintenance_evidence_tools.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_evidence_screen.h"
#include "app/maintenance/records/maintenance_evidence_state.h"
#include "app/maintenance/records/maintenance_tool_page.h"
#include "app/widgets/cv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the id as text, the form used in object names, in selection lookups and in most callbacks.
// Calls that need the whole record capture the item itself instead.
QString idOf(const MaintenanceValue &item)
{
    return maintenanceText(item[u"id"]);
}

// Makes the bordered frame around one entry, with `key` as its object name. The caller still has
// to add a layout and put the frame into its column.
QFrame *card(QWidget *parent, const QString &key)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(key);
    // The style sheet selects on this property rather than on QFrame alone. Style sheets reach
    // child widgets and QLabel is itself a QFrame, so without the property the labels and rules
    // inside a card would get the rounded border too.
    frame->setProperty("maintenanceCard", true);
    frame->setStyleSheet(
        QStringLiteral("QFrame[maintenanceCard=\"true\"]{border:1px solid %1;border-radius:10px}")
            .arg(CV::border(parent).name()));
    return frame;
}

// Makes a checkbox whose optional subtitle sits on a second line of the same label. The tick is
// set before the caller connects `toggled`, so restoring a saved selection does not call back into
// the state.
QCheckBox *check(const QString &title, const QString &subtitle, const QString &key, bool ticked,
                 bool enabled, QWidget *parent)
{
    // An empty subtitle adds no line break, which keeps a box without extra details one line high.
    auto *box = new QCheckBox(subtitle.isEmpty() ? title : title + u'\n' + subtitle, parent);
    box->setObjectName(key);
    box->setChecked(ticked);
    box->setEnabled(enabled);
    return box;
}

} // namespace

// Lists the saved images as cards with their buttons, below an optional upload button. The data
// decides which actions exist (`can_upload` for the column, `can_delete` per item), while busy()
// only greys them out.
QWidget *maintenanceEvidencePhotos(MaintenanceEvidenceScreen *screen, QWidget *parent)
{
    const MaintenanceEvidenceState &state = *screen->state();
    const MaintenanceValue &data = *state.data();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QString intro
        = QStringLiteral("Saved inspection photos. Remove an incorrect draft photo before "
                         "signing off.");
    // A guide takes precedence over `completed`, so a guide shows the reference text even if its
    // data is marked completed. A record that is neither keeps the draft wording set above.
    if (state.guide())
        intro = QStringLiteral("Reference images help technicians identify each inspection step.");
    else if (data[u"completed"].isTrue())
        intro = QStringLiteral(
            "Saved inspection photos and signature. Completed evidence is protected.");
    column->addWidget(maintenanceToolLabel(intro, box, 13, 400, true));
    const QList<MaintenanceValue> questions = maintenanceObjects(data[u"questions"]);
    if (data[u"can_upload"].isTrue()) {
        // The upload needs questions to choose from, so with an empty list the button stays
        // visible but disabled, even when nothing is busy.
        QPushButton *add = maintenanceToolButton(QStringLiteral("Add reference image"),
                                                 QStringLiteral("maintenance-evidence-upload"),
                                                 true, !state.busy() && !questions.isEmpty(), box);
        // The list is captured by value because the click comes long after this function's locals
        // are gone. Passing `screen` as the context object also drops the connection if the screen
        // is destroyed first.
        QObject::connect(add, &QPushButton::clicked, screen,
                         [screen, questions] { screen->upload(questions); });
        column->addWidget(maintenanceToolRow({add}, box));
    }
    const QList<MaintenanceValue> items = maintenanceObjects(data[u"items"]);
    if (items.isEmpty())
        column->addWidget(
            maintenanceToolLabel(QStringLiteral("No saved images yet."), box, 13, 400, true));
    // `item` is a reference into the local list, so the lambdas below capture it by value and keep
    // their own copy for the later click.
    for (const MaintenanceValue &item : items) {
        QFrame *frame = card(box, QStringLiteral("maintenance-evidence-item-") + idOf(item));
        auto *inner = new QVBoxLayout(frame);
        const QString title = maintenanceText(item[u"title"]);
        // An image without a title still gets a heading, "Image", so that the card does not start
        // with a blank line.
        inner->addWidget(maintenanceToolLabel(title.isEmpty() ? QStringLiteral("Image") : title,
                                              frame, 14, 600));
        const QString kind = maintenanceText(item[u"kind"]);
        // Any kind other than "signature" or "reference", including a missing one, is labelled as
        // an inspection photo.
        inner->addWidget(maintenanceToolLabel(kind == u"signature" ? QStringLiteral("Signature")
                                                  : kind == u"reference"
                                                  ? QStringLiteral("Reference image")
                                                  : QStringLiteral("Inspection photo"),
                                              frame, 12, 400, true));
        QPushButton *view = maintenanceToolButton(
            QStringLiteral("View image"), QStringLiteral("maintenance-evidence-view-") + idOf(item),
            false, !state.busy(), frame);
        QObject::connect(view, &QPushButton::clicked, screen,
                         [screen, item] { screen->openMedia(item); });
        QList<QWidget *> buttons {view};
        // Checked for each item, so one list can mix cards that offer Remove with cards that only
        // offer View.
        if (item[u"can_delete"].isTrue()) {
            QPushButton *remove
                = maintenanceToolButton(QStringLiteral("Remove"),
                                        QStringLiteral("maintenance-evidence-remove-") + idOf(item),
                                        false, !state.busy(), frame);
            QObject::connect(remove, &QPushButton::clicked, screen,
                             [screen, item] { screen->removeMedia(item); });
            buttons.append(remove);
        }
        inner->addWidget(maintenanceToolRow(buttons, frame));
        column->addWidget(frame);
    }
    // The stretch takes up the spare height, which keeps the cards at the top at their natural
    // size when there are few of them.
    column->addStretch(1);
    return box;
}

// Offers a preview for every document kind and, where `can_email` is set, an email button per kind
// plus one recipient list shared by all of them.
QWidget *maintenanceEvidenceDocuments(MaintenanceEvidenceScreen *screen, QWidget *parent)
{
    const MaintenanceEvidenceState &state = *screen->state();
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
        // The kind's id is all that generate() gets; the same id names the card and its buttons,
        // so these object names are distinct as long as the ids are.
        QObject::connect(preview, &QPushButton::clicked, screen,
                         [screen, id] { screen->generate(id); });
        QList<QWidget *> buttons {preview};
        if (canEmail) {
            // Emailing needs at least one selected recipient. The selection is read here, at build
            // time, so ticking the first recipient enables the button only once the column has
            // been built again.
            QPushButton *send = maintenanceToolButton(
                QStringLiteral("Email PDF"), QStringLiteral("maintenance-evidence-email-") + id,
                true, !state.busy() && !state.selectedRecipients().isEmpty(), frame);
            QObject::connect(send, &QPushButton::clicked, screen,
                             [screen, id] { screen->email(id); });
            buttons.append(send);
        }
        inner->addWidget(maintenanceToolRow(buttons, frame));
        column->addWidget(frame);
    }
    // The same flag that adds the email buttons adds the recipients, so neither appears without
    // the other.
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
            // The name is the first line and the email address the second. The tick comes from the
            // state's selection, which is how a choice survives a rebuild of the column.
            QCheckBox *tick
                = check(maintenanceText(recipient[u"label"]), maintenanceText(recipient[u"email"]),
                        QStringLiteral("maintenance-evidence-recipient-") + id,
                        state.selectedRecipients().contains(id), !state.busy(), box);
            // Only the id and the new tick go to the state. The parameter `ticked` is the box's
            // value after the click, so unticking passes false and no separate removal path is
            // needed.
            QObject::connect(tick, &QCheckBox::toggled, screen, [screen, id](bool ticked) {
                screen->state()->tickRecipient(id, ticked);
            });
            column->addWidget(tick);
        }
    }
    column->addStretch(1);
    return box;
}

// Shows the handover notes as cards, in the order the data gives them. Without `can_edit` the
// column is read-only: neither the add button nor the row of buttons on each card is created.
QWidget *maintenanceEvidenceNotes(MaintenanceEvidenceScreen *screen, QWidget *parent)
{
    const MaintenanceEvidenceState &state = *screen->state();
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
        // An empty optional asks editNote() for a new note; the Edit button below passes an
        // existing note to the same method.
        QObject::connect(add, &QPushButton::clicked, screen,
                         [screen] { screen->editNote(std::nullopt); });
        column->addWidget(maintenanceToolRow({add}, box));
    }
    const QList<MaintenanceValue> notes = maintenanceObjects(data[u"items"]);
    if (notes.isEmpty())
        column->addWidget(
            maintenanceToolLabel(QStringLiteral("No handover notes yet."), box, 13, 400, true));
    for (const MaintenanceValue &note : notes) {
        const QString id = idOf(note);
        // This one flag drives the status label, the resolution block and the meaning of the flip
        // button, so the three agree within a card.
        const bool cleared = note[u"cleared"].isTrue();
        QFrame *frame = card(box, QStringLiteral("maintenance-evidence-note-") + id);
        auto *inner = new QVBoxLayout(frame);
        inner->addWidget(new MaintenanceStatus(
            cleared ? QStringLiteral("Resolved") : QStringLiteral("Open"), frame));
        QLabel *text = maintenanceToolLabel(maintenanceText(note[u"notes"]), frame);
        // Labels are not selectable by default; this lets a reader mark and copy the note's text
        // with the mouse.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(text);
        inner->addWidget(maintenanceToolLabel(maintenanceText(note[u"created_by"])
                                                  + QStringLiteral(" · ")
                                                  + maintenanceDateTime(note[u"created_at"]),
                                              frame, 12, 400, true));
        const QString resolution = maintenanceText(note[u"clear_notes"]);
        // Both conditions matter: an open note that still carries `clear_notes` does not show
        // them, and a note resolved without any text gets no empty block or stray rule.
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
            QObject::connect(edit, &QPushButton::clicked, screen,
                             [screen, note] { screen->editNote(note); });
            // One button serves both directions. Its label and object name follow the state at
            // build time: an open note with id 7 gets "Resolve" and the name
            // maintenance-evidence-resolve-7, a resolved one "Reopen" and
            // maintenance-evidence-reopen-7.
            QPushButton *flip = maintenanceToolButton(
                cleared ? QStringLiteral("Reopen") : QStringLiteral("Resolve"),
                (cleared ? QStringLiteral("maintenance-evidence-reopen-")
                         : QStringLiteral("maintenance-evidence-resolve-"))
                    + id,
                false, enabled, frame);
            // `cleared` is captured along with the note, so a click does what the label promised
            // when the card was built.
            QObject::connect(flip, &QPushButton::clicked, screen, [screen, note, cleared] {
                if (!cleared) {
                    // Resolving goes through the note editor, with true as the second argument,
                    // whereas reopening needs no further input and is sent at once.
                    screen->editNote(note, true);
                    return;
                }
                // The change is sent straight to the state under the key `comment_id`. It takes
                // the raw `id` value from the note, not the text form from idOf(), so the value
                // keeps the type it had in the data.
                screen->state()->mutate(
                    QStringLiteral("reopen"),
                    MaintenanceValue::map({{QStringLiteral("comment_id"), note[u"id"]}}));
            });
            QPushButton *remove = maintenanceToolButton(
                QStringLiteral("Delete"), QStringLiteral("maintenance-evidence-delete-") + id,
                false, enabled, frame);
            QObject::connect(remove, &QPushButton::clicked, screen,
                             [screen, note] { screen->deleteNote(note); });
            inner->addWidget(maintenanceToolRow({edit, flip, remove}, frame));
        }
        column->addWidget(frame);
    }
    column->addStretch(1);
    return box;
}

// Builds two sections: copying questions from another guide, present only with `can_copy`, and the
// searchable work order history, which is always there. Every filter follows the same pattern:
// write the choice into the state, then call load().
QWidget *maintenanceEvidenceGuideTools(MaintenanceEvidenceScreen *screen, QWidget *parent)
{
    MaintenanceEvidenceState &state = *screen->state();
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
        // A blank first entry stands for no source. It is current from the start, since a combo
        // box selects the first item it is given, and it stays so unless a guide below matches
        // `sourceId`.
        source->addItem(QString(), QVariant());
        for (const MaintenanceValue &guide : maintenanceObjects(data[u"sources"])) {
            source->addItem(maintenanceText(guide[u"label"]), idOf(guide));
            // The item was just appended, so its index is count() - 1: the first guide after the
            // blank entry gives 2 - 1 = 1. An unset `sourceId` equals no id.
            if (state.sourceId == idOf(guide))
                source->setCurrentIndex(source->count() - 1);
        }
        source->setEnabled(enabled);
        // `activated` fires when the user picks an entry, not when code calls setCurrentIndex(),
        // so restoring a selection cannot start a load. It also fires when the current entry is
        // picked again, which clears the ticks and reloads.
        QObject::connect(source, &QComboBox::activated, screen, [screen, source](int index) {
            const QString id = source->itemData(index).toString();
            // The blank entry holds an invalid QVariant, whose toString() is empty, and that turns
            // into an unset source.
            screen->state()->sourceId = id.isEmpty() ? std::nullopt : std::optional(id);
            // Ticked questions belong to the source they were read from, so they are dropped when
            // a source is picked. Both changes are made before load() is called.
            screen->state()->clearQuestions();
            screen->state()->load();
        });
        column->addWidget(source);
        for (const MaintenanceValue &question : maintenanceObjects(data[u"source_questions"])) {
            const QString id = idOf(question);
            // The requirements become the subtitle. A question with both flags reads "Must pass ·
            // Photo required on Yes" on its second line; with neither, the joined text is empty
            // and check() leaves that line out.
            QStringList tags;
            if (question[u"required_yes"].isTrue())
                tags.append(QStringLiteral("Must pass"));
            if (question[u"photo_required_on_yes"].isTrue())
                tags.append(QStringLiteral("Photo required on Yes"));
            QCheckBox *tick = check(maintenanceText(question[u"label"]), tags.join(u" · "),
                                    QStringLiteral("maintenance-evidence-question-") + id,
                                    state.selectedQuestions().contains(id), enabled, box);
            QObject::connect(tick, &QCheckBox::toggled, screen, [screen, id](bool ticked) {
                screen->state()->tickQuestion(id, ticked);
            });
            column->addWidget(tick);
        }
        // Copying needs an idle state, a chosen source and at least one ticked question. As with
        // the email button, these are judged when the column is built.
        QPushButton *copy = maintenanceToolButton(
            QStringLiteral("Copy selected questions"), QStringLiteral("maintenance-evidence-copy"),
            true, enabled && state.sourceId && !state.selectedQuestions().isEmpty(), box);
        QObject::connect(copy, &QPushButton::clicked, screen,
                         [screen] { screen->copyQuestions(); });
        column->addWidget(maintenanceToolRow({copy}, box));
        auto *rule = new QFrame(box);
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
    }
    column->addWidget(maintenanceToolLabel(QStringLiteral("Work order history"), box, 14, 600));
    // Starts with the search text held in the state, so the last submitted search is still visible
    // after a rebuild.
    auto *search = new QLineEdit(state.search, box);
    search->setObjectName(QStringLiteral("maintenance-evidence-search"));
    search->setPlaceholderText(QStringLiteral("Search asset or work details"));
    search->setEnabled(enabled);
    auto *go = new QToolButton(box);
    go->setObjectName(QStringLiteral("maintenance-evidence-search-go"));
    go->setIcon(maintenanceIcon(QStringLiteral("search"), CV::ink(box)));
    go->setToolTip(QStringLiteral("Search history"));
    go->setEnabled(enabled);
    // Shared by the button and the Return key so that both submit in the same way. The text is
    // trimmed first: "  pump " is searched as "pump", and blanks alone become an empty search.
    const auto searchHistory = [screen, search] {
        screen->state()->search = search->text().trimmed();
        screen->state()->load();
    };
    QObject::connect(go, &QToolButton::clicked, screen, searchHistory);
    QObject::connect(search, &QLineEdit::returnPressed, screen, searchHistory);
    search->setMinimumWidth(260);
    column->addWidget(maintenanceToolRow({search, go}, box));
    auto *status = new QComboBox(box);
    status->setObjectName(QStringLiteral("maintenance-evidence-status"));
    // "All statuses" carries an empty string, which is what the state's `status` holds when no
    // filter is set. The asset filter below marks "all" differently, with an unset optional.
    status->addItem(QStringLiteral("All statuses"), QString());
    for (const auto &[value, label] : maintenanceSectionFilters(MaintenanceSection::orders)) {
        status->addItem(label, value);
        if (value == state.status)
            status->setCurrentIndex(status->count() - 1);
    }
    status->setEnabled(enabled);
    QObject::connect(status, &QComboBox::activated, screen, [screen, status](int index) {
        screen->state()->status = status->itemData(index).toString();
        screen->state()->load();
    });
    auto *asset = new QComboBox(box);
    asset->setObjectName(QStringLiteral("maintenance-evidence-asset"));
    // "All assets" has an invalid QVariant as its data, so it can be told apart from every real
    // choice, whose data is always a valid value.
    asset->addItem(QStringLiteral("All assets"), QVariant());
    // The choices come from the screen's bootstrap data, not from the loaded history, so the list
    // does not shrink to the assets on the current page of results.
    for (const MaintenanceChoice &choice : state.screen().bootstrap.assets) {
        asset->addItem(choice.label, choice.id);
        if (state.assetId == choice.id)
            asset->setCurrentIndex(asset->count() - 1);
    }
    asset->setEnabled(enabled);
    QObject::connect(asset, &QComboBox::activated, screen, [screen, asset](int index) {
        const QVariant id = asset->itemData(index);
        // isValid() is tested rather than the text, so only the "All assets" entry unsets the
        // filter.
        screen->state()->assetId = id.isValid() ? std::optional(id.toString()) : std::nullopt;
        screen->state()->load();
    });
    // The start day decides whether a range is shown at all. The end day is read with a fallback,
    // so a missing one does not throw as value() would.
    const QString range = state.startDay ? maintenanceDate(*state.startDay) + QStringLiteral(" – ")
            + maintenanceDate(state.endDay.value_or(QString()))
                                         : QStringLiteral("Any date");
    QPushButton *dates = maintenanceToolButton(range, QStringLiteral("maintenance-evidence-dates"),
                                               false, enabled, box);
    QObject::connect(dates, &QPushButton::clicked, screen, [screen] { screen->pickDates(); });
    QList<QWidget *> filters {status, asset, dates};
    // Clearing is offered only while a range is set; otherwise the row ends with the date button.
    if (state.startDay) {
        QPushButton *clear = maintenanceToolButton(
            QStringLiteral("Clear dates"), QStringLiteral("maintenance-evidence-clear-dates"),
            false, enabled, box);
        QObject::connect(clear, &QPushButton::clicked, screen, [screen] {
            // Both ends are reset before the single load, so no request is made with half a range.
            screen->state()->startDay.reset();
            screen->state()->endDay.reset();
            screen->state()->load();
        });
        filters.append(clear);
    }
    column->addWidget(maintenanceToolRow(filters, box));
    const QList<MaintenanceValue> items = maintenanceObjects(data[u"items"]);
    if (items.isEmpty())
        column->addWidget(maintenanceToolLabel(
            QStringLiteral("No work orders match these filters."), box, 13, 400, true));
    for (const MaintenanceValue &item : items) {
        const QString id = idOf(item);
        // Each order is one button with three lines: id and title, subtitle, then status and
        // creation time. It passes true for enabled, so an order can be opened even while the
        // state is busy.
        QPushButton *order = maintenanceToolButton(
            maintenanceHistoryDisplayId(item[u"id"]) + QStringLiteral(" · ")
                + maintenanceText(item[u"title"]) + u'\n' + maintenanceText(item[u"subtitle"])
                + u'\n' + maintenanceText(item[u"status"]) + QStringLiteral(" · ")
                + maintenanceDateTime(item[u"data"][u"created_at"]),
            QStringLiteral("maintenance-evidence-order-") + id, false, true, box);
        // Appended to the style the button already has; setting the new rule alone would discard
        // that style.
        order->setStyleSheet(order->styleSheet()
                             + QStringLiteral("QPushButton{text-align:left;padding:8px 14px}"));
        // Reserves room for the three lines plus 24 pixels, of which the padding above takes 8 at
        // the top and 8 at the bottom. With a line spacing of 17 the minimum is 17 * 3 + 24 = 75.
        order->setMinimumHeight(order->fontMetrics().lineSpacing() * 3 + 24);
        QObject::connect(order, &QPushButton::clicked, screen,
                         [screen, id] { screen->openOrder(id); });
        column->addWidget(order);
    }
    const MaintenanceValue &next = data[u"next_cursor"];
    // A null cursor means there is no further page, and then no button is created.
    if (!next.isNull()) {
        QPushButton *more = maintenanceToolButton(QStringLiteral("Load more work orders"),
                                                  QStringLiteral("maintenance-evidence-more"),
                                                  false, !state.loading() && enabled, box);
        // The cursor is copied out as text because `next` only refers into the state's data, which
        // a later load may replace before the click comes.
        const QString cursor = maintenanceText(next);
        // Passing the cursor asks for the following page; the filters above call load() without
        // one and so start again from the beginning.
        QObject::connect(more, &QPushButton::clicked, screen,
                         [screen, cursor] { screen->state()->load(cursor); });
        column->addWidget(more);
    }
    column->addStretch(1);
    return box;
}
