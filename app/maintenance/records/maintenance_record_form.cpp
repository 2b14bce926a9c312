/*
 * Keeps the editable state of one maintenance record and builds the input widgets over it. The
 * constructor seeds the values from the record and the caller; the field builders then show them
 * and register a check for a field and, for a dropdown, a save hook. Typed text lives in m_texts,
 * dropdown and check box states in m_values, so a rebuild can throw the widgets away without
 * losing input. A build runs begin, then the builders, then end, because checks and hooks belong
 * to one build. On submit, validate runs the checks, and save must run before snapshot so that
 * dropdowns nobody touched are in the copy.
 */
#include "app/maintenance/records/maintenance_record_form.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_completion_checklist.h"
#include "app/maintenance/records/maintenance_field_checks.h"
#include "app/maintenance/records/maintenance_record_rows.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/foundation/background_task.h"
#include "toolkit/widgets/navigator.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

// These bounds limit the calendar alone; a stored date outside them still shows as text in its
// field.
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2100, 1, 1);

// The key "title" gives "maintenance-field-title", so two fields built for one key would share an
// object name.
QString objectKey(const QString &key)
{
    return QStringLiteral("maintenance-field-") + key;
}

// The picked day, or none when dismissed.
QCoro::Task<std::optional<QDate>> pickDay(QPointer<QWidget> context, QDate shown)
{
    // The click handler below closes the dialog through the navigator, so without one no day could
    // come back.
    if (!context || !Navigator::of(context))
        co_return std::nullopt;
    const CVBuilder build = [shown](QWidget *parent) -> QWidget * {
        auto *calendar = new QCalendarWidget(parent);
        calendar->setObjectName(QStringLiteral("maintenance-date-picker"));
        calendar->setDateRange(kFirstDay, kLastDay);
        calendar->setSelectedDate(shown);
        calendar->setGridVisible(false);
        // The calendar is also the context object, so the connection ends with it. The day given
        // to pop is what the awaiting code below receives as the dialog's result.
        QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [calendar](QDate day) {
            if (Navigator *navigator = Navigator::of(calendar))
                navigator->pop(day);
        });
        return calendar;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant picked = co_await std::move(dialog);
    // canConvert looks at the type alone: a text that is no date passes it and still yields an
    // invalid QDate, hence the second test.
    if (!picked.canConvert<QDate>() || !picked.toDate().isValid())
        co_return std::nullopt;
    co_return picked.toDate();
}

// A read-only date field that opens the picker when pressed.
class DateEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // May stay empty; a press is then handled as in a plain line edit.
    std::function<void()> pressed;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QLineEdit::mousePressEvent(event);
        if (pressed)
            pressed();
    }
};

} // namespace

// The ink is looked up from the context and not from the widget, which may sit under a parent that
// is not yet in the window, as the boxes of assetChecklist do. The palette is copied first so that
// its other roles stay.
void maintenanceInked(QWidget *widget, const QWidget *context)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, CV::ink(context));
    palette.setColor(QPalette::ButtonText, CV::ink(context));
    widget->setPalette(palette);
}

// Chooses by the type the variant holds, not by what it could convert to: the text "5" stays text
// while the integer 5 becomes a qint64. Lists and maps are converted member by member through
// recursion, to any depth.
MaintenanceValue maintenanceValueOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return qint64(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList: {
        MaintenanceValue::List items;
        for (const QVariant &item : value.toList())
            items.push_back(maintenanceValueOf(item));
        return MaintenanceValue::list(std::move(items));
    }
    case QMetaType::QVariantMap: {
        MaintenanceValue::Map members;
        const QVariantMap map = value.toMap();
        // A QVariantMap iterates in key order, so the members come out sorted by key and not in
        // the order the caller inserted them.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            members.emplace_back(it.key(), maintenanceValueOf(it.value()));
        return MaintenanceValue::map(std::move(members));
    }
    default:
        // Types without a case of their own end up as text, for example a QDate as its ISO form,
        // and an empty variant becomes the null value.
        return value.isNull() ? MaintenanceValue() : MaintenanceValue(value.toString());
    }
}

