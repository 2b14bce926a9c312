#include "toolkit/engine/platform_view.h"

#include "toolkit/engine/platform_view_registry.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

PlatformView::PlatformView(const QString &viewType, const QVariant &creationParams, QWidget *parent)
    : QWidget(parent)
    , m_viewType(viewType)
{
    UiEngine *engine = UiEngine::instance();
    if (!engine)
        return;
    const auto hosted = engine->platformViews().createView(viewType, creationParams, this);
    if (!hosted)
        return;
    m_viewId = hosted->viewId;
    m_hosted = hosted->widget;
    m_channel
        = std::make_unique<MethodChannel>(PlatformViewRegistry::channelName(viewType, m_viewId),
                                          MethodChannel::Side::Library, engine);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_hosted);

    // Listeners connect after construction; tell them on the next turn.
    QTimer::singleShot(0, this, [this] { Q_EMIT created(m_viewId); });
}

PlatformView::~PlatformView()
{
    // A widget still detached for a transfer has no parent to delete it.
    if (m_hosted && m_hosted->parentWidget() != this)
        delete m_hosted.data();
}

bool PlatformView::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        adoptHostedWidget();
    return QWidget::event(event);
}

void PlatformView::adoptHostedWidget()
{
    if (!m_hosted || m_hosted->parentWidget() == this || !layout())
        return;
    layout()->addWidget(m_hosted);
    m_hosted->show();
}
