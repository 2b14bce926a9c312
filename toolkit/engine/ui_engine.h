#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

class EngineView;
class BinaryMessenger;
class PlatformViewRegistry;
class QWidget;

// Identifier the engine gives each of its views; the main window's view is 0.
using ViewId = qint64;

// The one UI engine of the process. Every window shows one EngineView of it,
// so a single UI thread serves all windows. The host creates it before
// anything else; the library reaches it through instance().
class UiEngine : public QObject
{
    Q_OBJECT
public:
    explicit UiEngine(QObject *parent = nullptr);
    ~UiEngine() override;

    // The engine created last and still alive, or null. A second engine
    // stands in for the first while it lives (tests make their own).
    static UiEngine *instance();

    // A new view with the next id (0 for the first one). The view belongs to
    // `parent` when given; a view nobody has taken by the time the engine goes
    // is destroyed with it. The engine forgets a view when it is destroyed.
    EngineView *createView(QWidget *parent = nullptr);
    EngineView *view(ViewId id) const;
    QList<EngineView *> views() const;

    // Plug-ins are the host's services that the library looks up by interface.
    // The engine takes ownership; plugin<T>() returns the first that is a T
    // (a QObject subclass, or an interface declared with Q_DECLARE_INTERFACE).
    void registerPlugin(QObject *plugin);
    template<class T> T *plugin() const
    {
        for (QObject *candidate : m_plugins) {
            if (auto *match = qobject_cast<T *>(candidate))
                return match;
        }
        return nullptr;
    }

    BinaryMessenger &messenger() const;
    PlatformViewRegistry &platformViews() const;

Q_SIGNALS:
    void viewCreated(ViewId id);
    void viewDestroyed(ViewId id);

private:
    void forgetView(ViewId id);

    std::unique_ptr<BinaryMessenger> m_messenger;
    std::unique_ptr<PlatformViewRegistry> m_platformViews;
    QMap<ViewId, QPointer<EngineView>> m_views;
    QList<QObject *> m_plugins;
    ViewId m_nextViewId = 0;
};