// A replaced member keeps its place. From {a: 1, b: 2}, setting b to 3 gives {a: 1, b: 3} and
// setting c to 4 gives {a: 1, b: 2, c: 4}; the map passed in stays as it was.
MaintenanceValue maintenanceWithMember(const MaintenanceValue &map, const QString &key,
                                       MaintenanceValue value)
{
    MaintenanceValue::Map members = map.members();
    const auto found
        = std::find_if(members.begin(), members.end(),
                       [&](const MaintenanceValue::Member &m) { return m.first == key; });
    if (found == members.end())
        members.emplace_back(key, std::move(value));
    else
        found->second = std::move(value);
    return MaintenanceValue::map(std::move(members));
}

// Later steps override earlier ones: first the record's data, then the caller's initial values,
// then fallbacks for the asset, title and priority that are still null. m_data is built from
// m_inputs, so m_inputs has to stay declared before it. m_data keeps the record as it was opened,
// while m_values takes the edits.
MaintenanceRecordForm::MaintenanceRecordForm(MaintenanceRecordFormInputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_data(m_inputs.record ? m_inputs.record->data : MaintenanceValue::map({}))
{
    const std::optional<MaintenanceRecord> &record = m_inputs.record;
    for (const auto &[key, member] : m_data.members())
        m_values.insert(key, member);
    // The service note starts blank instead of with the record's notes. Those remain in m_data,
    // where serviceNoteRoom measures them.
    if (m_inputs.action == u"record_service")
        m_values.remove(QStringLiteral("notes"));
    // A null from the caller also replaces the record's value; for the asset, title and priority
    // the fallbacks below then apply.
    for (auto it = m_inputs.initialValues.cbegin(); it != m_inputs.initialValues.cend(); ++it)
        m_values.insert(it.key(), maintenanceValueOf(it.value()));
    const QString title = record ? record->title : QString();
    // The key is inserted even when there is no asset, so hasValue is true for it from here on.
    if (value(QStringLiteral("asset_id")).isNull())
        m_values.insert(QStringLiteral("asset_id"),
                        record && record->assetId ? MaintenanceValue(*record->assetId)
                                                  : MaintenanceValue());
    if (value(QStringLiteral("title")).isNull())
        m_values.insert(QStringLiteral("title"), title);
    // Runs after the fallback and overwrites whatever title was set, the caller's included: a
    // record titled "Pump" opens as "Pump copy".
    if (m_inputs.action == u"copy")
        m_values.insert(QStringLiteral("title"), title + QStringLiteral(" copy"));
    if (value(QStringLiteral("priority")).isNull())
        m_values.insert(QStringLiteral("priority"),
                        record && !record->priority.isEmpty() ? record->priority
                                                              : QStringLiteral("Medium"));
    // Questions are edited in m_questions from here on; the "questions" entry in m_values stays as
    // seeded. Entries that are not maps are dropped, so the indexes of setQuestion count the maps
    // alone.
    for (const MaintenanceValue &question : value(QStringLiteral("questions")).items()) {
        if (question.isMap())
            m_questions.append(question);
    }
}

// Without a record the answer is false for every action.
bool MaintenanceRecordForm::hasAction(QStringView action) const
{
    return m_inputs.record && m_inputs.record->hasAction(action);
}

bool MaintenanceRecordForm::editing() const
{
    return action() == u"create" || action() == u"save";
}

bool MaintenanceRecordForm::checklist() const
{
    return action() == u"complete" || action() == u"save_draft";
}

bool MaintenanceRecordForm::completion() const
{
    return action() == u"complete";
}

// Reads m_data and not m_values, so the answer describes the record as opened and does not move
// while fields are edited. A completion time or the status is enough on its own.
bool MaintenanceRecordForm::completedOrder() const
{
    return !m_data[u"completed_at"].isNull() || maintenanceText(m_data[u"status"]) == u"3";
}

int MaintenanceRecordForm::serviceNoteRoom() const
{
    return maintenanceServiceNoteRoom(m_data[u"notes"]);
}

// A room of 1 still lets a note be recorded; 0 or less blocks it. Other actions are not limited
// here.
bool MaintenanceRecordForm::noServiceNoteRoom() const
{
    return action() == u"record_service" && serviceNoteRoom() < 1;
}

bool MaintenanceRecordForm::canSaveProgress() const
{
    return completion() && hasAction(u"save_draft");
}

// An absent key yields a shared null value, so the reference is valid either way. A reference to a
// present value must not be kept across setValue or another insert, which may move the hash's
// entries.
const MaintenanceValue &MaintenanceRecordForm::value(const QString &key) const
{
    static const MaintenanceValue none;
    const auto found = m_values.constFind(key);
    return found == m_values.cend() ? none : *found;
}

// Does not mark the form changed; a caller acting for the user has to call changed or restructured
// as well.
void MaintenanceRecordForm::setValue(const QString &key, MaintenanceValue value)
{
    m_values.insert(key, std::move(value));
}

// Writes the map that the checks and snapshot read; a widget that is already built takes the text
// up at the next build.
void MaintenanceRecordForm::setText(const QString &key, const QString &text)
{
    m_texts.insert(key, text);
    changed();
}

// An index outside the list is ignored. Like setValue, this leaves marking the form changed to the
// caller.
void MaintenanceRecordForm::setQuestion(qsizetype index, const QString &key, MaintenanceValue value)
{
    if (index < 0 || index >= m_questions.size())
        return;
    m_questions[index] = maintenanceWithMember(m_questions.at(index), key, std::move(value));
}

const QList<MaintenanceRecordForm::NewPhoto> &
MaintenanceRecordForm::photosOf(const QString &questionId) const
{
    static const QList<NewPhoto> none;
    const auto found = m_newPhotos.constFind(questionId);
    return found == m_newPhotos.cend() ? none : *found;
}

void MaintenanceRecordForm::addPhoto(const QString &questionId, const QString &base64)
{
    // Ids start at 1 and are not reused within a form, so a thumbnail that finishes late still
    // finds its photo after others were removed and the indexes shifted.
    const quint64 id = ++m_lastPhotoId;
    // The photo must be in the list before decoding starts, since makeThumbnail looks for it there
    // by id.
    m_newPhotos[questionId].append({id, base64, {}});
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    makeThumbnail(id, base64);
    restructured();
}

// Takes its arguments by value because it outlives the call. After the wait everything is looked
// up anew: the form may be gone, or the photo removed, and then the result is dropped without a
// signal.
QCoro::Task<void> MaintenanceRecordForm::makeThumbnail(quint64 photoId, QString base64)
{
    QPointer<MaintenanceRecordForm> self(this);
    // A photo takes longer to decode than a frame, and the form is built
    // again on every answer: each is decoded once, away from the UI thread.
    QCoro::Task<QImage> decoding = runInBackground(backgroundWorkers(), [base64] {
        return maintenanceChecklistThumbnail(QByteArray::fromBase64(base64.toLatin1()));
    });
    QImage decoded;
    try {
        decoded = co_await std::move(decoding);
    } catch (const std::runtime_error &) {
        // The pool went with the application.
        co_return;
    }
    if (!self)
        co_return;
    // A QPixmap belongs to the GUI thread, so the worker hands over a QImage and the conversion
    // waits until here.
    const QPixmap thumbnail = QPixmap::fromImage(decoded);
    for (QList<NewPhoto> &photos : m_newPhotos) {
        for (NewPhoto &photo : photos) {
            if (photo.id != photoId)
                continue;
            photo.thumbnail = thumbnail;
            // The coroutine ends right after the signal: a slot that adds or removes photos would
            // invalidate the lists being walked.
            Q_EMIT thumbnailReady(photoId, thumbnail);
            co_return;
        }
    }
}

void MaintenanceRecordForm::removePhoto(const QString &questionId, qsizetype index)
{
    // The operator creates an empty list for an unknown question, so the range check below covers
    // that case too.
    QList<NewPhoto> &photos = m_newPhotos[questionId];
    if (index < 0 || index >= photos.size())
        return;
    photos.removeAt(index);
    restructured();
}

// The signal goes out when the form turns from clean to changed, not on each keystroke. After
// setClean the next change signals again.
void MaintenanceRecordForm::changed()
{
    if (m_dirty)
        return;
    m_dirty = true;
    Q_EMIT dirtyChanged();
}

void MaintenanceRecordForm::restructured()
{
    changed();
    Q_EMIT rebuildRequested();
}

// The old checks and hooks point at widgets of the previous build and must go before new ones are
// added. m_shownChecks is kept on purpose, because end compares it with the new checks. Until this
// has run, there is no column for add to fill.
void MaintenanceRecordForm::begin(QWidget *host, QVBoxLayout *column)
{
    m_host = host;
    m_column = column;
    m_checks.clear();
    m_saveHooks.clear();
}

// Old results are matched to new checks by position. After validating five checks, a build with
// five again gets its messages back, while one with six starts without messages.
void MaintenanceRecordForm::end()
{
    // Another set of fields: the lines no longer match theirs.
    if (m_shownChecks.size() != m_checks.size()) {
        m_shownChecks.clear();
        return;
    }
    refreshChecks();
}

void MaintenanceRecordForm::refreshChecks()
{
    if (m_shownChecks.size() != m_checks.size())
        return;
    // Checks whose message did not show are skipped, so a field that has become wrong since then
    // stays quiet until the next validate.
    for (qsizetype i = 0; i < m_checks.size(); ++i) {
        const Check &check = m_checks.at(i);
        if (!m_shownChecks.at(i) || !check.message)
            continue;
        // A check that passes now leaves an empty label of one line's height, which is what keeps
        // the fields below from moving.
        check.message->setText(check.run().value_or(QString()));
        check.message->setMinimumHeight(check.message->fontMetrics().lineSpacing());
        check.message->show();
    }
}

void MaintenanceRecordForm::add(QWidget *widget)
{
    m_column->addWidget(widget);
}

QLabel *MaintenanceRecordForm::label(const QString &text, qreal size, int weight,
                                     const QColor &colour) const
{
    return maintenanceRuleText(text, m_host, size, weight, colour);
}

void MaintenanceRecordForm::hint(const QString &text, std::optional<QColor> colour)
{
    QLabel *paragraph = label(text, 13, 400, colour.value_or(CV::muted(m_host)));
    paragraph->setObjectName(QStringLiteral("maintenance-hint"));
    add(paragraph);
}

void MaintenanceRecordForm::heading(const QString &title, const QString &subtitle)
{
    auto *block = new QWidget(m_host);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(title, 17, 600, CV::ink(m_host)));
    if (!subtitle.isEmpty())
        column->addWidget(label(subtitle, 13, 400, CV::muted(m_host)));
    add(block);
}

