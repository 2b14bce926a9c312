#pragma once

#include <QColor>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QString;
class QWidget;
struct CVTextStyle;

// The hub screens' accent: the theme's own in light, white on dark and
// glass, for the actions, charts and progress of the hub's pages.
QColor nativeNotificationAccent(const QWidget *context);

// The thin bar a hub page shows while it waits for the platform.
QProgressBar *nativeHubBusyBar(QWidget *parent);

// Platform text in `style`, wrapped, as it stands: never as markup.
QLabel *nativeHubPlainLabel(const CVTextStyle &style, const QString &text,
                            QWidget *parent = nullptr);

// Lets `task` run on by itself: what it does shows through its owner's state.
inline void detach(QCoro::Task<> task)
{
    [[maybe_unused]] QCoro::Task<> running = std::move(task);
}
