/*
 * Builds the dialog in which a user edits a list of watchlist rules, checks the entries and hands
 * back the result. Rules become drafts in MapWatchlistEditorState, the widgets write each edit
 * straight into those drafts, and Apply turns them back into rules once errors() is empty. Changes
 * to the set of rows or to a row's field go to the state first and then through rebuildRows(),
 * which makes every row anew. Draft ids tie rows, signals and error messages together, because
 * positions shift when rules go. showMapWatchlistEditor() wraps this in a dialog that a coroutine
 * can wait for.
 */
#include "app/fleet_panel/map_watchlist_editor.h"

#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Upper limit, itself allowed, for every numeric field except fuel level, which stops at 100. The
// error text spells the number out, so change both together.
constexpr double kMaxValue = 1'000'000'000;
// Used both for the input's maximum length and in mapWatchlistNameError(), whose message repeats
// the number as text.
constexpr int kMaxName = 100;
constexpr int kContentWidth = 480;
constexpr int kContentHeight = 380;
constexpr int kSideBySideWidth = 320;

// Gives the shortest text that reads back as the same double, so 12.5 shows "12.5" and an unedited
// rule passes through the draft without changing its number.
QString ruleValueText(const QJsonValue &value)
{
    // JSON keeps no difference between 15 and 15.0 here: both show "15".
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// The label starts hidden and takes no room in its layout until a message is shown. Callers look
// it up later by the given object name.
QLabel *errorLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

QComboBox *elidedCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    // The width hint comes from eight characters instead of the longest entry, so a label such as
    // "Tracker reading age (minutes)" does not force the row wider than the scroll area, which has
    // no horizontal scroll bar.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    return combo;
}

} // namespace

// The order here is the order in the field combo box. makeRow() selects a draft's field by its
// position in this list, so a field left out would show as no selection.
const QList<MapWatchlistField> &mapWatchlistFields()
{
    static const QList<MapWatchlistField> fields {
        MapWatchlistField::ignition,    MapWatchlistField::movement,
        MapWatchlistField::idleMinutes, MapWatchlistField::lastReportMinutes,
        MapWatchlistField::fuelPercent, MapWatchlistField::voltage,
        MapWatchlistField::speed,
    };
    return fields;
}

// Offered for numeric fields only; on/off rows have no operator box. As with the fields, the
// position in this list is the index in the combo box.
const QList<MapWatchlistOperator> &mapWatchlistOperators()
{
    static const QList<MapWatchlistOperator> operators {
        MapWatchlistOperator::eq, MapWatchlistOperator::lt,  MapWatchlistOperator::lte,
        MapWatchlistOperator::gt, MapWatchlistOperator::gte,
    };
    return operators;
}

// Decides the shape of a rule throughout the editor: these fields carry a bool and show an On/Off
// box, the others carry a number with an operator and a text input. A new bool field must be added
// here, or its value would be treated as a number.
bool mapWatchlistOnOffField(MapWatchlistField field)
{
    return field == MapWatchlistField::ignition || field == MapWatchlistField::movement;
}

QString mapWatchlistFieldLabel(MapWatchlistField field)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // field without a label. A value outside the enum yields an empty string.
    switch (field) {
    case MapWatchlistField::ignition:
        return QStringLiteral("Ignition");
    case MapWatchlistField::movement:
        return QStringLiteral("Movement");
    case MapWatchlistField::idleMinutes:
        return QStringLiteral("Idling for (minutes)");
    case MapWatchlistField::lastReportMinutes:
        return QStringLiteral("Tracker reading age (minutes)");
    case MapWatchlistField::fuelPercent:
        return QStringLiteral("Fuel level (%)");
    case MapWatchlistField::voltage:
        return QStringLiteral("External voltage (V)");
    case MapWatchlistField::speed:
        return QStringLiteral("Speed (km/h)");
    }
    return {};
}

