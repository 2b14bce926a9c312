#pragma once

#include "app/widgets/cv_theme.h"

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>

class QWidget;

// The colours of the history screen's own surfaces: the page with its
// toolbar, the views' column, its lists and tables, and its dialogs. They
// follow the app's theme as every native screen does: light in the light
// theme; in the dark and glass themes the slate that goes with the glass
// over the map. The replay panels and the comparison screen follow it too;
// only the glass panels over the map stay dark whatever the theme.
struct HistoryLook
{
    bool dark = true;
    // The page, the app bar and a dialog's ground.
    QColor page;
    // Checked buttons, table headers, menus.
    QColor raised;
    // Lists, tables and text fields.
    QColor field;
    QColor text;
    QColor dimmed;
    QColor line;
    QColor accent;

    static HistoryLook forTheme(CVTheme theme);
    // The look of the theme in force at `context`; the app's chosen theme
    // without one.
    static HistoryLook of(const QWidget *context);

    // `base` with every role the look decides.
    QPalette palette(QPalette base) const;
    // The page's style sheet, which also reaches the dialogs opened over it.
    QString pageStyle() const;
    // The page's sheet with the replay panels' own shapes: tighter outlined
    // buttons, the band legend's small muted labels and swatch outlines.
    QString replayStyle() const;
};

// A glyph in the text colour of the app's chosen theme at the time it is
// drawn: an icon made once follows a switch of theme.
QIcon historyThemedIcon(const QString &name, int size = 20);
