#pragma once

#include "app/native_hub/native_hub_records.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

// The summary's other notification sources above the inbox's alerts: one
// card per source that counts something, each a tile that expands to its
// entries and the source's own page.
class NativeNotificationSections : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QList<NativeNotificationSection> sections;
        std::function<void(const NativeHubAction &, const QString &, std::optional<QDateTime>)>
            onOpen;
        // A single source shown starts expanded.
        bool expandSingle = false;
        // Tiles the user expanded or collapsed, by key; kept by the caller
        // over rebuilds.
        QHash<QString, bool> *expansion = nullptr;
    };

    explicit NativeNotificationSections(Inputs inputs, QWidget *parent = nullptr);

    // "12 items", "1 item".
    static QString countText(int count);

private:
    QWidget *tile(const NativeNotificationSection &section, bool expanded);

    Inputs m_inputs;
};
