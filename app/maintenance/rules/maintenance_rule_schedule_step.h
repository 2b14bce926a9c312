#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/rules/maintenance_rule_schedule.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class MaintenanceRuleEditorState;
class MaintenanceTimelineTrack;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "Every 250 hrs + 1 more · notify 10 hrs before".
QString maintenanceRuleBasisSummary(const MaintenanceRuleBasisDraft &basis);
// "3 questions + 1 new guide"; empty when none applies.
QString maintenanceRuleQuestionsChip(const QHash<QString, qint64> &counts,
                                     const MaintenanceRuleBasisDraft &basis, qsizetype row);

// The editor's schedule step: the service types, repeat and catch-up, and
// a card per basis with its meter or start, tolerance, interval rows with
// their due previews, and the timeline preview. It edits the state's
// schedule draft in place; typing updates the previews without rebuilding
// the fields.
class MaintenanceRuleScheduleStep : public QWidget
{
    Q_OBJECT

public:
    explicit MaintenanceRuleScheduleStep(MaintenanceRuleEditorState *state,
                                         QWidget *parent = nullptr);

    // Follows the state: rebuilds when the shape changed, else updates the
    // previews and the problems shown.
    void refresh();

private:
    struct Row
    {
        QLabel *due = nullptr;
        QLabel *questions = nullptr;
        QPushButton *guides = nullptr;
    };
    struct Card
    {
        QString kind;
        QLabel *summary = nullptr;
        QLabel *reading = nullptr;
        QList<Row> rows;
        QLabel *timelineHint = nullptr;
        MaintenanceTimelineTrack *track = nullptr;
    };

    QString shape() const;
    void rebuild();
    void update();
    QWidget *typesPanel();
    QWidget *basisCard(int index);
    QWidget *intervalRow(Card &card, int index);
    QLabel *errorLabel(const QString &key, QWidget *parent);
    void edited();

    QPointer<MaintenanceRuleEditorState> m_state;
    QString m_shape;
    QVBoxLayout *m_column = nullptr;
    QList<Card> m_cards;
    QList<QLabel *> m_errors;
    QLabel *m_problem = nullptr;
};
