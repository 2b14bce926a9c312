/*
 * Builds the page where a maintenance rule's triggers, intervals and reminders are set, with one
 * card per chosen way of counting. Handlers write straight into the draft held by the editor state
 * and then announce the change; they do not touch the other widgets. refresh() brings the page
 * back in line: it compares a fingerprint from shape() with the last one, rebuilds the widgets if
 * it differs, and then lets update() fill in the computed texts. m_cards and m_errors hold plain
 * pointers into the current widgets, so they must be emptied and refilled with each rebuild.
 */
#include "app/maintenance/rules/maintenance_rule_schedule_step.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_details.h"
#include "app/maintenance/rules/maintenance_rule_editor_state.h"
#include "app/maintenance/rules/maintenance_rule_guide_picker.h"
#include "app/maintenance/rules/maintenance_rule_start_picker.h"
#include "app/maintenance/rules/maintenance_rule_timeline.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One selectable way of counting. The kind string is the key passed to the draft's has() and
// setKind() and is also built into object names, so changing it breaks more than the label.
struct KindLook
{
    QString kind, label, description, icon;
};

// typesPanel() makes its buttons in this order, so the order here is the order on screen.
const QList<KindLook> kKindLooks {
    {QStringLiteral("hours"), QStringLiteral("Engine hours"),
     QStringLiteral("Counts engine running hours"), QStringLiteral("schedule")},
    {QStringLiteral("km"), QStringLiteral("Distance"),
     QStringLiteral("Counts kilometres travelled"), QStringLiteral("speed")},
    {QStringLiteral("time"), QStringLiteral("Calendar"),
     QStringLiteral("Counts days, weeks or months"), QStringLiteral("calendar_month")},
};

// Looks the icon up in the table above. A kind that is not in the table gets "schedule", the same
// icon as engine hours, rather than an empty one.
QString scheduleKindIcon(const QString &kind)
{
    for (const KindLook &look : kKindLooks)
        if (look.kind == kind)
            return look.icon;
    return QStringLiteral("schedule");
}

// Picks the colour by reading the wording that maintenanceRuleDueAt() returned. "Passed" must
// match the whole text, while "Due now" may stand anywhere in it. Any text not recognised here
// turns green, so rewording those phrases elsewhere without changing this would show an overdue
// service as fine.
QColor dueColour(const QString &text, const QWidget *context)
{
    if (text == u"Passed")
        return kMaintenanceRed;
    if (text.contains(u"Due now"))
        return kMaintenanceAmber;
    if (text == kMaintenanceNoValue)
        return CV::muted(context);
    return kMaintenanceGreen;
}

// Makes a pill style with the full colour for the text and the same colour at 10% opacity behind
// it. The fill is written as HexArgb because the plain name() form drops the alpha, which would
// give a solid block with text of the same colour on it.
QString tintedBackground(const QColor &colour)
{
    QColor fill = colour;
    fill.setAlphaF(0.10);
    return QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;padding:3px 8px}")
        .arg(fill.name(QColor::HexArgb), colour.name());
}

// Builds the shared card frame: an icon badge, a title with a subtitle under it, and a column that
// the caller goes on filling. basisCard() finds the header and the subtitle label by their
// position in these layouts, using unchecked casts, so adding or reordering items here means
// changing the indexes there.
QWidget *titledCard(const QString &icon, const QString &title, const QString &subtitle,
                    QWidget *parent)
{
    QFrame *card = maintenanceRulePanelCard(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *badge = new QLabel(card);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    QColor accent = maintenanceAccent(parent);
    QColor fill = accent;
    fill.setAlphaF(0.12);
    badge->setStyleSheet(
        QStringLiteral("background:%1;border-radius:10px").arg(fill.name(QColor::HexArgb)));
    badge->setPixmap(maintenanceIcon(icon, accent, 19).pixmap(19));
    head->addWidget(badge);
    auto *words = new QVBoxLayout;
    words->addWidget(maintenanceRuleLabel(title, card, 15, 700));
    QLabel *sub = maintenanceRuleLabel(subtitle, card, 12.5);
    sub->setWordWrap(true);
    words->addWidget(sub);
    head->addLayout(words, 1);
    column->addLayout(head);
    return card;
}

} // namespace

// Sums a basis up in one line from its first interval; further intervals are just counted. A
// calendar basis with two intervals, the first "6" with unit "months", and a tolerance of "2" with
// unit code "1" gives "Every 6 months + 1 more · notify 2 weeks before". If the first value is
// blank the hint is returned, even when later intervals are filled in.
QString maintenanceRuleBasisSummary(const MaintenanceRuleBasisDraft &basis)
{
    if (basis.intervals.isEmpty() || basis.intervals.first().value.trimmed().isEmpty())
        return QStringLiteral("Set the interval below");
    const MaintenanceRuleIntervalDraft &first = basis.intervals.first();
    // Calendar intervals read "Every" whatever their mode says, since their row offers no mode to
    // choose. For meters, a mode other than "every" reads "After".
    const QString verb = basis.calendar() || first.mode == u"every" ? QStringLiteral("Every")
                                                                    : QStringLiteral("After");
    QString text = verb + u' ' + first.value.trimmed() + u' '
        + (basis.calendar() ? first.timeUnit : basis.unit());
    if (basis.intervals.size() > 1)
        text += QStringLiteral(" + ") + QString::number(basis.intervals.size() - 1)
            + QStringLiteral(" more");
    if (!basis.tolerance.trimmed().isEmpty()) {
        QString unit = basis.unit();
        // Calendar tolerances carry their own unit as a code, separate from the interval's unit.
        // The codes match those in the tolerance box of basisCard(), and an unknown code falls
        // back to days in both places.
        if (basis.calendar())
            unit = basis.toleranceUnit == u"1" ? QStringLiteral("weeks")
                : basis.toleranceUnit == u"2"  ? QStringLiteral("months")
                                               : QStringLiteral("days");
        text += QStringLiteral(" \u00b7 notify ") + basis.tolerance.trimmed() + u' ' + unit
            + QStringLiteral(" before");
    }
    return text;
}

