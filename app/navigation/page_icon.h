#pragma once

#include <QString>

// The glyph (a Material Icons name, as paintCVIcon() draws it) of a page or
// app, from the Font Awesome classes the platform gives it; "apps" when
// none says what it is. Case does not matter.
QString pageIcon(const QString &iconClasses);
