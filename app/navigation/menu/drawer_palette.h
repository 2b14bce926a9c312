#pragma once

#include "app/widgets/cv_theme.h"

#include <QColor>

// The navigation menu's own colours for each theme; the menu draws with
// these rather than the app's theme tokens.
struct DrawerPalette
{
    QColor surface;
    // Between groups and under header blocks; also the progress track and
    // an idle quick action's outline.
    QColor separator;
    // One pixel along the menu's right edge.
    QColor edge;
    // Along the left of a sub-page list.
    QColor guide;
    QColor primaryText;
    QColor subpageText;
    // Captions, group labels, section headings and messages.
    QColor secondaryText;
    QColor closeButton;
    // The search field's fill, also an idle quick action's.
    QColor field;
    QColor fieldOutline;
    QColor fieldFocused;
    QColor fieldOutlineFocused;
    QColor hint;
    QColor hover;
    QColor activeRow;
    QColor activeSubpage;
    // The left bar of active rows, the progress bar, the cursor and an
    // active quick action.
    QColor marker;
    QColor activeText;
    // Overview links take their group's accent colour.
    bool accentOverviews = false;
    // Package accents use their dark variant.
    bool dark = false;

    static DrawerPalette of(CVTheme theme);

    // Badges look the same in every theme.
    static QColor badgeFill() { return QColor::fromRgba(0xFFFFC107); }
    static QColor badgeText() { return QColor::fromRgba(0xFF212529); }
};
