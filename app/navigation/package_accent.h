#pragma once

#include <QColor>
#include <QString>

// The colours of one package group: the foreground of its marker dot, icon
// glyphs and (in the light palette) overview titles, and the tint of its
// icon tiles and of the ring around the marker dot.
struct PackageAccent
{
    QColor foreground;
    QColor tint;

    // `key` as resolveGroupKey() gives it; `dark` for the dark and glass
    // themes. Keys without colours of their own take slate.
    static PackageAccent forKey(const QString &key, bool dark);

    friend bool operator==(const PackageAccent &, const PackageAccent &) = default;
};
