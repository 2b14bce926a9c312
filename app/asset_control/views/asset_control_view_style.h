#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QWidget;
class Route;

// What the asset-control dialogs and panels share of their look.
namespace AssetControlStyle {

// The status colours of the asset-control views.
inline const QColor kGood {0x1E, 0x84, 0x49};
inline const QColor kWarning {0xB9, 0x77, 0x0E};
inline const QColor kAlarm {0xC0, 0x39, 0x2B};

// Links and the current row: white under glass, the brand's link colour
// on paper, that colour 45 % towards white in the dark theme.
QColor link(const QWidget *context);
// A status colour shown on the theme: white under glass, itself in the
// light theme, 40 % towards white in the dark one.
QColor readable(const QColor &colour, const QWidget *context);

// Keeps the widget's palette in the theme in force (card surface, ink,
// fields, muted placeholders, the brand's highlight). Without `fill` the
// widget paints its own background (a rounded card, a tinted bar).
void follow(QWidget *widget, bool fill = true);
// Plain text, word-wrapped; platform text never reads as markup.
QLabel *label(const QString &text, QWidget *parent, qreal size = 0, bool bold = false);
QLabel *mutedLabel(const QString &text, QWidget *parent, qreal size = 0);
// A button icon of the icon font ("add", "check") in `colour`.
QIcon buttonIcon(const QString &name, const QColor &colour);
// An icon in the brand accent followed by the title in bold.
QWidget *sectionTitle(const QString &icon, const QString &title, QWidget *parent);
// A push button named `name`, for the tests and the accessibility tree.
QPushButton *button(const QString &text, const QString &name, QWidget *parent);
// An indeterminate bar, at most 160 wide.
QProgressBar *spinner(QWidget *parent);
// Empties a slot; its widgets go after the event that may have come from
// one of them.
void clearSlot(QLayout *slot);
// Paints `widget` as a card: the theme's card colour inside a 1-pixel
// border, corners of `radius`. Painted rather than styled, so the theme's
// palette still reaches what the card holds.
void paintCard(QWidget *widget, qreal radius);
// A rounded box tinted with the alarm red, holding `text`.
QWidget *errorBox(const QString &name, const QString &text, QWidget *parent);

// The route that shows `widget`, or null.
Route *enclosingRoute(QWidget *widget);

} // namespace AssetControlStyle
