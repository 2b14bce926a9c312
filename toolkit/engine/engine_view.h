#pragma once

#include "toolkit/engine/ui_engine.h"

#include <QPointer>
#include <QWidget>

// One view of the UI engine: the surface a window embeds. The library puts
// its content for this view in with setContent().
class EngineView : public QWidget
{
    Q_OBJECT
public:
    ViewId viewId() const { return m_viewId; }

    // Replaces the view's content; the view owns it and fills itself with it.
    // The content it had is hidden now and deleted on the next turn of the
    // event loop, so that content may ask for its own replacement.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The engine view that shows `widget` (or is it), or null when it is not
    // inside one.
    static EngineView *of(const QWidget *widget);

Q_SIGNALS:
    void contentChanged();

private:
    friend class UiEngine;
    EngineView(ViewId id, QWidget *parent);

    ViewId m_viewId;
    QPointer<QWidget> m_content;
};
