#pragma once

#include "app/auth/session_reader.h"
#include "app/config/config.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

class UrlLauncher;

// The training site's address for the signed-in user: the signed link the
// platform's "/training-link/" gives for "/training/" when it answers 200
// within `timeout` with the session unchanged, else the training site's
// unsigned "/training/" page. Never fails.
QCoro::Task<QUrl> resolveSignedTrainingUrl(CorvessenConfig config, SessionReader readSession,
                                           std::chrono::milliseconds timeout
                                           = std::chrono::seconds(15));

// Opens the training videos in the system browser; only an https address is
// handed out. False when it was refused or nothing opened it.
bool launchTrainingVideos(UrlLauncher *launcher, const QUrl &url);
