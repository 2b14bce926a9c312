#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

// The small labels of the rule notifications and planning screens.

// Plain text that wraps, `size` pixels, in the muted colour when asked.
QLabel *maintenanceServiceLabel(const QString &text, QWidget *parent, bool muted = false,
                                int size = 13, bool bold = false);
// Gives the label's text `colour`.
void maintenanceServiceTint(QLabel *label, const QColor &colour);
// A rounded chip: the colour at 10 % behind one line of semi-bold text in
// the colour, cut with an ellipsis at `maximumWidth`.
QLabel *maintenanceServicePill(const QString &text, const QColor &colour, QWidget *parent,
                               int maximumWidth = 360);
// Lets the surface under `scroll` show through its viewport and content
// (a scroll area fills both with the palette's window colour).
void maintenanceServiceSeeThrough(QScrollArea *scroll);
