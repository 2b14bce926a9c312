#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

// The live map's keyboard shortcuts: which key (with its exact modifiers)
// runs which action, and which of them give way to a text field that has
// the focus. On this desktop the Command key of the shortcuts is Control.

enum class MapShortcutAction {
    openSearch,
    refresh,
    localBack,
    fitAll,
    toggleLayers,
    measurement,
    zoomIn,
    zoomOut,
    previousAsset,
    nextAsset,
    showShortcuts,
};

struct MapShortcut
{
    int key = 0;
    // Exactly these of Shift, Control, Alt, Meta and the keypad flag.
    Qt::KeyboardModifiers modifiers;
    MapShortcutAction action = MapShortcutAction::localBack;
    bool ignoredWhileTyping = false;
};

// The shortcuts in the order they are tried.
const QList<MapShortcut> &mapShortcuts();

// The first shortcut that a key press (held keys repeat) activates.
std::optional<MapShortcut> mapShortcutFor(int key, Qt::KeyboardModifiers modifiers);

// One row of the shortcuts dialog: the key cap and what it does.
struct MapShortcutRow
{
    QString keyCap;
    QString description;
};
const QList<MapShortcutRow> &mapShortcutRows();
