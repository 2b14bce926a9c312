#pragma once

#include <QColor>

class QProgressBar;
class QWidget;

// The hub screens' accent: the theme's own in light, white on dark and
// glass, for the actions, charts and progress of the hub's pages.
QColor nativeNotificationAccent(const QWidget *context);

// The thin bar a hub page shows while it waits for the platform.
QProgressBar *nativeHubBusyBar(QWidget *parent);
