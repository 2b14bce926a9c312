#pragma once

#include "app/maintenance/data/maintenance_value.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class MaintenanceResourceRepository;
struct MaintenanceResourceCall;

// What the inventory screen shows of one client's stock records and how it
// reads and writes them, without widgets: the collection shown, its list
// (pages appended by "Load more"), the selected item's detail, the choice
// lists of the forms, the error banner and the flags of the running work.
// One write, export or import at a time; a list read drops the replies of
// every read started before it, and a detail read also those of another
// collection or item. After close() nothing more applies.
class MaintenanceInventoryState : public QObject
{
    Q_OBJECT

public:
    // `resource` opens when it is an inventory collection, else purchase
    // orders. The repository is borrowed from the workspace.
    MaintenanceInventoryState(MaintenanceResourceRepository *api, QString clientId,
                              QString resource, std::function<void()> onSessionExpired,
                              QObject *parent = nullptr);
    ~MaintenanceInventoryState() override;

    const QString &resource() const { return m_resource; }
    const QString &search() const { return m_search; }
    const QString &kitCount() const { return m_kitCount; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    const std::optional<MaintenanceValue> &page() const { return m_page; }
    const std::optional<MaintenanceValue> &detail() const { return m_detail; }
    const MaintenanceValue &choices() const { return m_choices; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool selecting() const { return m_selecting; }
    bool busy() const { return m_busy; }
    bool importing() const { return m_importing; }
    bool closed() const { return m_closed; }

    // The detail's item; an empty map without a detail.
    const MaintenanceValue &item() const;
    // Whether the detail shown is of the selected item.
    bool showsSelected() const;

    void setSearch(const QString &text);
    void setKitCount(const QString &text);
    // Another collection: selection, list, detail and search go, the kit
    // count is 1 again, and the list is read.
    void changeResource(const QString &resource);
    // Back to the list without reading it again.
    void clearSelection();
    // The import flow (pick, confirm, upload) runs; false when one already
    // runs or a request does.
    bool beginImport();
    void endImport();
    // Drops what is still to arrive; nothing applies afterwards.
    void close();

    QCoro::Task<void> load(bool append = false);
    QCoro::Task<void> select(QString id);
    // One write on the collection shown: on the detail's item with its
    // revision, or creating one. True when it was written; false at once
    // while another request runs, a detail read runs or the detail is of
    // another item.
    QCoro::Task<bool> mutate(QString action, MaintenanceValue data, bool create = false);
    // An export menu entry ("export:csv", "template:xlsx", ...) read and
    // handed to the host's save panel.
    QCoro::Task<void> exportFile(QString entry);
    // Uploads an import and reads the list again; the reply's summary, or
    // none when it failed.
    QCoro::Task<std::optional<MaintenanceValue>> upload(MaintenanceValue data);
    // Shows `error` in the banner; an expired session is reported too.
    void failed(std::exception_ptr error);

Q_SIGNALS:
    void changed();
    // A short message for the snack bar.
    void message(const QString &text);

private:
    bool gone() const { return m_closed; }
    QCoro::Task<MaintenanceValue> request(QString resource, MaintenanceResourceCall call);
    void update(const std::function<void()> &change);

    MaintenanceResourceRepository *m_api;
    QString m_clientId;
    std::function<void()> m_onSessionExpired;
    QString m_resource;
    QString m_search;
    QString m_kitCount = QStringLiteral("1");
    std::optional<QString> m_selectedId;
    std::optional<MaintenanceValue> m_page;
    std::optional<MaintenanceValue> m_detail;
    MaintenanceValue m_choices = MaintenanceValue::map({});
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_selecting = false;
    bool m_busy = false;
    bool m_importing = false;
    bool m_closed = false;
    int m_generation = 0;
};
