#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One action of a screen's toolbar as a host program would draw it natively
// over "corvessen/duo_toolbar". `symbol` names a system symbol image; empty
// for none.
struct DuoToolbarAction
{
    QString id;
    QString label;
    QString symbol;
    bool enabled = true;
    bool selected = false;
    bool destructive = false;
    std::optional<int> badge;
    std::optional<QString> group;
    QList<DuoToolbarAction> menu;

    // "id", "label", "symbol", "enabled", "selected" and "destructive"
    // always; "badge" and "group" when given; "menu" when not empty.
    QVariantMap toMap() const;

    bool operator==(const DuoToolbarAction &) const = default;
};
