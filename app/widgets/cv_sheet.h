#pragma once

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

// Builds a piece of a sheet or dialog. `parent` is already inside the sheet's
// theme host, so the CV tokens resolve during construction. Close the sheet
// or dialog with Navigator::of(widget)->pop(result).
using CVBuilder = std::function<QWidget *(QWidget *parent)>;

// A modal bottom sheet on the navigator above `context`: a frosted surface
// with rounded top corners and a drag handle, the content scrolling and the
// actions pinned below it (under a hairline while the content overflows).
// Completes with the value the sheet is closed with; null when dismissed (a
// click outside it, or Escape anywhere in its window).
// `actions` may be empty for a sheet without actions.
QCoro::Task<QVariant> showCVSheet(QWidget *context, CVBuilder content, CVBuilder actions = {});

struct CVDialogOptions
{
    // A click outside, or Escape, closes the dialog with null. Without it
    // the content decides how it closes (Escape reaches the content).
    bool dismissible = true;
    int maximumWidth = 560;
};

// A modal dialog whose content sits in a theme host that paints the wallpaper
// in glass, on the theme's card surface. Completes with the value it is
// closed with; null when dismissed.
QCoro::Task<QVariant> showCVDialog(QWidget *context, CVBuilder content,
                                   CVDialogOptions options = {});
