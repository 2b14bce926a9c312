#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QDialog;

struct DialogOptions
{
    // A click on the barrier, or Escape, dismisses the dialog with null.
    bool barrierDismissible = true;
    QColor barrierColor {0, 0, 0, 138};
    // The name of the dialog's route, as navigator observers see it.
    QString routeName;
};

struct SheetOptions
{
    bool barrierDismissible = true;
    QColor barrierColor {0, 0, 0, 138};
    // The edge of the navigator the sheet is anchored to. A sheet spans that
    // edge (up to the content's maximum size, centred) and is as deep as its
    // content wants.
    Qt::Edge edge = Qt::BottomEdge;
    QString routeName;
};

// Shows `content` centred over a barrier on Navigator::of(context), as a
// popup route. The task completes with the value the content passes to
// Navigator::of(this)->pop(value), or with null when the dialog is dismissed
// by the barrier or Escape, or its navigator goes away. The route takes
// `content`; the content paints its own surface. Throws std::logic_error
// when there is no navigator at or above `context`, std::invalid_argument
// for null content; `content` stays the caller's then.
QCoro::Task<QVariant> showModalDialog(QWidget *context, QWidget *content,
                                      DialogOptions options = {});

// As showModalDialog(), with `content` presented as a sheet anchored to an
// edge of the navigator (the bottom unless `options` say otherwise).
QCoro::Task<QVariant> showModalSheet(QWidget *context, QWidget *content, SheetOptions options = {});

// The result `dialog` finished with, or QDialog::Rejected when it is deleted
// first. Awaiting QDialog::finished alone never resumes for a deleted dialog:
// its queued resumption goes with it, and the waiting frame is kept for ever.
QCoro::Task<int> dialogFinished(QDialog *dialog);
