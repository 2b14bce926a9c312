/*
 * Carries one window's title-bar metrics in from the host and its hit regions out, over a method
 * channel named after the view. bind() swaps the channel and starts a metrics read; that answer
 * and later "metricsChanged" calls both end in applyMetrics(), which stores the values and
 * signals. syncRegions() compares with the last set sent and starts a send only on a difference.
 * Nobody here awaits the coroutines, so they hold a guarded pointer or a shared channel instead of
 * relying on the object outliving them.
 */
#include "app/desktop/macos_chrome_channel.h"

#include "app/desktop/desktop_log.h"
#include "toolkit/engine/method_channel.h"

namespace {

const auto kChannelName = QStringLiteral("corvessen/window_chrome");

// Keeps the order of the rectangles. An empty list stays an empty list, so "no regions" reaches
// the host as an explicit value under its key.
QVariantList encodeRects(const QList<QRectF> &rects)
{
    QVariantList encoded;
    encoded.reserve(rects.size());
    for (const QRectF &rect : rects) {
        encoded.append(QVariantMap {
            {QStringLiteral("left"), rect.left()},
            {QStringLiteral("top"), rect.top()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()},
        });
    }
    return encoded;
}

} // namespace

MacosChromeChannel::MacosChromeChannel(UiEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{ }

MacosChromeChannel::~MacosChromeChannel()
{
    if (!m_channel)
        return;
    m_channel->setMethodCallHandler({});
    // The send may finish after this object is gone: sendRegions() is static and holds its own
    // share of the channel.
    sendRegions(m_channel, hitRegionsArguments({}, {}, std::nullopt));
}

QString MacosChromeChannel::channelName(ViewId viewId)
{
    return viewId == 0 ? kChannelName : kChannelName + u'/' + QString::number(viewId);
}

QVariantMap MacosChromeChannel::hitRegionsArguments(const QList<QRectF> &drag,
                                                    const QList<QRectF> &interactive,
                                                    const std::optional<QSizeF> &contentSize)
{
    QVariantMap arguments {
        {QStringLiteral("drag"), encodeRects(drag)},
        {QStringLiteral("interactive"), encodeRects(interactive)},
    };
    if (contentSize) {
        arguments.insert(QStringLiteral("contentWidth"), contentSize->width());
        arguments.insert(QStringLiteral("contentHeight"), contentSize->height());
    }
    return arguments;
}

void MacosChromeChannel::bind(ViewId viewId)
{
    // Before the first bind the optional is empty and equals no id, so view 0 gets past this check
    // too.
    if (m_viewId == viewId)
        return;
    // A call in flight may keep the old channel alive; without this its handler would go on taking
    // metrics for the view just left.
    if (m_channel)
        m_channel->setMethodCallHandler({});
    m_viewId = viewId;
    m_channel = std::make_shared<MethodChannel>(channelName(viewId), MethodChannel::Side::Library,
                                                m_engine.data());
    // The record describes the old view. Kept, it would make syncRegions() skip an equal set that
    // the new view has not received.
    m_lastSent.reset();
    m_channel->setMethodCallHandler([self = QPointer(this)](MethodCall call) {
        return handleCall(self, std::move(call.method), std::move(call.arguments));
    });
    readMetrics(this, m_channel);
}

bool MacosChromeChannel::syncRegions(const QList<QRectF> &drag, const QList<QRectF> &interactive,
                                     const QSizeF &contentSize)
{
    // Order counts: the same rectangles listed in another order are sent again.
    if (m_lastSent && m_lastSent->drag == drag && m_lastSent->interactive == interactive
        && m_lastSent->contentSize == contentSize)
        return false;
    // Recorded even while no channel is bound; bind() clears the record, so the first sync after
    // it sends.
    m_lastSent = Sent {drag, interactive, contentSize};
    if (m_channel)
        sendRegions(m_channel, hitRegionsArguments(drag, interactive, contentSize));
    return true;
}

void MacosChromeChannel::forgetSentRegions()
{
    m_lastSent.reset();
}

void MacosChromeChannel::applyMetrics(const MacosChromeMetrics &metrics)
{
    // Stored before the signal, because the window chrome reads metrics() in its slot.
    m_metrics = metrics;
    Q_EMIT metricsChanged();
}

QCoro::Task<QVariant> MacosChromeChannel::handleCall(QPointer<MacosChromeChannel> self,
                                                     QString method, QVariant arguments)
{
    // The object may be gone by the time a call arrives. Then, and for other methods or arguments
    // that are not a map, the reply is just a null value.
    if (self && method == u"metricsChanged" && arguments.typeId() == QMetaType::QVariantMap) {
        // The host has forgotten the regions it had: the next sync resends.
        self->m_lastSent.reset();
        // fromMap() throws on a value that is not a number, and does so before anything is stored:
        // the metrics held stay and no signal goes out.
        self->applyMetrics(MacosChromeMetrics::fromMap(arguments));
    }
    co_return QVariant();
}

QCoro::Task<> MacosChromeChannel::readMetrics(QPointer<MacosChromeChannel> self,
                                              std::shared_ptr<MethodChannel> asked)
{
    QVariant answer;
    try {
        answer = co_await asked->invokeMethod(QStringLiteral("getMetrics"));
    } catch (const MissingPluginException &) {
        // A host without window chrome: the defaults stay, quietly.
        co_return;
    } catch (const PlatformException &error) {
        debugPrint(lcDesktop(),
                   QStringLiteral("[CV-WINDOW] geometry unavailable: ") + error.code());
        co_return;
    }
    // The wait may have outlasted the object or the binding. If bind(1) is followed by bind(2)
    // before the first answer, that answer finds m_channel pointing to the channel of view 2 and
    // is dropped.
    if (!self || self->m_channel != asked || answer.isNull())
        co_return;
    self->applyMetrics(MacosChromeMetrics::fromMap(answer));
}

// Takes the channel and arguments by value, so both live in the coroutine until the host has
// answered, whatever happens to the caller.
QCoro::Task<> MacosChromeChannel::sendRegions(std::shared_ptr<MethodChannel> channel,
                                              QVariantMap arguments)
{
    try {
        co_await channel->invokeMethod(QStringLiteral("setHitRegions"), std::move(arguments));
    } catch (const MissingPluginException &) {
        // No host chrome: nobody drags by regions.
    } catch (const PlatformException &error) {
        // The host keeps no regions now; the next change sends again.
        debugPrint(lcDesktop(),
                   QStringLiteral("[CV-WINDOW] drag regions unavailable: ") + error.code());
    }
}
