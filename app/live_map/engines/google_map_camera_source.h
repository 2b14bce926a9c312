#pragma once

#include "toolkit/map/map_transform.h"

#include <QObject>

// What a Google map layer follows: the tiled map view's camera and size. The
// map view (or a small adapter over it) says changed() after every camera
// move and every resize; the layer reads transform() when it next updates.
class GoogleMapCameraSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual MapTransform transform() const = 0;

Q_SIGNALS:
    void changed();
};
