#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class NativeMapTools;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The pieces the map tools' dialogs share: a body that fills itself again
// whenever the map tools change, the heading row with its close button, the
// error line and the delete confirmation.

// A body filled by `fill`, again after every change of the tools (while
// they exist). What it holds is thrown away on each fill, so controls that
// keep typed text live outside it.
class MapToolsDialogBody : public QWidget
{
    Q_OBJECT

public:
    MapToolsDialogBody(NativeMapTools &tools, std::function<void(QVBoxLayout *)> fill,
                       QWidget *parent = nullptr);

    void refill();

private:
    QPointer<NativeMapTools> m_tools;
    std::function<void(QVBoxLayout *)> m_fill;
    QVBoxLayout *m_layout;
};

// The title in the heading style and a close button ("Close") that closes
// the dialog with no result.
QWidget *mapDialogHeader(const QString &title, QWidget *parent = nullptr);
// A failure in the error red, with room above and below.
QLabel *mapErrorText(const QString &message, const QString &name = {});
// A thin bar that runs while the tools work.
QWidget *mapDialogProgress();
// A wrapped line of text.
QLabel *mapDialogNote(const QString &text, const QString &name = {});
// A button of a card or action row, keyed by `name`.
QPushButton *mapDialogButton(const QString &text, const QString &icon, const QString &name);
// The scrolling form of an editor, as wide as the app's dialog card allows;
// fields go into `layout`.
struct MapEditorForm
{
    QScrollArea *scroll = nullptr;
    QVBoxLayout *layout = nullptr;
    QWidget *progress = nullptr;
    QLabel *error = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *save = nullptr;
};
MapEditorForm mapEditorForm(QWidget *editor);
// Ends the form with its progress and error lines and puts it and its
// actions under `outer`: "Cancel" (or "Close" for one who may only look) and,
// for one who may change it, the save button `saveText`. The buttons are keyed
// `keyPrefix` + "-cancel" and "-save".
void finishMapEditorForm(MapEditorForm &form, QVBoxLayout *outer, bool canManage,
                         const QString &saveText, const QString &keyPrefix);
// "Cancel" or "Delete": true only when the user pressed "Delete".
QCoro::Task<bool> mapConfirmDelete(QWidget *context, QString title, QString message);
