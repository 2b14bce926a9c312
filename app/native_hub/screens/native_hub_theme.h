#pragma once

#include <QColor>

class QWidget;

// The hub screens' accent: the theme's own in light, white on dark and
// glass, for the actions, charts and progress of the hub's pages.
QColor nativeNotificationAccent(const QWidget *context);
