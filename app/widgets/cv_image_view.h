#pragma once

#include <QGraphicsView>

class QImage;

// An image fitted into its view at first, then panned by dragging and zoomed
// by the wheel between `leastZoom` and `mostZoom` times its fitted size.
class CVImageView : public QGraphicsView
{
public:
    CVImageView(const QImage &image, double leastZoom, double mostZoom, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    double m_leastZoom;
    double m_mostZoom;
    double m_scale = 1;
};
