/*
 * Builds the rows for one asset, shows them as a menu and releases the chosen value through a
 * latch. entries() decides which rows exist and which are enabled, and the constructor turns each
 * into an action that carries its value as data. Triggering stores the value, hiding schedules its
 * release, and the destructor releases an empty value.
 */
#include "app/live_map/actions/asset_context_menu.h"

#include "app/widgets/cv.h"

#include <QTimer>

using namespace Qt::StringLiterals;

QList<AssetContextMenuEntry> AssetContextMenu::entries(const AssetContextMenuInputs &inputs)
{
    // Follow stays enabled for a followed asset that has no position, so that following can still
    // be stopped.
    QList<AssetContextMenuEntry> entries {
        {u"history"_s, u"Location history"_s},
        {u"tripsAndStops"_s, u"Trips & stops"_s},
        {u"follow"_s, inputs.followed ? u"Stop following"_s : u"Follow asset"_s,
         inputs.hasPosition || inputs.followed},
        {u"favourite"_s, inputs.favourite ? u"Remove favourite"_s : u"Add favourite"_s,
         inputs.canEditFavourite},
        {u"details"_s, u"Asset details"_s},
    };
    if (inputs.share)
        entries.append({u"share"_s, u"Share link"_s});
    if (inputs.assetControl) {
        entries.append({u"categories"_s, u"Set categories…"_s, inputs.categoryActions});
        entries.append({u"site"_s, u"Change site…"_s, inputs.categoryActions});
    }
    if (inputs.settings)
        entries.append({u"settings"_s, u"Asset settings"_s});
    entries.append({u"copy"_s, u"Copy location"_s, inputs.hasPosition});
    return entries;
}

QString AssetContextMenu::locationText(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 6) + u", "_s + QString::number(longitude, 'f', 6);
}

AssetContextMenu::AssetContextMenu(const QList<AssetContextMenuEntry> &entries, QWidget *parent)
    : QMenu(parent)
{
    setObjectName(u"map-asset-menu"_s);
    setStyleSheet(u"QMenu { background: #2C2C2C; color: #f2f5f7; }"
                  u"QMenu::item { min-height: 40px; padding: 0 20px; }"
                  u"QMenu::item:selected { background: #3d434a; }"
                  u"QMenu::item:disabled { color: #8d959e; }"_s);
    for (const AssetContextMenuEntry &entry : entries) {
        // "&" would mark a mnemonic: "Trips & stops" shows as written.
        QAction *added = addAction(CV::literalLabel(entry.text));
        added->setObjectName(u"map-asset-menu-"_s + entry.value);
        added->setData(entry.value);
        added->setEnabled(entry.enabled);
    }
    // Only the value is kept, not the action. It stays empty when the menu closes without a
    // choice.
    connect(this, &QMenu::triggered, this,
            [this](QAction *chosen) { m_chosen = chosen->data().toString(); });
    // The choice is triggered after the menu hides: it is reported once
    // both have happened.
    connect(this, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { m_result->complete(m_chosen); }); });
}

AssetContextMenu::~AssetContextMenu()
{
    // A menu deleted before its timer fires loses that callback with its context object, so a
    // waiting coroutine depends on this call to resume.
    m_result->complete(QString());
}

QAction *AssetContextMenu::action(const QString &value) const
{
    for (QAction *entry : actions()) {
        if (entry->data().toString() == value)
            return entry;
    }
    return nullptr;
}
