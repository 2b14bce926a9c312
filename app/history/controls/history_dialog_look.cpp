/*
 * Gives a dialog its colours and its scroll area a minimum size, as two independent helpers.
 */
#include "app/history/controls/history_dialog_look.h"

#include "app/history/controls/history_look.h"

#include <QDialog>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Beyond this the dialog scrolls.
constexpr QSize kLargestContent(640, 520);

} // namespace

void historyDialogLook(QDialog *dialog, bool glass)
{
    // A dialog without a parent takes the look from itself.
    const QWidget *over = dialog->parentWidget() ? dialog->parentWidget() : dialog;
    const HistoryLook look = glass ? HistoryLook::forTheme(CVTheme::dark) : HistoryLook::of(over);
    dialog->setPalette(look.palette(dialog->palette()));
    // The glass dialogs keep their own sheet against a light page's.
    if (glass)
        dialog->setStyleSheet(look.pageStyle());
    dialog->setAutoFillBackground(true);
}

void historyDialogFits(QScrollArea *scroll)
{
    const QWidget *content = scroll->widget();
    if (!content)
        return;
    // The hint is raised to the content's explicit minimum before the cap applies: content of 700
    // by 300 asks for 640 by 300. The scroll bar's width is added so that it takes no room from
    // the content.
    const QSize wanted
        = content->sizeHint().expandedTo(content->minimumSize()).boundedTo(kLargestContent);
    scroll->setMinimumSize(wanted.width() + scroll->verticalScrollBar()->sizeHint().width(),
                           wanted.height());
}
