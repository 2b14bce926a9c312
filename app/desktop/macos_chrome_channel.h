#pragma once

#include "app/desktop/macos_chrome_metrics.h"
#include "toolkit/engine/ui_engine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MethodChannel;

// What a window chrome says to the host about one window: the title-bar
// metrics it reads and follows, and the drag and control rectangles of the
// band, sent only when they or the content size changed since the last
// send. Without a host answer the default metrics stay and nothing is
// logged. Plain logic: the widget side hands it rectangles.
class MacosChromeChannel : public QObject
{
    Q_OBJECT
public:
    explicit MacosChromeChannel(UiEngine *engine = UiEngine::instance(), QObject *parent = nullptr);
    // Stops listening and, when bound, sends empty lists without a content
    // size so that the host forgets the window's regions.
    ~MacosChromeChannel() override;

    // "corvessen/window_chrome" for view 0, else ".../<view id>".
    static QString channelName(ViewId viewId);

    // The hit-region arguments: rectangles as {"left", "top", "width",
    // "height"}; "contentWidth"/"contentHeight" only with a size.
    static QVariantMap hitRegionsArguments(const QList<QRectF> &drag,
                                           const QList<QRectF> &interactive,
                                           const std::optional<QSizeF> &contentSize);

    // Talks to the channel of `viewId` from now on: forgets what was sent,
    // listens for "metricsChanged" and asks for the metrics. The same view
    // again changes nothing.
    void bind(ViewId viewId);
    std::optional<ViewId> viewId() const { return m_viewId; }

    const MacosChromeMetrics &metrics() const { return m_metrics; }

    // Sends the regions unless they and the size equal the last ones sent.
    // Whether a message went out.
    bool syncRegions(const QList<QRectF> &drag, const QList<QRectF> &interactive,
                     const QSizeF &contentSize);

    // The next syncRegions() sends whatever it is given.
    void forgetSentRegions();

Q_SIGNALS:
    void metricsChanged();

private:
    struct Sent
    {
        QList<QRectF> drag;
        QList<QRectF> interactive;
        QSizeF contentSize;
    };

    static QCoro::Task<QVariant> handleCall(QPointer<MacosChromeChannel> self, QString method,
                                            QVariant arguments);
    static QCoro::Task<> readMetrics(QPointer<MacosChromeChannel> self,
                                     std::shared_ptr<MethodChannel> asked);
    static QCoro::Task<> sendRegions(std::shared_ptr<MethodChannel> channel, QVariantMap arguments);
    void applyMetrics(const MacosChromeMetrics &metrics);

    QPointer<UiEngine> m_engine;
    // Shared with calls in flight, which outlive a rebinding.
    std::shared_ptr<MethodChannel> m_channel;
    std::optional<ViewId> m_viewId;
    MacosChromeMetrics m_metrics;
    std::optional<Sent> m_lastSent;
};