QString mapWatchlistOperatorLabel(MapWatchlistOperator op)
{
    switch (op) {
    case MapWatchlistOperator::eq:
        return QStringLiteral("is");
    case MapWatchlistOperator::lt:
        return QStringLiteral("less than");
    case MapWatchlistOperator::lte:
        return QStringLiteral("at most");
    case MapWatchlistOperator::gt:
        return QStringLiteral("more than");
    case MapWatchlistOperator::gte:
        return QStringLiteral("at least");
    }
    return {};
}

// Used for "Add rule" and for the "Idling 20 min" preset, so a change here changes both, while the
// preset's label keeps its fixed text.
MapWatchlistRule mapWatchlistDefaultRule()
{
    return MapWatchlistRule(MapWatchlistField::idleMinutes, MapWatchlistOperator::gte,
                            QJsonValue(20));
}

// Choosing a preset replaces the present rules instead of adding to them. A preset may hold
// several rules, as "Moving, ignition off" does, and an asset must then match them all.
const QList<MapWatchlistPreset> &mapWatchlistPresets()
{
    static const QList<MapWatchlistPreset> presets {
        {QStringLiteral("Low fuel"),
         {MapWatchlistRule(MapWatchlistField::fuelPercent, MapWatchlistOperator::lt,
                           QJsonValue(15))}},
        {QStringLiteral("Idling 20 min"), {mapWatchlistDefaultRule()}},
        {QStringLiteral("Moving, ignition off"),
         {MapWatchlistRule(MapWatchlistField::movement, MapWatchlistOperator::eq, QJsonValue(true)),
          MapWatchlistRule(MapWatchlistField::ignition, MapWatchlistOperator::eq,
                           QJsonValue(false))}},
    };
    return presets;
}

std::optional<QString> mapWatchlistValueError(MapWatchlistField field, const QString &text)
{
    const bool fuel = field == MapWatchlistField::fuelPercent;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value) && value >= 0 && value <= (fuel ? 100 : kMaxValue))
        return std::nullopt;
    return fuel ? QStringLiteral("Enter a value from 0 to 100.")
                : QStringLiteral("Enter a value from 0 to 1,000,000,000.");
}

std::optional<QString> mapWatchlistNameError(const QString &name)
{
    // Trimming comes first, so a tab at either end is dropped while one inside the name is an
    // error. The length counts UTF-16 units, so a character outside the basic plane uses two of
    // the 100.
    const QString trimmed = name.trimmed();
    const bool control = std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        return c.unicode() <= 0x1F || c.unicode() == 0x7F;
    });
    if (trimmed.isEmpty() || trimmed.size() > kMaxName || control)
        return QStringLiteral("Enter a name of up to 100 characters.");
    return std::nullopt;
}

MapWatchlistRuleDraft MapWatchlistRuleDraft::fromRule(int id, const MapWatchlistRule &rule)
{
    MapWatchlistRuleDraft draft;
    draft.id = id;
    draft.field = rule.field();
    draft.op = rule.op();
    // False for numeric rules, which never read it; setField() sets it to true if the row later
    // changes to an on/off field.
    draft.on = rule.value().isBool() && rule.value().toBool();
    // An on/off rule has no number to show, so its text gets the same "20" that setField() uses.
    draft.valueText
        = mapWatchlistOnOffField(rule.field()) ? QStringLiteral("20") : ruleValueText(rule.value());
    return draft;
}

// Nothing of the old comparison is kept: changing "Fuel level less than 15" to speed gives "at
// least 20". The old number could lie outside the new field's range, whereas 20 fits every numeric
// field, fuel included.
void MapWatchlistRuleDraft::setField(MapWatchlistField newField)
{
    field = newField;
    op = mapWatchlistOnOffField(newField) ? MapWatchlistOperator::eq : MapWatchlistOperator::gte;
    on = true;
    valueText = QStringLiteral("20");
}

MapWatchlistRule MapWatchlistRuleDraft::rule() const
{
    if (mapWatchlistOnOffField(field))
        return MapWatchlistRule(field, op, QJsonValue(on));
    // Trims just as the validation does. The outcome of the conversion is not checked, and text
    // that is not a number would become 0, hence the need to validate first.
    return MapWatchlistRule(field, op, QJsonValue(valueText.trimmed().toDouble()));
}