// Builds the small text next to the guide button. Existing guides with 4 and 3 questions plus one
// new guide give "7 questions + 1 new guide"; a guide without a count adds 0. The row is read with
// at(), so the caller must pass an index that exists, as update() does by bounding its loop.
QString maintenanceRuleQuestionsChip(const QHash<QString, qint64> &counts,
                                     const MaintenanceRuleBasisDraft &basis, qsizetype row)
{
    const MaintenanceRuleIntervalDraft &interval = basis.intervals.at(row);
    QStringList parts;
    if (!interval.guideIds.empty()) {
        qint64 total = 0;
        for (const QString &id : interval.guideIds)
            total += counts.value(id, 0);
        parts.append(QString::number(total)
                     + (total == 1 ? QStringLiteral(" question") : QStringLiteral(" questions")));
    }
    if (!interval.newGuides.isEmpty()) {
        const qsizetype k = interval.newGuides.size();
        parts.append(QStringLiteral("+ ") + QString::number(k) + QStringLiteral(" new ")
                     + (k == 1 ? QStringLiteral("guide") : QStringLiteral("guides")));
    }
    return parts.join(u' ');
}

namespace {

// Joins the names of the chosen guides for the button. They come out in the order of the guides
// list, not in the order they were picked, with new guide names last. A chosen id that is not in
// the list is left out of the text but stays in the draft.
QString guideList(const MaintenanceRuleIntervalDraft &interval,
                  const QList<MaintenanceChoice> &guides)
{
    QStringList names;
    for (const MaintenanceChoice &guide : guides)
        if (interval.guideIds.count(guide.id))
            names.append(guide.label);
    names.append(interval.newGuides);
    return names.join(QStringLiteral(", "));
}

} // namespace

MaintenanceRuleScheduleStep::MaintenanceRuleScheduleStep(MaintenanceRuleEditorState *state,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("maintenance-rule-schedule-step"));
    // A click on the page's own background takes the focus out of a text field. rebuild() also
    // parks the focus on this widget.
    setFocusPolicy(Qt::ClickFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    // Builds the first set of widgets. The fingerprint starts with "r" or "o", so it differs from
    // the empty m_shape and the first call goes through rebuild().
    refresh();
}

// Fingerprint of what decides which widgets exist and of the values that are written to them only
// while building. Typed text (interval values, tolerance, starting reading) and chosen guides are
// left out on purpose: including them would replace the field under the user's cursor at each
// keystroke. Whatever new setting changes the widgets built must be added here, or refresh() keeps
// the old ones.
QString MaintenanceRuleScheduleStep::shape() const
{
    const MaintenanceRuleScheduleDraft &draft = *m_state->schedule();
    // Absent options add an empty part, so each of these six keeps its place. Repeating with
    // catch-up, no loading, no error, type "0" and not saving gives "r|c|||0|".
    QStringList parts {draft.repeat ? QStringLiteral("r") : QStringLiteral("o"),
                       draft.catchUp ? QStringLiteral("c") : QString(),
                       m_state->loadingMeters() ? QStringLiteral("l") : QString(),
                       m_state->metersError().value_or(QString()),
                       m_state->type,
                       m_state->saving() ? QStringLiteral("s") : QString()};
    if (draft.meters) {
        // The asset, whether it reports hours or distance, and the meter ids go in because the
        // meter boxes and the kind buttons are filled from them while building.
        parts.append(draft.meters->assetId + (draft.meters->meterKinds ? u'k' : u'-'));
        for (const MaintenanceRuleMeter &meter : draft.meters->meters)
            parts.append(meter.id);
    }
    // The start date, the chosen meter and the open timeline are set when the card is built and
    // not by update(), so a change in them has to force a rebuild.
    for (const MaintenanceRuleBasisDraft &basis : draft.bases())
        parts << basis.kind << QString::number(basis.intervals.size())
              << (basis.timelineOpen ? QStringLiteral("t") : QString())
              << basis.meterInput.value_or(QString()) << basis.toleranceUnit
              << (basis.startDate ? basis.startDate->toString(Qt::ISODate) : QString());
    for (const MaintenanceRuleBasisDraft &basis : draft.bases())
        for (const MaintenanceRuleIntervalDraft &interval : basis.intervals)
            parts << interval.mode << interval.timeUnit;
    return parts.join(u'|');
}

// The entry point for bringing the page in line with the draft. shape(), rebuild() and update()
// use m_state without a check, so they rely on being reached through here. A call with nothing
// changed is cheap, as it just refills the texts.
void MaintenanceRuleScheduleStep::refresh()
{
    if (!m_state)
        return;
    const QString now = shape();
    if (now != m_shape) {
        // Stored before the rebuild, so a nested call made while the widgets are being built sees
        // the new fingerprint and does not start a second rebuild.
        m_shape = now;
        rebuild();
    }
    update();
}

