#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// A question put to the user before the app acts on it (logging out, a site
// asking for the camera, a page enrolling the device as a kiosk).
struct CVConfirmation
{
    QString title;
    QString message;
    QString confirmLabel;
    // The confirm button's object name, where the screen names its controls.
    QString confirmKey = {};
    QString cancelLabel = QStringLiteral("Cancel");
    QString cancelKey = {};
    // The confirm button in red: what it does cannot be undone.
    bool destructive = false;
};

// Puts a CVConfirmation to the user, one way or another; true to go ahead.
using CVAsk = std::function<QCoro::Task<bool>(const CVConfirmation &question)>;

// The themed dialog behind every CVConfirmation: the title, the message, and
// the cancel button beside the confirm button. True only when the user confirms; a
// dismissed dialog counts as cancelled. Like showCVDialog it needs a
// navigator above `context`.
QCoro::Task<bool> showCVConfirmDialog(QWidget *context, CVConfirmation question);
