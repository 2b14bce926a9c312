#pragma once

#include "toolkit/foundation/latch.h"

#include <QList>
#include <QMenu>
#include <QString>

// One entry of an asset's context menu: its value, text and whether it can
// be chosen.
struct AssetContextMenuEntry
{
    QString value;
    QString text;
    bool enabled = true;

    bool operator==(const AssetContextMenuEntry &) const = default;
};

// What the entries depend on.
struct AssetContextMenuInputs
{
    bool followed = false;
    bool hasPosition = false;
    bool favourite = false;
    bool canEditFavourite = false;
    // Native asset control is available: categories and site are offered,
    // enabled while `categoryActions` (no other category or site work).
    bool assetControl = false;
    bool categoryActions = false;
    bool settings = false;
    // The asset's page allows sharing its history.
    bool share = false;
};

// The context menu of one asset: history, trips and stops, follow,
// favourite, details, categories and site (with asset control), settings
// (when allowed) and copy location, each entry 48 high on a dark ground.
// Its result is released once, after it has closed (or gone): the value
// chosen, or "" for none.
class AssetContextMenu : public QMenu
{
    Q_OBJECT

public:
    static QList<AssetContextMenuEntry> entries(const AssetContextMenuInputs &inputs);
    // The location as the clipboard takes it: latitude and longitude with
    // six decimals each, joined by ", ".
    static QString locationText(double latitude, double longitude);

    explicit AssetContextMenu(const QList<AssetContextMenuEntry> &entries,
                              QWidget *parent = nullptr);
    ~AssetContextMenu() override;

    QAction *action(const QString &value) const;
    std::shared_ptr<Latch<QString>> result() const { return m_result; }

private:
    QString m_chosen;
    std::shared_ptr<Latch<QString>> m_result = Latch<QString>::create();
};
