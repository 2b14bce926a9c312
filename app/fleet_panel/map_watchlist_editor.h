#pragma once

#include "app/platform_data/map_watchlist_rule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

class QVBoxLayout;

// "Ignition", "Fuel level (%)", ...; "is", "at least", ...
QString mapWatchlistFieldLabel(MapWatchlistField field);
QString mapWatchlistOperatorLabel(MapWatchlistOperator op);
const QList<MapWatchlistField> &mapWatchlistFields();
const QList<MapWatchlistOperator> &mapWatchlistOperators();
bool mapWatchlistOnOffField(MapWatchlistField field);

// Idling for at least 20 minutes.
MapWatchlistRule mapWatchlistDefaultRule();
// The editor's presets: "Low fuel", "Idling 20 min", "Moving, ignition off".
struct MapWatchlistPreset
{
    QString label;
    QList<MapWatchlistRule> rules;
};
const QList<MapWatchlistPreset> &mapWatchlistPresets();

// None when `text` (trimmed) is a finite decimal number within the field's
// range, else the message to show under the input.
std::optional<QString> mapWatchlistValueError(MapWatchlistField field, const QString &text);
// None when the trimmed name has 1 to 100 characters and no control
// character, else "Enter a name of up to 100 characters.".
std::optional<QString> mapWatchlistNameError(const QString &name);

// One editable rule row. Its id is never reused within one editor, so a row
// keeps its inputs when rows before it go.
struct MapWatchlistRuleDraft
{
    int id = 0;
    MapWatchlistField field = MapWatchlistField::idleMinutes;
    MapWatchlistOperator op = MapWatchlistOperator::gte;
    bool on = true;
    QString valueText = QStringLiteral("20");

    static MapWatchlistRuleDraft fromRule(int id, const MapWatchlistRule &rule);
    // A new field starts valid: "is" On, or "at least" 20.
    void setField(MapWatchlistField newField);
    std::optional<QString> validate() const { return mapWatchlistValueError(field, valueText); }
    // Only after validate() passed.
    MapWatchlistRule rule() const;
};

// What Apply hands back: the name when the watchlist is to be saved as a
// view, and the new rules (possibly none).
struct MapWatchlistEditorResult
{
    std::optional<QString> name;
    QList<MapWatchlistRule> rules;
};

// The editor's own state, without widgets.
class MapWatchlistEditorState
{
public:
    static constexpr int kMaxRules = 8;

    MapWatchlistEditorState(bool namingOffered, const QList<MapWatchlistRule> &rules);

    const QList<MapWatchlistRuleDraft> &drafts() const { return m_drafts; }
    MapWatchlistRuleDraft &draft(qsizetype index) { return m_drafts[index]; }
    bool namingOffered() const { return m_namingOffered; }
    bool saveAsNamed = false;
    QString name;

    bool canAddRule() const { return m_drafts.size() < kMaxRules; }
    void addRule();
    void removeRule(qsizetype index);
    // A preset or "Clear rules": fresh rows with fresh ids.
    void replaceAll(const QList<MapWatchlistRule> &rules);

    // Every message by draft id, and the name's under key -1; empty when
    // Apply may close.
    QHash<int, QString> errors() const;
    // None while errors() is not empty.
    std::optional<MapWatchlistEditorResult> apply() const;

private:
    bool m_namingOffered;
    QList<MapWatchlistRuleDraft> m_drafts;
    int m_nextId = 0;
};

// The dialog's content over a MapWatchlistEditorState.
class MapWatchlistEditor : public QWidget
{
    Q_OBJECT

public:
    MapWatchlistEditor(bool namingOffered, const QList<MapWatchlistRule> &rules,
                       QWidget *parent = nullptr);

    MapWatchlistEditorState &state() { return m_state; }
    // Validates and, when everything passes, reports the result.
    void applyPressed();

Q_SIGNALS:
    void applied(const MapWatchlistEditorResult &result);
    void cancelled();

private:
    void rebuildRows();
    void showErrors(const QHash<int, QString> &errors);
    QWidget *makeRow(qsizetype index);

    MapWatchlistEditorState m_state;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_addRule = nullptr;
    QWidget *m_nameBlock = nullptr;
    QWidget *m_nameError = nullptr;
};

// Opens the editor over `context`; none when cancelled or dismissed.
QCoro::Task<std::optional<MapWatchlistEditorResult>>
showMapWatchlistEditor(QWidget *context, bool canSaveAsView, QList<MapWatchlistRule> rules);
