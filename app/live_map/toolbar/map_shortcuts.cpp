/*
 * Holds the table of map shortcuts, the lookup that matches a key press against it, and the rows
 * that the shortcuts dialog shows. The lookup walks the table from the top and hands back a copy
 * of the entry. The rows are a separate list, so a changed shortcut has to be changed in both.
 */
#include "app/live_map/toolbar/map_shortcuts.h"

namespace {

// The modifiers that take part in the match; other flags are masked off. The keypad flag is among
// them, so the keypad's plus and minus need entries of their own.
constexpr Qt::KeyboardModifiers kCompared = Qt::ShiftModifier | Qt::ControlModifier
    | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;

} // namespace

const QList<MapShortcut> &mapShortcuts()
{
    using A = MapShortcutAction;
    // The last field is true for the plain character keys. mapShortcutFor() does not test it, so
    // its caller has to.
    static const QList<MapShortcut> shortcuts {
        {Qt::Key_F, Qt::ControlModifier, A::openSearch, false},
        {Qt::Key_R, Qt::ControlModifier, A::refresh, false},
        {Qt::Key_Escape, Qt::NoModifier, A::localBack, false},
        {Qt::Key_F, Qt::NoModifier, A::fitAll, true},
        {Qt::Key_L, Qt::NoModifier, A::toggleLayers, true},
        {Qt::Key_M, Qt::NoModifier, A::measurement, true},
        {Qt::Key_Equal, Qt::NoModifier, A::zoomIn, true},
        // Shift with "=" arrives as "+" on most layouts.
        {Qt::Key_Plus, Qt::ShiftModifier, A::zoomIn, true},
        {Qt::Key_Equal, Qt::ShiftModifier, A::zoomIn, true},
        {Qt::Key_Plus, Qt::KeypadModifier, A::zoomIn, true},
        {Qt::Key_Minus, Qt::NoModifier, A::zoomOut, true},
        {Qt::Key_Minus, Qt::KeypadModifier, A::zoomOut, true},
        {Qt::Key_BracketLeft, Qt::NoModifier, A::previousAsset, true},
        {Qt::Key_BracketRight, Qt::NoModifier, A::nextAsset, true},
        // Shift with "/" arrives as "?".
        {Qt::Key_Question, Qt::ShiftModifier, A::showShortcuts, true},
        {Qt::Key_Slash, Qt::ShiftModifier, A::showShortcuts, true},
    };
    return shortcuts;
}

std::optional<MapShortcut> mapShortcutFor(int key, Qt::KeyboardModifiers modifiers)
{
    // The match is exact: Ctrl+Shift+F leaves both flags in held and fits neither the Ctrl+F entry
    // nor the plain F one.
    const Qt::KeyboardModifiers held = modifiers & kCompared;
    for (const MapShortcut &shortcut : mapShortcuts()) {
        if (shortcut.key == key && shortcut.modifiers == held)
            return shortcut;
    }
    return std::nullopt;
}

const QList<MapShortcutRow> &mapShortcutRows()
{
    // Command is Control on this desktop, and its key caps say so.
    static const QList<MapShortcutRow> rows {
        {QStringLiteral("Ctrl+F"), QStringLiteral("Search fleet")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("Refresh assets")},
        {QStringLiteral("F"), QStringLiteral("Fit visible assets")},
        {QStringLiteral("L"), QStringLiteral("Toggle map layers")},
        {QStringLiteral("M"), QStringLiteral("Measure distance or area")},
        {QStringLiteral("+ / -"), QStringLiteral("Zoom in / out")},
        {QStringLiteral("[ / ]"), QStringLiteral("Previous / next asset")},
        {QStringLiteral("Esc"), QStringLiteral("Close active panel or selection")},
        {QStringLiteral("?"), QStringLiteral("Show keyboard shortcuts")},
    };
    return rows;
}