// The returned block has a layout, and addCheck relies on it to put the message directly under the
// field.
QWidget *MaintenanceRecordForm::labelled(const QString &text, QWidget *field)
{
    auto *block = new QWidget(m_host);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label(text, 12, 600, CV::muted(m_host)));
    field->setParent(block);
    column->addWidget(field);
    add(block);
    return block;
}

// Seeds a text once per form, not per build. A field the user emptied stays empty on a rebuild
// because its key is present, and a later setValue for the key no longer reaches the text.
void MaintenanceRecordForm::ensureText(const QString &key, const QString &defaultValue)
{
    if (m_texts.contains(key))
        return;
    const MaintenanceValue &stored = value(key);
    m_texts.insert(key, stored.isNull() ? defaultValue : maintenanceText(stored));
}

QWidget *MaintenanceRecordForm::textField(const QString &label, const QString &key,
                                          TextOptions options)
{
    ensureText(key, options.defaultValue);
    QWidget *field = nullptr;
    if (options.lines > 1) {
        auto *edit = new QPlainTextEdit(m_texts.value(key));
        edit->setTabChangesFocus(true);
        // Four lines at a spacing of 15 pixels give 4 * 15 + 16 = 76 pixels.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * options.lines + 16);
        // The text was given in the constructor, before this connection, so filling the field does
        // not mark the form changed.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, key] {
            m_texts.insert(key, edit->toPlainText());
            changed();
        });
        field = edit;
    } else {
        auto *edit = new QLineEdit(m_texts.value(key));
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) {
            m_texts.insert(key, text);
            changed();
        });
        field = edit;
    }
    field->setObjectName(objectKey(key));
    field->setAccessibleName(label);
    QWidget *block = labelled(label, field);
    const int limit = maintenanceTextLimit(section(), action(), key);
    // The draft flag is read when the check runs, not when the field is built. A draft relaxes the
    // required part alone; the length limit still holds.
    addCheck(block, [this, label, key, limit, required = options.required] {
        const bool relaxed = m_savingDraft && checklist();
        return maintenanceTextError(m_texts.value(key), label, limit, required && !relaxed);
    });
    return field;
}

