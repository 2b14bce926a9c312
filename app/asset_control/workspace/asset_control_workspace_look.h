#pragma once

#include "app/asset_control/workspace/asset_control_workspace_format.h"

#include <QColor>

class QWidget;

// The workspace's colours at a place in the widget tree.

// White under glass; the brand's paper link colour in the light theme, else
// that colour 45 % of the way to white.
QColor assetControlLink(const QWidget *context);
// A status colour made legible: white under glass, itself in the light
// theme, else 40 % of the way to white.
QColor assetControlReadable(const QColor &colour, const QWidget *context);
// Good green, warning amber, alarm red, or the theme's muted text.
QColor assetControlToneColour(AssetControlTone tone, const QWidget *context);

// The desktop asks for no motion: animations show their end at once.
bool assetControlReducedMotion();
