#pragma once

#include "app/desktop/macos_chrome_metrics.h"
#include "app/desktop/macos_window_chrome.h"

#include <QObject>
#include <QPointer>

// The metrics that the widgets inside a window chrome (or inside a content
// form) lay themselves out with. Attached to the chrome or content widget;
// dependants listen to changed() and rebuild.
class ChromeScope : public QObject
{
    Q_OBJECT
public:
    // `chrome` is null for the content form.
    ChromeScope(QWidget *host, MacosChromeMetrics metrics, MacosWindowChrome *chrome);

    static ChromeScope *of(const QWidget *context);

    const MacosChromeMetrics &metrics() const { return m_metrics; }
    void setMetrics(const MacosChromeMetrics &metrics);
    MacosWindowChrome *chrome() const { return m_chrome; }
    // The chrome that regions below register with: none in the content form.
    MacosWindowChrome *activeChrome() const;

Q_SIGNALS:
    void changed();

private:
    MacosChromeMetrics m_metrics;
    QPointer<MacosWindowChrome> m_chrome;
};

// A widget's dependency on the nearest ChromeScope: follow() finds it again
// (the widget or an ancestor may have moved) and calls `onChange` whenever
// that scope changes. Whether the scope found differs from the one before.
class ChromeScopeDependency
{
public:
    ChromeScopeDependency() = default;
    ChromeScopeDependency(const ChromeScopeDependency &) = delete;
    ChromeScopeDependency &operator=(const ChromeScopeDependency &) = delete;
    ~ChromeScopeDependency() { QObject::disconnect(m_connection); }

    template<class Receiver, class Functor>
    bool follow(const QWidget *context, const Receiver *receiver, Functor &&onChange)
    {
        ChromeScope *scope = ChromeScope::of(context);
        if (scope == m_scope && (scope || !m_followed))
            return false;
        QObject::disconnect(m_connection);
        m_scope = scope;
        m_followed = true;
        if (scope)
            m_connection = QObject::connect(scope, &ChromeScope::changed, receiver,
                                            std::forward<Functor>(onChange));
        return true;
    }

    ChromeScope *scope() const { return m_scope; }
    MacosChromeMetrics metrics() const
    {
        return m_scope ? m_scope->metrics() : MacosChromeMetrics();
    }

private:
    QPointer<ChromeScope> m_scope;
    QMetaObject::Connection m_connection;
    bool m_followed = false;
};