// Announces a change that a handler has just written to the draft. It does not call refresh()
// itself. Handlers call it last and use no draft pointer afterwards, since what answers the
// notification may alter the draft or replace the widgets.
void MaintenanceRuleScheduleStep::edited()
{
    m_state->schedule()->notify();
}

// Makes a hidden red label and registers it in m_errors. The key is kept in the "field" property,
// and update() uses it to look up the message, so it must equal the key under which the state
// reports the problem, such as "maintenance-rule-hours-interval-0".
QLabel *MaintenanceRuleScheduleStep::errorLabel(const QString &key, QWidget *parent)
{
    QLabel *label = maintenanceRuleLabel(QString(), parent, 11.5);
    label->setObjectName(key + QStringLiteral("-error"));
    label->setProperty("field", key);
    setMaintenanceTextColour(label, kMaintenanceRed);
    label->setWordWrap(true);
    label->hide();
    m_errors.append(label);
    return label;
}

// Throws the widgets away and builds new ones from the draft. The new summary, due and error
// labels are still blank at the end, so update() has to follow, as it does in refresh().
void MaintenanceRuleScheduleStep::rebuild()
{
    // The old fields go: keep the focus and the scroll position where they
    // were rather than on whatever field comes next.
    QScrollArea *area = nullptr;
    // Walks up the parents to the nearest scroll area. There may be none, and then the scroll
    // position is simply not handled.
    for (QWidget *above = parentWidget(); above && !area; above = above->parentWidget())
        area = qobject_cast<QScrollArea *>(above);
    const int scrolled = area ? area->verticalScrollBar()->value() : 0;
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // Put off to the next turn of the event loop, because the scroll bar's range does not yet fit
    // the new content and a value set now could be cut short. With the area as context, the call
    // is dropped if the area is destroyed first.
    if (area)
        QTimer::singleShot(0, area,
                           [area, scrolled] { area->verticalScrollBar()->setValue(scrolled); });
    // Both lists point at widgets that are about to go. Clearing them first keeps update() from
    // writing to deleted labels.
    m_cards.clear();
    m_errors.clear();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // Out of the tree at once, so that nothing finds the old fields.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deletion waits for the event loop, because a rebuild may have been started from a
            // signal of one of these very widgets, and that widget must outlive its own handler.
            widget->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget inside it, so the two are
        // released separately. The stretch at the end is an item without a widget.
        delete item;
    }
    m_column->addWidget(typesPanel());
    for (int i = 0; i < m_state->schedule()->bases().size(); ++i)
        m_column->addWidget(basisCard(i));
    m_column->addStretch(1);
}