QWidget *MaintenanceRecordForm::numberField(const QString &label, const QString &key,
                                            NumberOptions options)
{
    ensureText(key, options.defaultValue);
    auto *edit = new QLineEdit(m_texts.value(key));
    edit->setObjectName(objectKey(key));
    edit->setAccessibleName(label);
    // The hint suits on-screen keyboards and filters nothing, so any text can arrive here and the
    // check has to judge it.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) {
        m_texts.insert(key, text);
        changed();
    });
    QWidget *block = labelled(label, edit);
    // The rule takes required before positive, the reverse of their order in NumberOptions.
    const MaintenanceNumberRule rule {options.required, options.positive};
    addCheck(block, [this, label, key, rule] {
        return maintenanceNumberError(m_texts.value(key), label, key, rule);
    });
    return edit;
}

QWidget *MaintenanceRecordForm::dateField(const QString &label, const QString &key, bool defaultNow,
                                          bool required)
{
    // Today goes into m_values without marking the form changed: a default is not an edit.
    // ensureText then copies it, unless the field already has a text.
    if (defaultNow && value(key).isNull())
        m_values.insert(key, QDate::currentDate().toString(Qt::ISODate));
    ensureText(key, QString());
    auto *edit = new DateEdit(m_texts.value(key));
    edit->setObjectName(objectKey(key));
    edit->setAccessibleName(label);
    edit->setReadOnly(true);
    QAction *open
        = edit->addAction(maintenanceIcon(QStringLiteral("calendar_today"), CV::muted(m_host), 18),
                          QLineEdit::TrailingPosition);
    QPointer<QLineEdit> field(edit);
    edit->pressed = [this, field, key] { pickDate(field, key); };
    // The icon is a button of its own inside the field and takes its own presses, so
    // mousePressEvent does not see them.
    connect(open, &QAction::triggered, this, [this, field, key] { pickDate(field, key); });
    QWidget *block = labelled(label, edit);
    // The second argument is false just for an empty optional date; as soon as there is text, it
    // is true even when the date is not required.
    addCheck(block, [this, key, required] {
        const QString text = m_texts.value(key);
        return maintenanceDateError(text, required || !text.isEmpty());
    });
    return edit;
}

