#pragma once

#include "app/bluetooth_tags/beacon_enrollment_api.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LiveMapApi;
class QVBoxLayout;

struct BeaconDiscoveriesInputs
{
    QPointer<LiveMapApi> api;
    QString receiverId;
    std::optional<QString> clientId;
    // None: the live map's enrolment in the client the platform names.
    std::optional<BeaconEnrollmentApi> enrollment;
    std::function<void()> onRegistered;
};

// The tags a receiver detected that are not registered yet, page by page,
// up to 100 of them selected at once and registered on the enrolment page.
class BeaconDiscoveries : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMostSelected = 100;

    explicit BeaconDiscoveries(BeaconDiscoveriesInputs inputs, QWidget *parent = nullptr);

    // The next page; nothing while one loads or after the last.
    QCoro::Task<> load();
    // Opens the enrolment page with the selected tags.
    QCoro::Task<> registerSelected();
    void setSelected(const QString &key, bool selected);

    QStringList keys() const { return m_order; }
    const QStringList &selected() const { return m_selected; }
    const std::optional<qint64> &nextOffset() const { return m_nextOffset; }
    const std::optional<QString> &message() const { return m_message; }
    bool canManage() const { return m_canManage; }
    bool loading() const { return m_loading; }

private:
    void rebuild();

    BeaconDiscoveriesInputs m_inputs;
    QMap<QString, QJsonObject> m_tags;
    QStringList m_order;
    QStringList m_selected;
    std::optional<qint64> m_nextOffset = 0;
    std::optional<QString> m_siteId;
    std::optional<QString> m_clientId;
    std::optional<QString> m_message;
    bool m_loading = false;
    bool m_canManage = false;
    QVBoxLayout *m_column = nullptr;
};