MapWatchlistEditorState::MapWatchlistEditorState(bool namingOffered,
                                                 const QList<MapWatchlistRule> &rules)
    : m_namingOffered(namingOffered)
{
    // Ids follow the given order from 0: two rules get 0 and 1, and the next row added gets 2.
    for (const MapWatchlistRule &rule : rules)
        m_drafts.append(MapWatchlistRuleDraft::fromRule(m_nextId++, rule));
}

void MapWatchlistEditorState::addRule()
{
    // With kMaxRules rows present the call does nothing. The button is disabled as well, but the
    // limit holds without it.
    if (canAddRule())
        m_drafts.append(MapWatchlistRuleDraft::fromRule(m_nextId++, mapWatchlistDefaultRule()));
}

void MapWatchlistEditorState::removeRule(qsizetype index)
{
    // An index out of range is ignored. The drafts behind the removed one move up by one position
    // but keep their ids.
    if (index >= 0 && index < m_drafts.size())
        m_drafts.removeAt(index);
}

void MapWatchlistEditorState::replaceAll(const QList<MapWatchlistRule> &rules)
{
    // m_nextId is not reset: after rows 0 and 1, a preset with two rules gets 2 and 3. An empty
    // list clears all the rows.
    m_drafts.clear();
    for (const MapWatchlistRule &rule : rules)
        m_drafts.append(MapWatchlistRuleDraft::fromRule(m_nextId++, rule));
}

// Recomputed from the drafts on each call, so it never lags behind an edit.
QHash<int, QString> MapWatchlistEditorState::errors() const
{
    QHash<int, QString> errors;
    for (const MapWatchlistRuleDraft &draft : m_drafts) {
        // An on/off value comes from a two-entry box and cannot be invalid, and its row has no
        // label to show a message in.
        if (mapWatchlistOnOffField(draft.field))
            continue;
        if (const std::optional<QString> error = draft.validate())
            errors.insert(draft.id, *error);
    }
    if (m_namingOffered && saveAsNamed) {
        // The name counts only while it is to be saved; an unticked box leaves a bad name
        // harmless. Draft ids start at 0, so -1 cannot meet one of them.
        if (const std::optional<QString> error = mapWatchlistNameError(name))
            errors.insert(-1, *error);
    }
    return errors;
}

std::optional<MapWatchlistEditorResult> MapWatchlistEditorState::apply() const
{
    // Checks again itself, so draft.rule() below only sees texts that passed, whoever calls this.
    if (!errors().isEmpty())
        return std::nullopt;
    MapWatchlistEditorResult result;
    for (const MapWatchlistRuleDraft &draft : m_drafts)
        result.rules.append(draft.rule());
    // The name stays unset when the box is not ticked, even if text was typed earlier. The trimmed
    // form is returned because that is the form that was checked.
    if (m_namingOffered && saveAsNamed)
        result.name = name.trimmed();
    return result;
}

