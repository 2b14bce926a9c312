/*
 * Lets mouse events and keyboard focus pass the layer by.
 */
#include "toolkit/map/map_widget_layer.h"

MapWidgetLayer::MapWidgetLayer(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}
