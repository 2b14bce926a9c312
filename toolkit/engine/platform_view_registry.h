#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// Builds the host's widget for one platform view: its id, the creation
// parameters the library passed (after crossing the message codec) and the
// widget to create it in.
using PlatformViewFactory
    = std::function<QWidget *(qint64 viewId, const QVariant &creationParams, QWidget *parent)>;

// Native widgets the host offers to the library by view type
// ("corvessen/apple_map"). Each platform view gets its own id, separate from
// the engine's view ids, and its own channel named after type and id.
class PlatformViewRegistry
{
public:
    struct HostedView
    {
        qint64 viewId = -1;
        QWidget *widget = nullptr;
    };

    // Replaces any factory registered earlier for `viewType`.
    void registerViewFactory(const QString &viewType, PlatformViewFactory factory);
    bool hasFactory(const QString &viewType) const;

    // Builds a view of `viewType` inside `parent` with the next id. No view
    // when the type has no factory or the factory declines (returns null).
    // Throws std::invalid_argument when `creationParams` holds a kind the
    // message codec cannot carry.
    std::optional<HostedView> createView(const QString &viewType, const QVariant &creationParams,
                                         QWidget *parent);

    // The channel both sides open for one platform view: "corvessen/apple_map/7".
    static QString channelName(const QString &viewType, qint64 viewId);

private:
    QHash<QString, PlatformViewFactory> m_factories;
    qint64 m_nextViewId = 0;
};