QCoro::Task<void> MaintenanceRecordForm::pickDate(QPointer<QLineEdit> field, QString key)
{
    if (!field || !field->isEnabled())
        co_return;
    QPointer<MaintenanceRecordForm> self(this);
    // An empty or unreadable text opens the picker on today.
    QDate shown = QDate::fromString(field->text(), Qt::ISODate);
    if (!shown.isValid())
        shown = QDate::currentDate();
    const std::optional<QDate> day = co_await pickDay(field.data(), shown);
    // The form may have been closed or rebuilt while the picker was open; a pick for a field that
    // no longer exists is dropped.
    if (!self || !field || !day)
        co_return;
    const QString text = day->toString(Qt::ISODate);
    field->setText(text);
    // setText on a line edit does not emit textEdited, so the map is written by hand.
    m_texts.insert(key, text);
    changed();
}

QWidget *MaintenanceRecordForm::select(const QString &label, const QString &key,
                                       const QList<MaintenanceChoice> &options,
                                       SelectOptions settings)
{
    // Builds repeat, the key list must not: each key enters it once and stays, even when a later
    // build leaves the dropdown out.
    if (!m_selectKeys.contains(key))
        m_selectKeys.append(key);
    const MaintenanceDropdown dropdown = maintenanceDropdown(
        options, maintenanceText(value(key)), settings.required, settings.allowUnknown);
    auto *combo = new QComboBox;
    combo->setObjectName(objectKey(key));
    combo->setAccessibleName(label);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    for (const MaintenanceChoice &entry : dropdown.entries)
        combo->addItem(entry.label, entry.id);
    // findData returns -1 when the shown value is not among the entries, and the first entry is
    // then selected.
    combo->setCurrentIndex(std::max(0, combo->findData(dropdown.shown)));
    combo->setEnabled(settings.enabled);
    // activated comes from the user's choice alone, so setting the index above neither marks the
    // form changed nor counts as touched.
    connect(combo, &QComboBox::activated, this, [this, combo, key, enabled = settings.enabled] {
        if (!enabled)
            return;
        m_values.insert(key, combo->currentData().toString());
        // Tells a real choice apart from the value that the save hook writes for every dropdown of
        // the build.
        m_touchedSelects.insert(key);
        changed();
    });
    QPointer<QComboBox> watched(combo);
    // The entry on screen can differ from the stored value, for instance when the first one was
    // selected for lack of a match; saving records what the user saw.
    m_saveHooks.append([this, watched, key] {
        if (watched)
            m_values.insert(key, watched->currentData().toString());
    });
    QWidget *block = labelled(label, combo);
    // While checklist progress is saved, an empty choice is accepted.
    if (settings.required)
        addCheck(block, [this, watched, label] {
            if (m_savingDraft && checklist())
                return std::optional<QString>();
            return maintenanceChoiceError(watched ? watched->currentData().toString() : QString(),
                                          label, true);
        });
    return combo;
}

