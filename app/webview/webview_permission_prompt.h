#pragma once

#include "app/widgets/cv_confirm_dialog.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

#include <qcoro/qcorotask.h>

// Answers a site's request for a device of this machine: a camera or
// microphone capture, exactly as asked, is granted only when the user agrees
// through `ask`; anything else is refused at once. An answer that comes
// after `page` has gone is dropped.
QCoro::Task<> answerPermissionRequest(QPointer<QWebEnginePage> page, QUrl origin,
                                      QWebEnginePage::Feature feature, CVAsk ask);
