/*
 * Builds what the asset-control dialogs have in common and controls how they end. A dialog fills
 * m_frame from top to bottom, so its header and pages go in before _addFooter. It leaves through
 * _popLater, which hands back a result, or through _removeRoutes, which hands back none. Both act
 * from the event loop and share m_routesRemoved, so a removal wins over a pop that is still
 * queued. The free functions at the end show such a dialog and ask before a draft is dropped.
 */
#include "app/asset_control/views/asset_control_dialog_frame.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

AssetControlDialogFrame::AssetControlDialogFrame(const QString &name, QSize maximum, QSize minimum,
                                                 NativeWorkspaceTabScope *tabScope, QWidget *parent)
    : QWidget(parent)
    , m_tabScope(tabScope)
{
    setObjectName(name);
    setMaximumSize(maximum);
    setMinimumSize(minimum);
    AssetControlStyle::follow(this);
    m_frame = new QVBoxLayout(this);
    m_frame->setContentsMargins(20, 14, 20, 14);
}

AssetControlDialogFrame::~AssetControlDialogFrame()
{
    // The tab scope can be gone before the dialog, hence the test of the QPointer. A dialog that
    // set no guard leaves the tab's guard as it is.
    if (m_tabScope && m_closeGuard)
        m_tabScope->registerCloseGuard(nullptr);
}

QPushButton *AssetControlDialogFrame::_closeButton(const QString &name, const QString &toolTip)
{
    QPushButton *close = AssetControlStyle::button(QStringLiteral("✕"), name, this);
    close->setToolTip(toolTip);
    close->setFlat(true);
    return close;
}

QWidget *AssetControlDialogFrame::_addScrollPage(QStackedWidget *body)
{
    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    scroll->setWidget(holder);
    body->addWidget(scroll);
    return holder;
}

std::pair<QPushButton *, QPushButton *>
AssetControlDialogFrame::_addFooter(const QString &cancelName, const QString &primaryName)
{
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    QPushButton *cancel = AssetControlStyle::button(QStringLiteral("Cancel"), cancelName, this);
    QPushButton *primary = AssetControlStyle::button(QString(), primaryName, this);
    footer->addWidget(cancel);
    footer->addWidget(primary);
    m_frame->addLayout(footer);
    return {cancel, primary};
}

void AssetControlDialogFrame::_guardTabClose(std::function<QCoro::Task<bool>()> guard)
{
    m_closeGuard = std::make_shared<const std::function<QCoro::Task<bool>()>>(std::move(guard));
    if (m_tabScope)
        m_tabScope->registerCloseGuard(m_closeGuard);
}

void AssetControlDialogFrame::_popLater(QVariant result)
{
    QPointer<AssetControlDialogFrame> self(this);
    // The zero timer lets the handler that asked for the pop return before the route goes. With
    // `this` as its context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [self, result] {
        if (!self || self->m_routesRemoved)
            return;
        if (Navigator *navigator = Navigator::of(self))
            navigator->pop(result);
    });
}

void AssetControlDialogFrame::_removeRoutes()
{
    // Set at once and not inside the timer, so that a pop queued just before finds it true and
    // leaves the navigator alone.
    m_routesRemoved = true;
    QPointer<AssetControlDialogFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The QPointer is null when nothing was shown above or when that route is already gone.
        if (self->m_routeAbove)
            self->m_routeAbove->deleteLater();
        if (Route *own = AssetControlStyle::enclosingRoute(self))
            own->deleteLater();
    });
}

QCoro::Task<QVariant> askAssetControlDiscard(QWidget *context, AssetControlDiscardQuestion question)
{
    using namespace AssetControlStyle;
    // This function is not a coroutine, so its parameter ends when it returns; the builder
    // therefore holds its own copy of the question.
    return showCVDialog(context, [question](QWidget *parent) {
        auto *content = new QWidget(parent);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label(question.title, content, 17, true));
        layout->addWidget(label(question.text, content));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *keep = button(QStringLiteral("Keep editing"), question.keepName, content);
        QPushButton *discard = button(question.discard, question.discardName, content);
        QObject::connect(keep, &QPushButton::clicked, content,
                         [content] { Navigator::of(content)->pop(false); });
        QObject::connect(discard, &QPushButton::clicked, content,
                         [content] { Navigator::of(content)->pop(true); });
        buttons->addWidget(keep);
        buttons->addWidget(discard);
        layout->addLayout(buttons);
        return content;
    });
}

QCoro::Task<QVariant> showAssetControlDialog(QWidget *context, QWidget *dialog,
                                             DialogOptions options)
{
    auto *host = new CVThemeHost(dialog, true);
    // The host wraps the dialog, so the limit is set on it as well; for the asset editor that is
    // 820 by 860.
    host->setMaximumSize(dialog->maximumSize());
    return showModalDialog(context, host, std::move(options));
}