// Builds the fixed parts once; only the contents of m_rows change later. m_rows and m_addRule must
// exist before the closing rebuildRows(), which uses both. Without namingOffered the name widgets
// stay null.
MapWatchlistEditor::MapWatchlistEditor(bool namingOffered, const QList<MapWatchlistRule> &rules,
                                       QWidget *parent)
    : QWidget(parent)
    , m_state(namingOffered, rules)
{
    setObjectName(QStringLiteral("watchlist-editor"));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Watchlist rules"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(kContentHeight);
    // As wide as the app's dialog card allows.
    scroll->setMinimumWidth(kContentWidth);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    auto *intro = new QLabel(QStringLiteral("Assets must match every rule. Missing or stale live "
                                            "readings do not match. Tracker reading age can "
                                            "still match an offline asset."),
                             content);
    intro->setWordWrap(true);
    // Ignoring the horizontal size hint lets the text wrap to the width there is instead of
    // widening the column.
    intro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(intro);

    auto *presets = new QHBoxLayout;
    for (const MapWatchlistPreset &preset : mapWatchlistPresets()) {
        auto *chip = new QPushButton(preset.label, content);
        chip->setObjectName(QStringLiteral("watchlist-preset"));
        // The lambda keeps its own copy of the preset's rules. The chip is not part of the rows,
        // so they can be rebuilt directly within its signal.
        connect(chip, &QPushButton::clicked, this, [this, rules = preset.rules] {
            m_state.replaceAll(rules);
            rebuildRows();
        });
        presets->addWidget(chip);
    }
    presets->addStretch();
    column->addLayout(presets);

    m_rows = new QVBoxLayout;
    column->addLayout(m_rows);

    auto *ruleActions = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add rule"), content);
    add->setObjectName(QStringLiteral("watchlist-add-rule"));
    add->setText(QStringLiteral("+ Add rule"));
    // Keeps the plus sign of the visible text out of what a screen reader says.
    add->setAccessibleName(QStringLiteral("Add rule"));
    connect(add, &QPushButton::clicked, this, [this] {
        m_state.addRule();
        rebuildRows();
    });
    m_addRule = add;
    auto *clear = new QPushButton(QStringLiteral("Clear rules"), content);
    clear->setObjectName(QStringLiteral("watchlist-clear-rules"));
    connect(clear, &QPushButton::clicked, this, [this] {
        m_state.replaceAll({});
        rebuildRows();
    });
    ruleActions->addWidget(add);
    ruleActions->addWidget(clear);
    ruleActions->addStretch();
    column->addLayout(ruleActions);

    if (namingOffered) {
        auto *check = new QCheckBox(QStringLiteral("Save as a named watchlist"), content);
        check->setObjectName(QStringLiteral("watchlist-save-named"));
        column->addWidget(check);
        auto *note
            = new QLabel(QStringLiteral("Available alongside your saved map views."), content);
        column->addWidget(note);
        m_nameBlock = new QWidget(content);
        auto *nameColumn = new QVBoxLayout(m_nameBlock);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        auto *name = new QLineEdit(m_nameBlock);
        name->setObjectName(QStringLiteral("watchlist-name"));
        name->setPlaceholderText(QStringLiteral("Watchlist name"));
        name->setMaxLength(kMaxName);
        // textChanged also fires when code sets the text, so the state follows the input in both
        // cases.
        connect(name, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_state.name = text; });
        nameColumn->addWidget(name);
        m_nameError = errorLabel(QStringLiteral("watchlist-name-error"), m_nameBlock);
        nameColumn->addWidget(m_nameError);
        m_nameBlock->hide();
        column->addWidget(m_nameBlock);
        // Unticking only hides the block. The typed name stays in the input and in the state, and
        // is back when the box is ticked again.
        connect(check, &QCheckBox::toggled, this, [this](bool on) {
            m_state.saveAsNamed = on;
            m_nameBlock->setVisible(on);
        });
    }
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("watchlist-cancel"));
    connect(cancel, &QPushButton::clicked, this, &MapWatchlistEditor::cancelled);
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("watchlist-apply"));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &MapWatchlistEditor::applyPressed);
    actions->addWidget(cancel);
    actions->addWidget(apply);
    outer->addLayout(actions);
    rebuildRows();
}

// Recreates all rows from the drafts, which hold whatever the user typed, so no input is lost. It
// must not run inside a signal of a widget in a row; those handlers defer it with a zero timer.
void MapWatchlistEditor::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deleting the layout item does not delete its widget, so the widget is disposed of
        // separately, once control is back in the event loop.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (qsizetype index = 0; index < m_state.drafts().size(); ++index) {
        // The row is made without a parent; adding it to the layout gives it the scroll content as
        // parent and owner.
        QWidget *row = makeRow(index);
        m_rows->addWidget(row);
        row->show();
    }
    // With eight rows the button goes grey, and removing one enables it again.
    m_addRule->setEnabled(m_state.canAddRule());
}

