#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

// A clip's frames, painted at the clip's own aspect ratio and centred on
// black. Painted rather than a native video window, so that it shows in
// grabs and above the full-screen overlay like any other widget.
class DashcamVideoView : public QWidget
{
    Q_OBJECT

public:
    explicit DashcamVideoView(QWidget *parent = nullptr);

    // What a player draws into.
    QVideoSink *videoSink() const { return m_sink; }
    // Whether a frame has arrived yet.
    bool hasFrame() const { return m_frame.isValid(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVideoSink *m_sink;
    QVideoFrame m_frame;
};

// A photo fitted inside its area, zoomed by the mouse wheel or a trackpad's
// scroll from 1 to 5 times around the pointer, and dragged while zoomed. A
// file that cannot be decoded shows "This photo could not be displayed.".
class DashcamPhotoView : public QWidget
{
    Q_OBJECT

public:
    explicit DashcamPhotoView(const QString &file, QWidget *parent = nullptr);

    bool decoded() const { return !m_image.isNull(); }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF fitted() const;
    void clampOffset();

    QImage m_image;
    double m_scale = 1;
    // Of the zoomed picture's centre from the area's centre.
    QPointF m_offset;
    QPointF m_dragFrom;
};