// Builds the top card: the kind buttons, meter notices, the place for the overall problem, and the
// repeat settings. It also sets m_problem, which update() writes to without a null check, so this
// has to run in each rebuild.
QWidget *MaintenanceRuleScheduleStep::typesPanel()
{
    MaintenanceRuleScheduleDraft &draft = *m_state->schedule();
    QWidget *card
        = titledCard(QStringLiteral("tune"), QStringLiteral("Service based upon"),
                     QStringLiteral("Choose what triggers a service. With more than one, it is "
                                    "due at whichever comes first."),
                     this);
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    // As long as no meter data is there, the asset is taken to report hours and distance, so those
    // buttons are not greyed out while loading or after a failed load.
    const bool meterKinds = !draft.meters || draft.meters->meterKinds;
    auto *grid = new QWidget(card);
    auto *gridLayout = new QHBoxLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(14);
    for (const KindLook &look : kKindLooks) {
        auto *kind = new QPushButton(maintenanceIcon(look.icon, maintenanceAccent(this), 20),
                                     look.label + u'\n' + look.description, grid);
        kind->setObjectName(QStringLiteral("maintenance-rule-kind-") + look.kind);
        kind->setCheckable(true);
        kind->setChecked(draft.has(look.kind));
        kind->setMinimumHeight(56);
        // The calendar needs no meter and so stays available for assets that report neither hours
        // nor distance.
        const bool enabled = look.kind == u"time" || meterKinds;
        kind->setEnabled(enabled && !m_state->saving());
        // Flips what the draft says rather than reading the button's checked state, which Qt has
        // already toggled by the time of the click. The kind is captured by value because the loop
        // variable is gone by then.
        connect(kind, &QPushButton::clicked, this, [this, kind = look.kind] {
            MaintenanceRuleScheduleDraft &schedule = *m_state->schedule();
            schedule.setKind(kind, !schedule.has(kind));
        });
        gridLayout->addWidget(kind, 1);
    }
    column->addWidget(grid);
    if (!meterKinds) {
        // A rule may still hold a meter kind that its asset no longer reports. Its button is
        // disabled, so it cannot be switched off here, but the remove button on its card still
        // works.
        const bool kept = draft.has(QStringLiteral("hours")) || draft.has(QStringLiteral("km"));
        QLabel *note = maintenanceRuleLabel(
            kept ? QStringLiteral(
                "This asset does not report engine hours or distance. The rule keeps the "
                "ones it was saved with, but none can be added.")
                 : QStringLiteral("This asset does not report engine hours or distance."),
            card, 12);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (m_state->metersError()) {
        auto *row = new QHBoxLayout;
        QLabel *message = maintenanceRuleLabel(*m_state->metersError(), card, 12.5);
        setMaintenanceTextColour(message, kMaintenanceRed);
        row->addWidget(message, 1);
        auto *retry = new QPushButton(QStringLiteral("Try again"), card);
        retry->setObjectName(QStringLiteral("maintenance-rule-meters-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { m_state->loadMeters(); });
        row->addWidget(retry);
        column->addLayout(row);
    }
    m_problem = maintenanceRuleLabel(QString(), card, 12.5);
    m_problem->setObjectName(QStringLiteral("maintenance-rule-schedule-problem"));
    setMaintenanceTextColour(m_problem, kMaintenanceRed);
    m_problem->hide();
    column->addWidget(m_problem);
    if (!draft.bases().isEmpty()) {
        auto *box = new QFrame(card);
        // The style selects this frame by name. A bare QFrame selector would also hit the labels
        // inside, because QLabel derives from QFrame.
        box->setObjectName(QStringLiteral("scheduleBox"));
        box->setStyleSheet(QStringLiteral("QFrame#scheduleBox{background:%1;border-radius:10px}")
                               .arg(CV::field(this).name()));
        auto *inner = new QVBoxLayout(box);
        auto *row = new QHBoxLayout;
        row->addWidget(maintenanceRuleLabel(QStringLiteral("Schedule"), box, 13, 600));
        auto *repeat = new QPushButton(maintenanceIcon(QStringLiteral("repeat"), CV::ink(this), 18),
                                       QStringLiteral("Repeat"), box);
        repeat->setObjectName(QStringLiteral("maintenance-rule-repeat"));
        auto *once
            = new QPushButton(maintenanceIcon(QStringLiteral("looks_one"), CV::ink(this), 18),
                              QStringLiteral("One-time"), box);
        once->setObjectName(QStringLiteral("maintenance-rule-one-time"));
        for (QPushButton *button : {repeat, once}) {
            button->setCheckable(true);
            // Auto-exclusive buttons form a group through their common parent, here the box, so
            // checking one unchecks the other. The handlers use clicked, which setChecked() below
            // does not emit, so building the page counts as no edit.
            button->setAutoExclusive(true);
            row->addWidget(button);
        }
        repeat->setChecked(draft.repeat);
        once->setChecked(!draft.repeat);
        connect(repeat, &QPushButton::clicked, this, [this] {
            m_state->schedule()->repeat = true;
            edited();
        });
        connect(once, &QPushButton::clicked, this, [this] {
            m_state->schedule()->repeat = false;
            // The catch-up box exists just for repeating schedules. Without this reset, a one-time
            // schedule would keep the flag with nothing on screen to show it or turn it off.
            m_state->schedule()->catchUp = false;
            edited();
        });
        row->addStretch(1);
        inner->addLayout(row);
        if (draft.repeat) {
            auto *catchUp = new QCheckBox(QStringLiteral("Catch up missed cycles"), box);
            catchUp->setObjectName(QStringLiteral("maintenance-rule-catch-up"));
            catchUp->setChecked(draft.catchUp);
            catchUp->setToolTip(QStringLiteral(
                "Skip ahead to the current cycle instead of staying on a missed one."));
            // Connected after setChecked(), because toggled is also emitted for changes made in
            // code and would otherwise report an edit while building.
            connect(catchUp, &QCheckBox::toggled, this, [this](bool on) {
                m_state->schedule()->catchUp = on;
                edited();
            });
            inner->addWidget(catchUp);
        }
        inner->addWidget(
            maintenanceRuleLabel(QStringLiteral("Applies to every service type."), box, 11.5));
        column->addWidget(box);
    }
    return card;
}

// Builds the card for one basis and records in a Card the widgets that update() will write to. The
// basis reference is good during building alone: the handlers capture the kind and look the basis
// up again, as it may have been removed or moved since.
QWidget *MaintenanceRuleScheduleStep::basisCard(int index)
{
    MaintenanceRuleScheduleDraft &draft = *m_state->schedule();
    const MaintenanceRuleBasisDraft &basis = draft.bases().at(index);
    const QString kind = basis.kind;
    const QString key = QStringLiteral("maintenance-rule-") + kind;
    Card card;
    card.kind = kind;
    QWidget *box = titledCard(scheduleKindIcon(kind), basis.label(), QString(), this);
    box->setObjectName(key + QStringLiteral("-card"));
    // The style sheet addresses the card by its object name. As that name has just changed, the
    // selector has to change with it or the card loses its look.
    box->setStyleSheet(
        box->styleSheet().replace(QStringLiteral("#panel"), u'#' + box->objectName()));
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    auto *head = static_cast<QHBoxLayout *>(column->itemAt(0)->layout());
    // Header item 1 is the column of words, and its item 1 is the subtitle, passed in empty above.
    // update() writes the summary there.
    card.summary = static_cast<QLabel *>(
        static_cast<QVBoxLayout *>(head->itemAt(1)->layout())->itemAt(1)->widget());
    card.summary->setObjectName(key + QStringLiteral("-summary"));
    auto *remove = new QToolButton(box);
    remove->setObjectName(key + QStringLiteral("-remove-type"));
    remove->setToolTip(QStringLiteral("Remove ") + basis.label().toLower());
    remove->setIcon(maintenanceIcon(QStringLiteral("delete_outline"), CV::muted(this), 18));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this,
            [this, kind] { m_state->schedule()->setKind(kind, false); });
    head->addWidget(remove, 0, Qt::AlignTop);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    int row = 0;
    // Adds one labelled line to the form and moves the row counter on. It captures by reference,
    // so it must not be kept beyond this call; the same goes for fieldBox below.
    const auto addRow = [&](const QString &label, QWidget *control) {
        form->addWidget(maintenanceRuleLabel(label, box, 13, 600), row, 0, Qt::AlignTop);
        form->addWidget(control, row, 1);
        ++row;
    };
    // Stacks a field, an optional note and the error label for its key, so a message appears right
    // under the field it belongs to.
    const auto fieldBox = [&](QWidget *field, const QString &fieldKey, const QString &note = {}) {
        auto *holder = new QWidget(box);
        auto *line = new QVBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(field);
        if (!note.isEmpty())
            line->addWidget(maintenanceRuleLabel(note, holder, 11.5));
        line->addWidget(errorLabel(fieldKey, holder));
        return holder;
    };
    if (basis.calendar()) {
        auto *start = new QPushButton(
            maintenanceIcon(QStringLiteral("calendar_month"), CV::ink(this), 18),
            basis.startDate
                ? maintenanceDate(MaintenanceValue(basis.startDate->toString(Qt::ISODate)))
                : QStringLiteral("Choose a date"),
            box);
        start->setObjectName(key + QStringLiteral("-start"));
        start->setFixedWidth(230);
        connect(start, &QPushButton::clicked, this, [this, kind] {
            const MaintenanceRuleBasisDraft *current = m_state->schedule()->basis(kind);
            // The lambda captures nothing and takes its data as parameters, because parameters are
            // copied into the coroutine and live across the co_await, whereas captures would die
            // with the temporary lambda. The QPointer shows whether the page was destroyed while
            // the date was being picked.
            [](QPointer<MaintenanceRuleScheduleStep> self, QString kind,
               std::optional<QDate> from) -> QCoro::Task<void> {
                const std::optional<QDate> day = co_await pickMaintenanceRuleStartDate(self, from);
                if (!self || !day || !self->m_state)
                    co_return;
                // The basis is looked up again after the wait, since it may have been removed in
                // the meantime. No chosen day leaves the draft as it was.
                if (MaintenanceRuleBasisDraft *basis = self->m_state->schedule()->basis(kind)) {
                    basis->startDate = day;
                    self->edited();
                }
            }(this, kind, current ? current->startDate : std::nullopt);
        });
        addRow(QStringLiteral("Start date"), fieldBox(start, key + QStringLiteral("-start")));
    } else {
        auto *meterRow = new QWidget(box);
        auto *line = new QHBoxLayout(meterRow);
        line->setContentsMargins(0, 0, 0, 0);
        auto *meter = new QComboBox(meterRow);
        meter->setObjectName(key + QStringLiteral("-meter"));
        meter->setFixedWidth(230);
        meter->setPlaceholderText(m_state->loadingMeters() ? QStringLiteral("Loading meters\u2026")
                                                           : QStringLiteral("Choose a meter"));
        bool listed = false;
        if (draft.meters)
            for (const MaintenanceRuleMeter &input : draft.meters->meters) {
                meter->addItem(input.label, input.id);
                listed = listed || input.id == basis.meterInput;
            }
        // A saved meter that is not in the list, or whose list has not arrived, gets an entry of
        // its own. Otherwise the box would look unset although the draft still holds a meter.
        if (basis.meterInput && !listed) {
            const QString label = maintenanceRuleMeterLabel(*basis.meterInput);
            meter->addItem(label == u"Not available" ? QStringLiteral("Saved meter") : label,
                           *basis.meterInput);
        }
        // Index -1 leaves nothing selected, so the placeholder shows. The handler listens to
        // activated, which reports user choices but not this call.
        meter->setCurrentIndex(basis.meterInput ? meter->findData(*basis.meterInput) : -1);
        connect(meter, &QComboBox::activated, this, [this, kind, meter](int chosen) {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind)) {
                target->meterInput = meter->itemData(chosen).toString();
                edited();
            }
        });
        line->addWidget(meter);
        // Stays null on calendar cards, which have no meter; update() checks for that.
        card.reading = maintenanceRuleLabel(QString(), meterRow, 12.5, 600);
        card.reading->setObjectName(key + QStringLiteral("-reading"));
        line->addWidget(card.reading);
        line->addStretch(1);
        addRow(QStringLiteral("Meter"), fieldBox(meterRow, key + QStringLiteral("-meter")));

        auto *starting = new QLineEdit(basis.baseline, box);
        starting->setObjectName(key + QStringLiteral("-starting"));
        starting->setPlaceholderText(QStringLiteral("0"));
        starting->setFixedWidth(170);
        // The starting reading can be typed until a service has been recorded against this basis.
        // After that the note below the field says why it is locked.
        starting->setReadOnly(basis.lastService.has_value());
        // textEdited fires for typing but not for text set by code. The text is stored as typed,
        // with no trimming or number check at this point.
        connect(starting, &QLineEdit::textEdited, this, [this, kind](const QString &text) {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind)) {
                target->baseline = text;
                edited();
            }
        });
        addRow(QStringLiteral("Count from"),
               fieldBox(starting, key + QStringLiteral("-starting"),
                        basis.lastService
                            ? QStringLiteral("Locked once a service is recorded.")
                            : QStringLiteral("Optional. Services count from this reading.")));
    }
    auto *notifyRow = new QWidget(box);
    auto *notifyLine = new QHBoxLayout(notifyRow);
    notifyLine->setContentsMargins(0, 0, 0, 0);
    auto *tolerance = new QLineEdit(basis.tolerance, notifyRow);
    tolerance->setObjectName(key + QStringLiteral("-tolerance"));
    tolerance->setPlaceholderText(QStringLiteral("0"));
    tolerance->setFixedWidth(130);
    connect(tolerance, &QLineEdit::textEdited, this, [this, kind](const QString &text) {
        if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind)) {
            target->tolerance = text;
            edited();
        }
    });
    notifyLine->addWidget(tolerance);
    if (basis.calendar()) {
        auto *unit = new QComboBox(notifyRow);
        unit->setObjectName(key + QStringLiteral("-tolerance-unit"));
        unit->setFixedWidth(112);
        unit->addItem(QStringLiteral("Days"), QStringLiteral("0"));
        unit->addItem(QStringLiteral("Weeks"), QStringLiteral("1"));
        unit->addItem(QStringLiteral("Months"), QStringLiteral("2"));
        // findData() returns -1 for an unknown code, and max() turns that into 0, which selects
        // Days. The draft keeps its own value until the user picks an entry.
        unit->setCurrentIndex(std::max(0, unit->findData(basis.toleranceUnit)));
        connect(unit, &QComboBox::activated, this, [this, kind, unit](int chosen) {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind)) {
                target->toleranceUnit = unit->itemData(chosen).toString();
                edited();
            }
        });
        notifyLine->addWidget(unit);
    } else {
        notifyLine->addWidget(maintenanceRuleLabel(basis.unit(), notifyRow, 12.5));
    }
    notifyLine->addWidget(
        maintenanceRuleLabel(QStringLiteral("before each service is due"), notifyRow, 12.5));
    notifyLine->addStretch(1);
    addRow(QStringLiteral("Notify"), fieldBox(notifyRow, key + QStringLiteral("-tolerance")));

    auto *intervals = new QWidget(box);
    auto *intervalColumn = new QVBoxLayout(intervals);
    intervalColumn->setContentsMargins(0, 0, 0, 0);
    if (!basis.calendar() && basis.lastService) {
        const MaintenanceValue &last = *basis.lastService;
        const QString word
            = kind == u"hours" ? QStringLiteral("hours") : QStringLiteral("kilometres");
        const auto number = [](const MaintenanceValue &value) {
            return maintenanceNumber(value, kMaintenanceNoValue, 1);
        };
        // The reading from the clearing is used if the service is marked cleared and that reading
        // is present. Otherwise the sentence falls back to the reading at which the notification
        // was raised.
        const bool cleared = last[u"cleared"].isTrue() && !last[u"cleared_value"].isNull();
        QLabel *note = maintenanceRuleLabel(
            (cleared ? QStringLiteral("Asset last serviced at ") + number(last[u"cleared_value"])
                     : QStringLiteral("Last service notification was at ") + number(last[u"value"]))
                + u' ' + word + QStringLiteral(", as part of the ") + number(last[u"interval"])
                + u'-' + word + QStringLiteral(" interval."),
            intervals, 12.5);
        note->setObjectName(key + QStringLiteral("-last-service"));
        note->setWordWrap(true);
        intervalColumn->addWidget(note);
    }
    // intervalRow() appends to card.rows as it goes, so row i belongs to interval i. update()
    // depends on this match.
    for (int i = 0; i < basis.intervals.size(); ++i)
        intervalColumn->addWidget(intervalRow(card, i));
    if (m_state->type == u"0") {
        auto *add
            = new QPushButton(maintenanceIcon(QStringLiteral("add"), maintenanceAccent(this), 18),
                              QStringLiteral("Add interval"), intervals);
        add->setObjectName(key + QStringLiteral("-add-interval"));
        // The button is off once there are 50 intervals. The number of intervals is part of
        // shape(), so this is worked out afresh after one is added or removed.
        add->setEnabled(basis.intervals.size() < 50);
        connect(add, &QPushButton::clicked, this, [this, kind] {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind)) {
                target->intervals.append(MaintenanceRuleIntervalDraft {});
                edited();
            }
        });
        intervalColumn->addWidget(add, 0, Qt::AlignLeft);
    }
    addRow(QStringLiteral("Intervals"), intervals);
    column->addLayout(form);

    if (!basis.calendar()) {
        auto *toggle
            = new QPushButton(maintenanceIcon(basis.timelineOpen ? QStringLiteral("unfold_less")
                                                                 : QStringLiteral("timeline"),
                                              maintenanceAccent(this), 18),
                              basis.timelineOpen ? QStringLiteral("Hide service timeline")
                                                 : QStringLiteral("Preview service timeline"),
                              box);
        toggle->setObjectName(key + QStringLiteral("-timeline-toggle"));
        toggle->setFlat(true);
        connect(toggle, &QPushButton::clicked, this, [this, kind] {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind)) {
                // The flag lives in the draft and is part of shape(), so flipping it leads to a
                // rebuild that adds or leaves out the timeline, and an open timeline survives
                // other rebuilds.
                target->timelineOpen = !target->timelineOpen;
                edited();
            }
        });
        column->addWidget(toggle, 0, Qt::AlignLeft);
        if (basis.timelineOpen) {
            auto *content = new QWidget(box);
            content->setObjectName(key + QStringLiteral("-timeline"));
            auto *timeline = new QVBoxLayout(content);
            timeline->setContentsMargins(0, 0, 0, 0);
            card.timelineHint = maintenanceRuleLabel(QString(), content, 12.5);
            card.timelineHint->setWordWrap(true);
            timeline->addWidget(card.timelineHint);
            // Starts without points; update() supplies them. While the timeline is closed,
            // card.track stays null, which is how update() knows to skip it.
            card.track = new MaintenanceTimelineTrack(kind, {}, key + QStringLiteral("-timeline"),
                                                      content);
            timeline->addWidget(card.track);
            column->addWidget(content);
        }
    }
    // The card is copied into the list, so this has to come after the rows and the timeline
    // pointers are set. Later changes to the local card would be lost.
    m_cards.append(card);
    return box;
}

