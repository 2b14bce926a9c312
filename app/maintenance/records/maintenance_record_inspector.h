#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_screens.h"

#include <QHash>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QVBoxLayout;

// What the inspector keeps of each record while its workspace lives: the
// tab chosen last, and how far each of its tabs was scrolled. Nothing of it
// is written to disk.
class MaintenanceInspectorMemory
{
public:
    int tab(const QString &storageId) const { return m_tabs.value(storageId, 0); }
    void setTab(const QString &storageId, int tab) { m_tabs.insert(storageId, tab); }
    int scroll(const QString &listKey) const { return m_scroll.value(listKey, 0); }
    void setScroll(const QString &listKey, int offset) { m_scroll.insert(listKey, offset); }

private:
    QHash<QString, int> m_tabs;
    QHash<QString, int> m_scroll;
};

// "maintenance-inspector-orders-42": what the record's tab is kept under.
QString maintenanceInspectorStorageId(const MaintenanceRecord &record);
// The tabs of a section's records, by index; guides have none.
QStringList maintenanceInspectorTabs(MaintenanceSection section);

// A work order, guide or part in the details pane: the display id and
// status, title and subtitle, the action bar (or "Read-only access"), the
// tabs of work orders and parts, the tool links the workspace can open, and
// the blocks of the selected tab. It never calls the server: every action
// goes to `actions`, and the workspace makes a new inspector when the
// record changes. `enabled` off (a reload) disables the actions and links
// but not the tabs.
class MaintenanceRecordInspector : public QScrollArea
{
    Q_OBJECT

public:
    MaintenanceRecordInspector(MaintenanceRecord record,
                               std::optional<MaintenanceBootstrap> bootstrap,
                               MaintenanceDetailsActions actions,
                               std::shared_ptr<MaintenanceInspectorMemory> memory,
                               QWidget *parent = nullptr);

    void selectTab(int tab);

private:
    void build();
    QWidget *header(QWidget *parent);
    QWidget *actionBar(QWidget *parent);
    QWidget *tabRow(QWidget *parent);
    QWidget *resourceLinks(QWidget *parent);
    void addContent(QVBoxLayout *column, QWidget *parent);
    void addOrderContent(QVBoxLayout *column, QWidget *parent);
    void addGuideContent(QVBoxLayout *column, QWidget *parent);
    void addPartContent(QVBoxLayout *column, QWidget *parent);
    QWidget *checklistProgress(QWidget *parent);
    void addQuestions(QVBoxLayout *column, QWidget *parent, bool isOrder);
    void addCosts(QVBoxLayout *column, QWidget *parent);
    QString listKey() const;
    const MaintenanceBootstrap *bootstrap() const { return m_bootstrap ? &*m_bootstrap : nullptr; }

    MaintenanceRecord m_record;
    std::optional<MaintenanceBootstrap> m_bootstrap;
    MaintenanceDetailsActions m_actions;
    std::shared_ptr<MaintenanceInspectorMemory> m_memory;
    QString m_storageId;
    int m_tab = 0;
    // The offset to return to once the new tab's blocks are laid out.
    int m_pendingScroll = 0;
};
