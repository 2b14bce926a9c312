#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class LiveMapApi;

// The fleet metadata of the map's scope: the platform's all-other-data
// document ("clients", "customers", "sites" and "categories", each from id
// to an object with "name"), which names the fleet's groups, sites and
// clients. One load per scope; a failed scope keeps no document (names fall
// back to "Category #" and the id) and loads again only when retried.
// Results for a scope that is no longer current are dropped.
class FleetMetadataLoad : public QObject
{
    Q_OBJECT

public:
    static const QString kFailed;

    // The api is not owned.
    explicit FleetMetadataLoad(LiveMapApi *api, QObject *parent = nullptr);

    // "all-clients" in the all-clients mode, else the selected client id,
    // else "all".
    static QString scopeKey(bool allClients, const std::optional<QString> &selectedClientId);

    // Loads the document of a scope other than the current one; the same
    // scope changes nothing, loaded, loading or failed.
    void setScope(const QString &scopeKey);
    // Loads the current scope again (the notice's "Retry").
    void retry();
    // Forgets the scope and its document.
    void clearScope();
    // Final: later results change nothing.
    void dispose();
    // Names these categories (id -> name) at once, as category editing
    // learns of them: the document's "categories" gains or renames them.
    // Nothing while no document is loaded.
    void nameCategories(const QList<QPair<QString, QString>> &categories);

    const std::optional<QString> &scope() const { return m_scope; }
    // None until loaded, and after a failure.
    const std::optional<QJsonObject> &document() const { return m_document; }
    bool loading() const { return m_loading; }
    // The failure's message, else none.
    const std::optional<QString> &errorText() const { return m_errorText; }

Q_SIGNALS:
    void changed();
    // The platform ended the session while loading.
    void sessionExpired();

private:
    QCoro::Task<> load(quint64 generation);
    bool isCurrent(quint64 generation) const;

    QPointer<LiveMapApi> m_api;
    std::optional<QString> m_scope;
    std::optional<QJsonObject> m_document;
    std::optional<QString> m_errorText;
    bool m_loading = false;
    quint64 m_generation = 0;
    bool m_disposed = false;
};
