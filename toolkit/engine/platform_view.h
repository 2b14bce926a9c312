#pragma once

#include "toolkit/engine/method_channel.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

// The library's window onto a host widget of a given view type. When the host
// offers that type, the widget fills this one and the two sides talk over
// channel(); otherwise the view stays empty and the caller shows its fallback.
class PlatformView : public QWidget
{
    Q_OBJECT
public:
    // Asks the current engine for a view of `viewType`. Throws
    // std::invalid_argument when `creationParams` holds a kind the message
    // codec cannot carry.
    PlatformView(const QString &viewType, const QVariant &creationParams,
                 QWidget *parent = nullptr);
    ~PlatformView() override;

    const QString &viewType() const { return m_viewType; }
    bool isAvailable() const { return m_channel != nullptr; }
    // The platform view's id, or -1 when it is not available.
    qint64 viewId() const { return m_viewId; }
    QWidget *hostedWidget() const { return m_hosted.data(); }

    // The library side of "<view type>/<view id>", or null when not available.
    MethodChannel *channel() const { return m_channel.get(); }

Q_SIGNALS:
    // Once, on a turn of the event loop after construction, when available.
    void created(qint64 viewId);

protected:
    bool event(QEvent *event) override;

private:
    // The host may detach the hosted widget while this view moves to another
    // window; it comes back here once this view is shown again.
    void adoptHostedWidget();

    QString m_viewType;
    qint64 m_viewId = -1;
    QPointer<QWidget> m_hosted;
    std::unique_ptr<MethodChannel> m_channel;
};
