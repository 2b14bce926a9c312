#pragma once

#include <QColor>
#include <QString>

#include <functional>

class CVIconButton;
class QFrame;
class QLabel;
class QWidget;

// The pieces the map tools' glass panels are made of: white ink on the
// dark surface, headings, dividers and the title row with its close
// button.

inline const QColor kMapPanelInk(255, 255, 255);
// White at 65 %.
inline const QColor kMapPanelMuted(255, 255, 255, 166);

// A label in the panel's ink at `pixelSize`, semi-bold when `strong`.
QLabel *mapPanelLabel(const QString &text, int pixelSize, bool strong, QWidget *parent);
// A thin line across the panel.
QFrame *mapPanelDivider(QWidget *parent);
// The title row: `title` at 17 px, semi-bold, with a close button keyed
// `closeKey` at its right whose tooltip is `closeTooltip`.
QWidget *mapPanelHeader(const QString &title, const QString &closeKey, const QString &closeTooltip,
                        std::function<void()> onClose, QWidget *parent);