QWidget *MapWatchlistEditor::makeRow(qsizetype index)
{
    // This reference is good only while the row is being built, since later edits can move or
    // remove the draft. The handlers below therefore capture the id and not the draft.
    const MapWatchlistRuleDraft &draft = m_state.drafts().at(index);
    const int id = draft.id;
    // Shown counting from 1 and renewed by each rebuild: after the first of three rules goes, the
    // others read "Rule 1" and "Rule 2" while their ids stay.
    const QString position = QString::number(index + 1);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("watchlist-rule-%1").arg(id));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);

    auto *head = new QHBoxLayout;
    auto *fieldLabel = new QLabel(QStringLiteral("Rule ") + position, row);
    auto *field = elidedCombo(row);
    field->setObjectName(QStringLiteral("watchlist-field"));
    for (MapWatchlistField option : mapWatchlistFields())
        field->addItem(mapWatchlistFieldLabel(option), int(option));
    field->setCurrentIndex(int(mapWatchlistFields().indexOf(draft.field)));
    auto *remove = new QPushButton(QStringLiteral("✕"), row);
    remove->setObjectName(QStringLiteral("watchlist-remove-rule"));
    remove->setToolTip(QStringLiteral("Remove rule ") + position);
    remove->setFixedWidth(32);
    head->addWidget(fieldLabel);
    head->addWidget(field, 1);
    head->addWidget(remove);
    column->addLayout(head);

    // Rows are found again by id: an index may have moved by the time a
    // signal arrives.
    const auto draftOf = [this, id]() -> MapWatchlistRuleDraft * {
        // Returns null once the draft is gone, for example after a preset replaced the list, so
        // each caller tests the pointer first.
        for (qsizetype i = 0; i < m_state.drafts().size(); ++i) {
            if (m_state.drafts().at(i).id == id)
                return &m_state.draft(i);
        }
        return nullptr;
    };
    // activated fires only on a choice by the user, so the setCurrentIndex() call above does not
    // reset the draft through setField().
    connect(field, &QComboBox::activated, this, [this, draftOf, field](int chosen) {
        MapWatchlistRuleDraft *target = draftOf();
        if (!target || chosen < 0)
            return;
        target->setField(MapWatchlistField(field->itemData(chosen).toInt()));
        // Rebuilt after this signal: the combo box is one of the rows.
        QTimer::singleShot(0, this, &MapWatchlistEditor::rebuildRows);
    });
    // Ids are unique, so at most one draft is removed. The rebuild waits for the event loop
    // because the clicked button belongs to a row that is about to go.
    connect(remove, &QPushButton::clicked, this, [this, id] {
        for (qsizetype i = 0; i < m_state.drafts().size(); ++i) {
            if (m_state.drafts().at(i).id == id)
                m_state.removeRule(i);
        }
        QTimer::singleShot(0, this, &MapWatchlistEditor::rebuildRows);
    });

    // On/off rows end here, without operator, text input or error label.
    if (mapWatchlistOnOffField(draft.field)) {
        auto *onOff = elidedCombo(row);
        onOff->setObjectName(QStringLiteral("watchlist-on-off"));
        onOff->addItem(QStringLiteral("On"), true);
        onOff->addItem(QStringLiteral("Off"), false);
        onOff->setCurrentIndex(draft.on ? 0 : 1);
        connect(onOff, &QComboBox::activated, this, [draftOf, onOff](int chosen) {
            if (MapWatchlistRuleDraft *target = draftOf(); target && chosen >= 0)
                target->on = onOff->itemData(chosen).toBool();
        });
        column->addWidget(onOff);
        return row;
    }
    auto *compare = new QWidget(row);
    auto *compareLayout = new QHBoxLayout(compare);
    compareLayout->setContentsMargins(0, 0, 0, 0);
    compareLayout->setSpacing(12);
    auto *op = elidedCombo(compare);
    op->setObjectName(QStringLiteral("watchlist-operator"));
    op->setAccessibleName(QStringLiteral("Comparison"));
    for (MapWatchlistOperator option : mapWatchlistOperators())
        op->addItem(mapWatchlistOperatorLabel(option), int(option));
    // Shows the draft's own operator, so a loaded "less than" rule keeps it until the user picks
    // another.
    op->setCurrentIndex(int(mapWatchlistOperators().indexOf(draft.op)));
    connect(op, &QComboBox::activated, this, [draftOf, op](int chosen) {
        if (MapWatchlistRuleDraft *target = draftOf(); target && chosen >= 0)
            target->op = MapWatchlistOperator(op->itemData(chosen).toInt());
    });
    auto *valueColumn = new QVBoxLayout;
    auto *value = new QLineEdit(draft.valueText, compare);
    value->setObjectName(QStringLiteral("watchlist-value"));
    value->setPlaceholderText(draft.field == MapWatchlistField::fuelPercent
                                  ? QStringLiteral("Value (%)")
                                  : QStringLiteral("Value"));
    value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    value->setFixedWidth(140);
    QLabel *error = errorLabel(QStringLiteral("watchlist-value-error"), compare);
    // Each keystroke is stored even when invalid, so a rebuild shows the text as typed and Apply
    // reports it. The message appears or goes at once.
    connect(value, &QLineEdit::textEdited, this, [draftOf, error](const QString &text) {
        MapWatchlistRuleDraft *target = draftOf();
        if (!target)
            return;
        target->valueText = text;
        const std::optional<QString> message = target->validate();
        error->setText(message.value_or(QString()));
        error->setVisible(message.has_value());
    });
    valueColumn->addWidget(value);
    valueColumn->addWidget(error);
    compareLayout->addWidget(op, 1);
    compareLayout->addLayout(valueColumn);
    column->addWidget(compare);
    // Narrow rows stack the comparison above the value.
    if (width() > 0 && width() < kSideBySideWidth)
        compareLayout->setDirection(QBoxLayout::TopToBottom);
    return row;
}

