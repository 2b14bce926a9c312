#pragma once

#include "app/workspace/native_close_guard.h"
#include "toolkit/widgets/dialogs.h"

#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

class NativeWorkspaceTabScope;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Route;

// The frame the asset-control dialogs share: their name, size and theme,
// the tab's close guard while they live, and how they leave their route
// (popped with a result, or removed with the route shown over them when
// the owner or the session ends them).
class AssetControlDialogFrame : public QWidget
{
    Q_OBJECT

public:
    ~AssetControlDialogFrame() override;

protected:
    AssetControlDialogFrame(const QString &name, QSize maximum, QSize minimum,
                            NativeWorkspaceTabScope *tabScope, QWidget *parent);

    // The header's flat "✕".
    QPushButton *_closeButton(const QString &name, const QString &toolTip);
    // A page of `body` that scrolls; returns the widget it scrolls.
    QWidget *_addScrollPage(QStackedWidget *body);
    // "Cancel" and the primary action, at the foot of the frame.
    std::pair<QPushButton *, QPushButton *> _addFooter(const QString &cancelName,
                                                       const QString &primaryName);
    // While the dialog lives, the tab asks `guard` before it closes.
    void _guardTabClose(std::function<QCoro::Task<bool>()> guard);
    // Pops the dialog's route with `result` from the event loop, unless its
    // routes were removed by then.
    void _popLater(QVariant result);
    // Removes the dialog's route and the one shown over it, from the event
    // loop.
    void _removeRoutes();

    QVBoxLayout *m_frame;
    // A route shown over the dialog (a question, a picker), removed with it.
    QPointer<Route> m_routeAbove;

private:
    QPointer<NativeWorkspaceTabScope> m_tabScope;
    NativeCloseGuard m_closeGuard;
    bool m_routesRemoved = false;
};

// What a dialog asks before it drops a draft.
struct AssetControlDiscardQuestion
{
    QString title;
    QString text;
    // The discarding button's text, and the names of the two buttons.
    QString discard;
    QString keepName;
    QString discardName;
};

// Asks `question` over `context`; completes with true to discard, false
// (or null when dismissed) to keep editing.
QCoro::Task<QVariant> askAssetControlDiscard(QWidget *context,
                                             AssetControlDiscardQuestion question);

// Shows `dialog` in the theme over `context`; completes with what it popped.
QCoro::Task<QVariant> showAssetControlDialog(QWidget *context, QWidget *dialog,
                                             DialogOptions options);
