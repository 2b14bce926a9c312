/*
 * Builds a tool button whose menu entries are forwarded as signals, while setState() derives its
 * enabled state, tooltip, icon and height from the selection count and flags.
 */
#include "app/live_map/actions/map_selected_asset_actions.h"

#include <QMenu>

using namespace Qt::StringLiterals;

MapSelectedAssetActions::MapSelectedAssetActions(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(u"map-selected-asset-actions"_s);
    setText(u"Set…"_s);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    // The map keeps its keyboard shortcuts.
    setFocusPolicy(Qt::NoFocus);
    // Parented to the button because setMenu() does not take ownership.
    auto *menu = new QMenu(this);
    menu->setObjectName(u"map-selected-asset-actions-menu"_s);
    menu->setStyleSheet(u"QMenu { background: #2C2C2C; color: #f2f5f7; }"
                        u"QMenu::item { min-height: 40px; padding: 0 20px; }"
                        u"QMenu::item:selected { background: #3d434a; }"_s);
    QAction *categories = menu->addAction(u"Set categories…"_s);
    categories->setObjectName(u"map-set-selected-categories"_s);
    QAction *site = menu->addAction(u"Set site…"_s);
    site->setObjectName(u"map-set-selected-site"_s);
    connect(categories, &QAction::triggered, this, &MapSelectedAssetActions::categoriesRequested);
    connect(site, &QAction::triggered, this, &MapSelectedAssetActions::siteRequested);
    setMenu(menu);
    // Starts disabled, with tooltip, icon and height in place, until the caller reports a
    // selection.
    setState(0, false, false);
}

QString MapSelectedAssetActions::tooltipFor(qsizetype count)
{
    // The second text spells out the limit, so it has to change together with kMaxAssets. A count
    // of 0 gets the first text.
    return count <= kMaxAssets ? u"Set categories or site for selected assets"_s
                               : u"Select up to 100 assets to set categories or a site."_s;
}

bool MapSelectedAssetActions::enabledFor(qsizetype count, bool available, bool busy)
{
    // Both ends are included: 1 and 100 can enable the button, 0 and 101 cannot.
    return available && !busy && count >= 1 && count <= kMaxAssets;
}

void MapSelectedAssetActions::setState(qsizetype count, bool available, bool busy, bool compact)
{
    setEnabled(enabledFor(count, available, busy));
    setToolTip(tooltipFor(count));
    setIcon(QIcon::fromTheme(busy ? u"view-refresh"_s : u"document-edit"_s));
    setMinimumHeight(compact ? 36 : 44);
}
