#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QMimeData>
#include <QString>

#include <functional>
#include <optional>

// An asset dragged from a fleet row towards a category group header. The
// payload stays a C++ value inside this process: drags from elsewhere
// carry plain mime data and are never accepted.
class FleetCategoryDrag : public QMimeData
{
    Q_OBJECT

public:
    FleetCategoryDrag(QString assetId, QString title, QString scopeKey, const void *owner);

    const QString &assetId() const { return m_assetId; }
    const QString &title() const { return m_title; }
    const QString &scopeKey() const { return m_scopeKey; }
    // Identifies the screen whose rows started the drag.
    const void *owner() const { return m_owner; }

private:
    QString m_assetId;
    QString m_title;
    QString m_scopeKey;
    const void *m_owner;
};

// What a category header asks before it takes a dragged asset.
struct FleetCategoryDropContext
{
    // Category actions are available (native asset control and a category
    // scope) and no category or site dialog holds its context.
    bool actionsAvailable = false;
    bool writeInProgress = false;
    // This screen's drag identity and current category scope.
    const void *owner = nullptr;
    QString scopeKey;
    // The screen's asset with this id, if it holds one.
    std::function<std::optional<LiveMapAsset>(const QString &)> findAsset;

    // Whether rows may start a drag at all.
    bool dragEnabled() const { return actionsAvailable && !writeInProgress && owner; }
    // Whether the header of `categoryId` takes the drag: started in this
    // screen, for the current scope, of a held asset that lacks the category.
    bool accepts(const FleetCategoryDrag &drag, const QString &categoryId) const;
};
