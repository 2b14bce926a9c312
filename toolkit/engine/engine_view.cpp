/*
 * Holds one content widget that fills the view, and lets any widget inside find its view by
 * climbing through its parents.
 */
#include "toolkit/engine/engine_view.h"

#include <QVBoxLayout>

EngineView::EngineView(ViewId id, QWidget *parent)
    : QWidget(parent)
    , m_viewId(id)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EngineView::setContent(QWidget *content)
{
    // Without this, setting the same widget again would delete the content being kept.
    if (content == m_content)
        return;
    if (m_content) {
        // Later, not now: the old content may be the one asking for the swap.
        layout()->removeWidget(m_content);
        // Deletion waits for the event loop, so the old content is hidden at once.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        content->show();
    }
    Q_EMIT contentChanged();
}

EngineView *EngineView::of(const QWidget *widget)
{
    for (auto *current = const_cast<QWidget *>(widget); current;
         current = current->parentWidget()) {
        if (auto *view = qobject_cast<EngineView *>(current))
            return view;
    }
    return nullptr;
}
