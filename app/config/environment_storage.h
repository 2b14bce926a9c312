#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The application's documents directory, as the platform reports it: the
// pre-start databases and caches and the wallpaper and theme cache live there.
// Fails with the platform's error (a PlatformException when the engine has no
// directory service); creates nothing itself.
QCoro::Task<QString> environmentDocumentsDirectory();

// The application-support directory, as the platform reports it.
QCoro::Task<QString> environmentSupportDirectory();
