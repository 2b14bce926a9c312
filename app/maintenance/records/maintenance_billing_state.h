#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/maintenance_value.h"
#include "app/maintenance/data/native_maintenance_api.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The quotes and invoices of one work order as the billing screen works
// with them, without widgets: the billing object read from the server's
// "billing" resource, pages of more documents and of a document's lines,
// and the raise of a draft. A raise whose answer never came stays pending
// (it blocks new drafts and keeps the tab from an update) until a retry,
// which the client sends with the same request id, settles it. Conflicts,
// 403 and 404 make the screen stale until a load succeeds.
class MaintenanceBillingState : public QObject
{
    Q_OBJECT

public:
    // Asked before a raise: the title, the lines of the question and the
    // confirming button's label; true to go on.
    using Ask = std::function<QCoro::Task<bool>(QString title, QStringList lines, QString confirm)>;

    MaintenanceBillingState(MaintenanceScreenContext screen, MaintenanceRecord order,
                            QObject *parent = nullptr);
    ~MaintenanceBillingState() override;

    const MaintenanceRecord &order() const { return m_order; }
    const std::optional<MaintenanceValue> &billing() const { return m_billing; }
    const std::optional<MaintenanceValue> &selected() const { return m_selected; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &pendingAction() const { return m_pendingAction; }
    bool loading() const { return m_loading; }
    bool creating() const { return m_creating; }
    bool stale() const { return m_stale; }
    const QString &filter() const { return m_filter; }
    bool loadingMore(const QString &kind) const { return m_loadingMore.contains(kind); }
    std::optional<QString> moreError(const QString &kind) const;
    bool loadingLines() const { return m_loadingLines; }
    const std::optional<QString> &linesError() const { return m_linesError; }

    // The billing object's "data", its raises offered, and its quotes
    // followed by its invoices.
    MaintenanceValue data() const;
    QStringList actions() const;
    QList<MaintenanceValue> documents() const;
    std::optional<QString> nextCursor(const QString &kind) const;
    // A read of any kind runs.
    bool reading() const;
    // A new draft may be asked for now.
    bool canRaise() const;

    // The tab's close guard and update readiness.
    bool canClose() const { return !m_creating; }
    bool canPrepareUpdate() const { return !m_creating && !m_pendingAction; }

    void setFilter(const QString &filter);
    QCoro::Task<void> load();
    QCoro::Task<void> moreDocuments(QString kind);
    void selectDocument(const MaintenanceValue &document);
    void clearSelection();
    QCoro::Task<void> loadLines(bool more = false);
    QCoro::Task<void> confirmCreate(QString action, Ask ask);
    QCoro::Task<void> attemptCreation();

Q_SIGNALS:
    void changed();
    // A short message for the snack bar.
    void message(const QString &text);

private:
    void failed(const std::exception_ptr &error);
    void pageFailed(const std::exception_ptr &error);
    QCoro::Task<MaintenanceValue> read(MaintenanceQuery query);

    MaintenanceScreenContext m_screen;
    MaintenanceRecord m_order;
    std::optional<MaintenanceValue> m_billing;
    std::optional<MaintenanceValue> m_selected;
    std::optional<QString> m_error;
    std::optional<QString> m_pendingAction;
    std::optional<QString> m_pendingRevision;
    bool m_loading = true;
    bool m_creating = false;
    bool m_stale = false;
    QString m_filter = QStringLiteral("all");
    int m_loadGeneration = 0;
    int m_lineGeneration = 0;
    QSet<QString> m_loadingMore;
    QHash<QString, QString> m_moreErrors;
    QHash<QString, MaintenanceValue> m_documentCache;
    bool m_loadingLines = false;
    std::optional<QString> m_linesError;
};
