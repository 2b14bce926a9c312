#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The page handler "scan" of the signed-in user's pages: opens the scanner
// for the first argument's "type" (default "qr") over `context` and answers
// {"value": the scanned text, or null when the scanner closed without one},
// or {"value": null, "error": "context_unmounted"} when `context` is gone.
QCoro::Task<QVariantMap> answerScannerBridge(QPointer<QWidget> context, QVariant argument);