QWidget *MaintenanceRuleScheduleStep::intervalRow(Card &card, int index)
{
    const MaintenanceRuleBasisDraft &basis = *m_state->schedule()->basis(card.kind);
    const MaintenanceRuleIntervalDraft &interval = basis.intervals.at(index);
    const QString kind = card.kind;
    const QString key = QStringLiteral("maintenance-rule-") + kind;
    // Object names and error keys count from 0 while the badge counts from 1, so the line showing
    // "1" holds the field ending in "-interval-0".
    const QString n = QString::number(index);
    auto *row = new QWidget(this);
    row->setObjectName(key + QStringLiteral("-row-") + n);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *badge = new QLabel(QString::number(index + 1), row);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;font-weight:700")
                             .arg(CV::field(this).name()));
    line->addWidget(badge, 0, Qt::AlignTop);
    auto *controls = new QWidget(row);
    auto *wrap = new CVWrapLayout(8, 8, controls);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *value = new QLineEdit(interval.value, controls);
    value->setObjectName(key + QStringLiteral("-interval-") + n);
    value->setPlaceholderText(basis.calendar() ? QStringLiteral("Number")
                                               : QStringLiteral("Amount"));
    value->setFixedWidth(120);
    connect(value, &QLineEdit::textEdited, this, [this, kind, index](const QString &text) {
        if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind);
            target && index < target->intervals.size()) {
            target->intervals[index].value = text;
            edited();
        }
    });
    // The order of the controls follows how the interval reads: number then unit for the calendar,
    // as in "6 Months", and mode then amount for meters, as in "After 250".
    if (basis.calendar()) {
        wrap->addWidget(value);
        auto *unit = new QComboBox(controls);
        unit->setObjectName(key + QStringLiteral("-unit-") + n);
        unit->setFixedWidth(112);
        for (const auto &[code, label] :
             QList<QPair<QString, QString>> {{QStringLiteral("days"), QStringLiteral("Days")},
                                             {QStringLiteral("weeks"), QStringLiteral("Weeks")},
                                             {QStringLiteral("months"), QStringLiteral("Months")},
                                             {QStringLiteral("years"), QStringLiteral("Years")}})
            unit->addItem(label, code);
        unit->setCurrentIndex(std::max(0, unit->findData(interval.timeUnit)));
        connect(unit, &QComboBox::activated, this, [this, kind, index, unit](int chosen) {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind);
                target && index < target->intervals.size()) {
                target->intervals[index].timeUnit = unit->itemData(chosen).toString();
                edited();
            }
        });
        wrap->addWidget(unit);
    } else {
        auto *mode = new QComboBox(controls);
        mode->setObjectName(key + QStringLiteral("-timing-") + n);
        mode->addItem(QStringLiteral("After"), QStringLiteral("after"));
        mode->addItem(QStringLiteral("Every"), QStringLiteral("every"));
        // A mode other than "every" is shown as After, the same reading as in
        // maintenanceRuleBasisSummary().
        mode->setCurrentIndex(interval.mode == u"every" ? 1 : 0);
        connect(mode, &QComboBox::activated, this, [this, kind, index, mode](int chosen) {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind);
                target && index < target->intervals.size()) {
                target->intervals[index].mode = mode->itemData(chosen).toString();
                edited();
            }
        });
        wrap->addWidget(mode);
        wrap->addWidget(value);
    }
    Row parts;
    parts.guides = new QPushButton(maintenanceIcon(QStringLiteral("menu_book"), CV::ink(this), 18),
                                   QString(), controls);
    parts.guides->setObjectName(key + QStringLiteral("-guides-") + n);
    parts.guides->setFixedWidth(210);
    connect(parts.guides, &QPushButton::clicked, this, [this, kind, index] {
        const MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind);
        if (!target || index >= target->intervals.size())
            return;
        const MaintenanceBootstrap &bootstrap = m_state->inputs().bootstrap;
        const MaintenanceGuideChoice current {target->intervals.at(index).guideIds,
                                              target->intervals.at(index).newGuides};
        // The guides, the question counts and the current choice are passed by value, so the
        // picker works on its own copies even if the state's data is replaced while it is open.
        // Parameters rather than captures are used for the same reason as with the start date.
        [](QPointer<MaintenanceRuleScheduleStep> self, QString kind, int index,
           QList<MaintenanceChoice> guides, MaintenanceGuideChoice current,
           QHash<QString, qint64> questions, bool allowNew) -> QCoro::Task<void> {
            const std::optional<MaintenanceGuideChoice> chosen
                = co_await pickMaintenanceGuides(self, guides, current, questions, allowNew);
            if (!self || !chosen || !self->m_state)
                co_return;
            MaintenanceRuleBasisDraft *basis = self->m_state->schedule()->basis(kind);
            // The interval may have gone while the picker was open, so kind and index are checked
            // again before the result is written. The guides are not part of shape(), so a new
            // choice needs just new button text and no rebuild.
            if (!basis || index >= basis->intervals.size())
                co_return;
            basis->intervals[index].guideIds = chosen->ids;
            basis->intervals[index].newGuides = chosen->created;
            self->edited();
        }(this, kind, index, bootstrap.guides, current, bootstrap.guideQuestions,
                                                            bootstrap.supports(u"rule_new_guides"));
    });
    wrap->addWidget(parts.guides);
    parts.questions = maintenanceRuleLabel(QString(), controls, 11.5, 600);
    parts.questions->setObjectName(key + QStringLiteral("-questions-") + n);
    parts.questions->setToolTip(QStringLiteral("Questions in the chosen guides"));
    wrap->addWidget(parts.questions);
    parts.due = maintenanceRuleLabel(QString(), controls, 11.5, 600);
    parts.due->setObjectName(key + QStringLiteral("-due-") + n);
    wrap->addWidget(parts.due);
    auto *fields = new QVBoxLayout;
    fields->addWidget(controls);
    // Uses the same key as the value field's object name, so a problem reported for the interval
    // shows up beneath its own line.
    fields->addWidget(errorLabel(key + QStringLiteral("-interval-") + n, row));
    line->addLayout(fields, 1);
    // A lone interval gets no remove button, so a basis cannot be emptied from here. To drop it
    // altogether, the user removes the whole type in the card header.
    if (basis.intervals.size() > 1) {
        auto *remove = new QToolButton(row);
        remove->setObjectName(key + QStringLiteral("-remove-") + n);
        remove->setToolTip(QStringLiteral("Remove interval"));
        remove->setAutoRaise(true);
        remove->setIcon(maintenanceIcon(QStringLiteral("delete_outline"), CV::muted(this), 18));
        connect(remove, &QToolButton::clicked, this, [this, kind, index] {
            if (MaintenanceRuleBasisDraft *target = m_state->schedule()->basis(kind);
                target && index < target->intervals.size()) {
                target->intervals.removeAt(index);
                edited();
            }
        });
        line->addWidget(remove, 0, Qt::AlignTop);
    }
    card.rows.append(parts);
    return row;
}

