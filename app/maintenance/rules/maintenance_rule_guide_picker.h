#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

class QLabel;
class QLineEdit;
class QListWidget;

// What an interval row's guides become.
struct MaintenanceGuideChoice
{
    std::set<QString> ids;
    QStringList created;
};

// The guide name the search text may create, or none: new guides allowed,
// 1 to 100 characters once trimmed, and no guide or created name equal to
// it ignoring case.
std::optional<QString> maintenanceNewGuideName(const QString &search, bool allowNew,
                                               const QList<MaintenanceChoice> &guides,
                                               const QStringList &created);
// "No questions yet", "1 question", "4 questions"; empty without a count.
QString maintenanceGuideQuestions(const QHash<QString, qint64> &counts, const QString &id);

// "Work order guides": tick guides of the client, or name new ones.
class MaintenanceGuidePicker : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    MaintenanceGuidePicker(QList<MaintenanceChoice> guides, MaintenanceGuideChoice current,
                           QHash<QString, qint64> questions, bool allowNew,
                           QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    QListWidget *list() const { return m_list; }
    const MaintenanceGuideChoice &choice() const { return m_choice; }
    void addNew();

private:
    void refresh();

    QList<MaintenanceChoice> m_guides;
    MaintenanceGuideChoice m_choice;
    QHash<QString, qint64> m_questions;
    bool m_allowNew = false;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_count = nullptr;
};

QCoro::Task<std::optional<MaintenanceGuideChoice>>
pickMaintenanceGuides(QWidget *context, QList<MaintenanceChoice> guides,
                      MaintenanceGuideChoice current, QHash<QString, qint64> questions,
                      bool allowNew);