// Finds each row by the object name makeRow() built from the draft id. Labels without an entry are
// emptied and hidden, so messages from an earlier attempt go away.
void MapWatchlistEditor::showErrors(const QHash<int, QString> &errors)
{
    for (const MapWatchlistRuleDraft &draft : m_state.drafts()) {
        QWidget *row = findChild<QWidget *>(QStringLiteral("watchlist-rule-%1").arg(draft.id));
        auto *label
            = row ? row->findChild<QLabel *>(QStringLiteral("watchlist-value-error")) : nullptr;
        if (!label)
            continue;
        label->setText(errors.value(draft.id));
        label->setVisible(errors.contains(draft.id));
    }
    // Null when naming was not offered, and the name's message is then skipped.
    if (auto *nameError = qobject_cast<QLabel *>(m_nameError)) {
        nameError->setText(errors.value(-1));
        nameError->setVisible(errors.contains(-1));
    }
}

void MapWatchlistEditor::applyPressed()
{
    const QHash<int, QString> errors = m_state.errors();
    // Runs also when there are no errors, to clear old messages. The dialog stays open with the
    // input intact if apply() returns none.
    showErrors(errors);
    if (const std::optional<MapWatchlistEditorResult> result = m_state.apply())
        Q_EMIT applied(*result);
}

QCoro::Task<std::optional<MapWatchlistEditorResult>>
showMapWatchlistEditor(QWidget *context, bool canSaveAsView, QList<MapWatchlistRule> rules)
{
    // Shared by the builder's handler and this coroutine, so the value outlives the editor widget.
    // It stays empty unless applied() fires.
    auto result = std::make_shared<std::optional<MapWatchlistEditorResult>>();
    const CVBuilder build = [result, canSaveAsView, rules](QWidget *parent) {
        auto *editor = new MapWatchlistEditor(canSaveAsView, rules, parent);
        QObject::connect(editor, &MapWatchlistEditor::applied, editor,
                         [editor, result](const MapWatchlistEditorResult &applied) {
                             *result = applied;
                             // The result is stored before the pop, because closing the dialog is
                             // what lets the waiting coroutine go on and read it.
                             Navigator::of(editor)->maybePop(true);
                         });
        QObject::connect(editor, &MapWatchlistEditor::cancelled, editor,
                         [editor] { Navigator::of(editor)->maybePop(); });
        return editor;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    // The answer is taken from the shared value, not from what the dialog task returns; after a
    // cancel it is still none.
    std::optional<MapWatchlistEditorResult> chosen = *result;
    co_return chosen;
}
