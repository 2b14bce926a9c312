#include "app/history/controls/history_dialog_look.h"

#include <QDialog>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Beyond this the dialog scrolls.
constexpr QSize kLargestContent(640, 520);

} // namespace

void historyDialogLook(QDialog *dialog)
{
    QPalette palette = dialog->palette();
    const QColor page(0xFF20262D);
    const QColor field(0xFF2B333C);
    const QColor raised(0xFF303A43);
    const QColor dimmed(255, 255, 255, 97);
    palette.setColor(QPalette::Window, page);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, raised);
    palette.setColor(QPalette::Button, raised);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
          QPalette::HighlightedText})
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0xFF4AA3FF));
    palette.setColor(QPalette::PlaceholderText, dimmed);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

void historyDialogFits(QScrollArea *scroll)
{
    const QWidget *content = scroll->widget();
    if (!content)
        return;
    const QSize wanted
        = content->sizeHint().expandedTo(content->minimumSize()).boundedTo(kLargestContent);
    scroll->setMinimumSize(wanted.width() + scroll->verticalScrollBar()->sizeHint().width(),
                           wanted.height());
}
