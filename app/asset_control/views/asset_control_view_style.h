#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;
class Route;

// What the asset-control dialogs and panels share of their look.
namespace AssetControlStyle {

// The status colours of the asset-control views.
inline const QColor kGood {0x1E, 0x84, 0x49};
inline const QColor kWarning {0xB9, 0x77, 0x0E};
inline const QColor kAlarm {0xC0, 0x39, 0x2B};

// Keeps the widget's palette in the theme in force (card surface, ink,
// fields, muted placeholders, the brand's highlight).
void follow(QWidget *widget);
// Plain text, word-wrapped; platform text never reads as markup.
QLabel *label(const QString &text, QWidget *parent, qreal size = 0, bool bold = false);
QLabel *mutedLabel(const QString &text, QWidget *parent, qreal size = 0);
// An icon in the brand accent followed by the title in bold.
QWidget *sectionTitle(const QString &icon, const QString &title, QWidget *parent);
// A rounded box tinted with the alarm red, holding `text`.
QWidget *errorBox(const QString &name, const QString &text, QWidget *parent);

// The route that shows `widget`, or null.
Route *enclosingRoute(QWidget *widget);

} // namespace AssetControlStyle