// The last true lets the dropdown take a stored value that the list does not contain.
QWidget *MaintenanceRecordForm::choice(const QString &label, const QString &key,
                                       const QList<MaintenanceChoice> &choices, bool required,
                                       bool enabled)
{
    return select(label, key, choices, {required, enabled, true});
}

QWidget *MaintenanceRecordForm::toggle(const QString &label, const QString &key, bool defaultValue)
{
    const MaintenanceValue &stored = value(key);
    auto *box = new QCheckBox(label, m_host);
    box->setObjectName(objectKey(key));
    maintenanceInked(box, m_host);
    QFont font = box->font();
    font.setPixelSize(14);
    box->setFont(font);
    // The default is shown but not stored: until the box is toggled, m_values has no entry of its
    // own for it.
    box->setChecked(stored.isNull() ? defaultValue : stored.isTrue());
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        m_values.insert(key, on);
        changed();
    });
    add(box);
    return box;
}

QWidget *MaintenanceRecordForm::assetChecklist(const QList<MaintenanceChoice> &choices)
{
    QStringList selected;
    for (const MaintenanceValue &id : value(QStringLiteral("asset_ids")).items())
        selected.append(maintenanceText(id));
    // Stored ids missing from the choices get rows at the end, so they stay visible and can be
    // unticked. With choices A1 and A2 and stored A2 and Z9, the rows are A1, A2 and "Current
    // selection (Z9)".
    QList<MaintenanceChoice> rows = choices;
    for (const QString &id : selected) {
        if (std::none_of(rows.begin(), rows.end(),
                         [&](const MaintenanceChoice &row) { return row.id == id; }))
            rows.append({id, QStringLiteral("Current selection (") + id + u')'});
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    if (rows.isEmpty())
        column->addWidget(label(QStringLiteral("No options are available for this account."), 13,
                                400, CV::muted(m_host)));
    for (const MaintenanceChoice &row : rows) {
        auto *box = new QCheckBox(row.label, list);
        box->setObjectName(QStringLiteral("maintenance-asset-") + row.id);
        maintenanceInked(box, m_host);
        QFont font = box->font();
        font.setPixelSize(13);
        box->setFont(font);
        box->setChecked(selected.contains(row.id));
        connect(box, &QCheckBox::toggled, this, [this, id = row.id](bool on) {
            // The list is read again on each toggle, since other boxes may have changed it after
            // the build. Removing before appending keeps ids unique: from [A1, A2], unticking and
            // ticking A1 gives [A2, A1].
            QStringList ids;
            for (const MaintenanceValue &each : value(QStringLiteral("asset_ids")).items())
                ids.append(maintenanceText(each));
            ids.removeAll(id);
            if (on)
                ids.append(id);
            MaintenanceValue::List items;
            for (const QString &each : ids)
                items.emplace_back(each);
            m_values.insert(QStringLiteral("asset_ids"), MaintenanceValue::list(std::move(items)));
            changed();
        });
        column->addWidget(box);
    }
    auto *block = new MaintenanceBlock(QStringLiteral("Assigned assets"), list, m_host);
    add(block);
    return block;
}

// The message goes into the given layout, else into the field's own, else to the end of the
// column. The field has to be a live widget: validate reports a failure by returning it, and null
// there means success.
QLabel *MaintenanceRecordForm::addCheck(QWidget *field,
                                        std::function<std::optional<QString>()> check,
                                        QBoxLayout *into)
{
    QLabel *message = label(QString(), 12, 400, kMaintenanceRed);
    message->setObjectName(QStringLiteral("maintenance-field-error"));
    message->hide();
    if (into)
        into->addWidget(message);
    else if (auto *column = field->layout())
        column->addWidget(message);
    else
        add(message);
    m_checks.append({field, message, std::move(check)});
    return message;
}

// Does not stop at the first failure, so all messages appear together; the first failed field is
// what the caller gets.
QWidget *MaintenanceRecordForm::validate()
{
    QWidget *first = nullptr;
    m_shownChecks.clear();
    for (const Check &check : std::as_const(m_checks)) {
        const std::optional<QString> error = check.run();
        if (check.message) {
            check.message->setText(error.value_or(QString()));
            // Undoes the height that refreshChecks reserved, so a line that passes now gives its
            // room back.
            check.message->setMinimumHeight(0);
            check.message->setVisible(error.has_value());
        }
        // One entry per check, passed or not: none, error, none becomes false, true, false, and
        // refreshChecks uses the positions.
        m_shownChecks.append(error.has_value());
        if (error && !first)
            first = check.field;
    }
    return first;
}

// Covers the dropdowns of the current build and marks neither the form changed nor a dropdown
// touched.
void MaintenanceRecordForm::save()
{
    for (const std::function<void()> &hook : std::as_const(m_saveHooks))
        hook();
}

// Texts and values are copied side by side, not merged: what was typed is in texts, while values
// may still have the seeded value for the same key. Texts of fields from earlier builds are
// included.
MaintenanceEditorForm MaintenanceRecordForm::snapshot(bool signatureDrawn) const
{
    MaintenanceEditorForm form;
    form.section = section();
    form.action = action();
    form.record = m_inputs.record;
    form.texts = m_texts;
    form.values = m_values;
    form.selectKeys = m_selectKeys;
    form.touchedSelects = m_touchedSelects;
    form.questions = m_questions;
    // Thumbnails and ids stay behind. A question whose photos were all removed keeps its key with
    // an empty list.
    for (auto photos = m_newPhotos.cbegin(); photos != m_newPhotos.cend(); ++photos) {
        QStringList &sent = form.newPhotos[photos.key()];
        for (const NewPhoto &photo : *photos)
            sent.append(photo.base64);
    }
    form.signatureDrawn = signatureDrawn;
    return form;
}