// Refills the texts, colours and visibility that depend on the draft without creating widgets,
// which is why the cursor stays put while typing. It hides QWidget::update(), so a plain update()
// inside this class does not ask for a repaint.
void MaintenanceRuleScheduleStep::update()
{
    const MaintenanceRuleScheduleDraft &draft = *m_state->schedule();
    const MaintenanceBootstrap &bootstrap = m_state->inputs().bootstrap;
    for (const Card &card : m_cards) {
        const MaintenanceRuleBasisDraft *basis = draft.basis(card.kind);
        // A card whose kind is no longer in the draft is passed over instead of reading through a
        // null pointer.
        if (!basis)
            continue;
        card.summary->setText(maintenanceRuleBasisSummary(*basis));
        const std::optional<double> reading = draft.readingFor(*basis);
        if (card.reading)
            card.reading->setText(
                QStringLiteral("Now ")
                + (reading ? maintenanceNumber(MaintenanceValue(*reading)) + u' ' + basis->unit()
                           : kMaintenanceNoValue));
        // Stops at the shorter of the two lists, so neither at() call can run past its end if rows
        // and intervals differ in number.
        for (int i = 0; i < card.rows.size() && i < basis->intervals.size(); ++i) {
            const Row &row = card.rows.at(i);
            const QString due = maintenanceRuleDueAt(draft, *basis, i);
            row.due->setText(due);
            row.due->setStyleSheet(tintedBackground(dueColour(due, this)));
            const QString list = guideList(basis->intervals.at(i), bootstrap.guides);
            row.guides->setText(
                list.isEmpty() ? QStringLiteral("Add work order guide")
                               : row.guides->fontMetrics().elidedText(list, Qt::ElideRight, 170));
            const QString chip = maintenanceRuleQuestionsChip(bootstrap.guideQuestions, *basis, i);
            row.questions->setText(chip);
            // With no question counts at all, the sum for existing guides would come out as "0
            // questions", which would be misleading, so the chip stays hidden.
            row.questions->setVisible(!bootstrap.guideQuestions.isEmpty() && !list.isEmpty()
                                      && !chip.isEmpty());
        }
        if (card.track) {
            // Without a reading there is nothing to project from, so the points stay empty. The
            // hint then tests the reading first: a missing one asks for a meter, and a reading
            // without points asks for an interval.
            const QList<MaintenanceRuleTimelinePoint> points = reading
                ? maintenanceRuleTimelinePreview(*basis, bootstrap.guides, draft.repeat, *reading)
                : QList<MaintenanceRuleTimelinePoint>();
            card.timelineHint->setText(
                !reading ? QStringLiteral("Choose a meter to see when services fall due.")
                    : points.isEmpty()
                    ? QStringLiteral("Enter an interval to see when services fall due.")
                    : QStringLiteral("From today\u2019s reading of ")
                        + maintenanceReading(MaintenanceValue(*reading), card.kind)
                        + QStringLiteral(". Updates as you change the schedule; recorded services "
                                         "show in Rule details."));
            card.track->setPoints(points);
            // An empty track is hidden, leaving the hint alone to say what is needed.
            card.track->setVisible(!points.isEmpty());
        }
    }
    const QHash<QString, QString> &problems = m_state->shownProblems();
    for (QLabel *error : m_errors) {
        // A key with no entry yields an empty string, which also hides the label. That is how a
        // message disappears once its problem is solved.
        const QString message = problems.value(error->property("field").toString());
        error->setText(message);
        error->setVisible(!message.isEmpty());
    }
    const std::optional<QString> problem = draft.problem();
    m_problem->setText(problem.value_or(QString()));
    // The text is kept current in any case, but it shows when the state asks for it and a problem
    // exists, so an unfinished schedule can stay unmarked until then.
    m_problem->setVisible(m_state->showScheduleProblem() && problem);
}
