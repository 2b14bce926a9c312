#pragma once

#include "toolkit/widgets/route.h"

#include <QPointer>

#include <functional>

// A popup route holding one content widget at the place its placement rule
// gives for the navigator's area, placed again whenever the area changes.
class ProfilePopupRoute : public PopupRoute
{
    Q_OBJECT

public:
    using Placement = std::function<QRect(const QRect &area, const QWidget *content)>;

    ProfilePopupRoute(QString name, QWidget *content, Placement placement);

    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeContent();

    QPointer<QWidget> m_content;
    Placement m_placement;
};
