/*
 * Hosts one content widget in a popup route and asks the placement callback for its geometry again
 * when the route is resized or the content requests a new layout.
 */
#include "app/profile/profile_popup_route.h"

#include <QEvent>

ProfilePopupRoute::ProfilePopupRoute(QString name, QWidget *content, Placement placement)
    : PopupRoute(std::move(name))
    , m_content(content)
    , m_placement(std::move(placement))
{
    content->setParent(this);
    content->setVisible(true);
    content->installEventFilter(this);
}

bool ProfilePopupRoute::eventFilter(QObject *watched, QEvent *event)
{
    // Rows shown or hidden inside the content can change the size it needs.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        placeContent();
    return PopupRoute::eventFilter(watched, event);
}

void ProfilePopupRoute::resizeEvent(QResizeEvent *event)
{
    PopupRoute::resizeEvent(event);
    placeContent();
}

void ProfilePopupRoute::placeContent()
{
    if (m_content && m_placement)
        m_content->setGeometry(m_placement(rect(), m_content));
}
