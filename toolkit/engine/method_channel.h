#pragma once

#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/app_exception.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

// A call that crossed a channel: the method name and its decoded arguments.
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// Raised on the caller's side when nobody answers the channel or the method,
// or the engine is gone. A handler raises it too, to say that it does not
// implement a method; the caller then sees it for its own channel and method.
class MissingPluginException : public AppException
{
public:
    MissingPluginException(const QString &channel, const QString &method);
};

// A handler's failure as the caller sees it: a snake_case code, an English
// sentence and optional details (any value the message codec carries). Any
// other exception a handler lets out arrives as code "error" with its what().
class PlatformException : public AppException
{
public:
    PlatformException(QString code, QString message = {}, QVariant details = {});

    const QString &code() const noexcept { return m_code; }
    const QVariant &details() const noexcept { return m_details; }

private:
    QString m_code;
    QVariant m_details;
};

using MethodCallHandler = std::function<QCoro::Task<QVariant>(MethodCall)>;

// A named channel between the library and the host over the engine's
// messenger. Each side creates its own MethodChannel with the same name; a
// call made on one side reaches the handler registered on the other.
//
// Delivery goes through the event loop in both directions: the handler never
// runs inside invokeMethod(), and the caller resumes from the event loop.
// Values are copied through the standard message codec (MessageCodec::copy,
// see message_codec.h), so nothing is shared between the two sides.
class MethodChannel
{
public:
    enum class Side { Library, Host };

    // Without an engine every call fails with MissingPluginException and
    // handlers are ignored.
    explicit MethodChannel(QString name, Side side = Side::Library,
                           UiEngine *engine = UiEngine::instance());
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }
    Side side() const { return m_side; }

    // Throws MissingPluginException when the other side has no handler or does
    // not implement the method, PlatformException when the handler fails, and
    // std::invalid_argument when `arguments` holds a kind the codec cannot carry.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // Installs this side's handler, replacing any other for this name and
    // side; an empty handler removes it. The channel removes its handler when
    // it is destroyed. A call already delivered keeps its handler alive until
    // it has answered, so the handler may be a lambda coroutine with captures.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    void removeHandler();

    QString m_name;
    Side m_side;
    QPointer<UiEngine> m_engine;
    quint64 m_registration = 0;
};
