#include "app/saved_tabs/saved_tabs_icon.h"

#include "app/widgets/cv_icon.h"

#include <QPainter>

QColor savedTabColour(const SavedTabEntry &entry)
{
    return QColor::fromRgba(entry.colour.value_or(0xFF1976D2));
}

SavedTabsIcon::SavedTabsIcon(QString name, QColor colour, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_colour(std::move(colour))
{
    setFixedSize(size, size);
}

void SavedTabsIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCVIcon(painter, rect(), m_name, m_colour, height());
}
