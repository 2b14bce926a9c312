#pragma once

#include <QImage>
#include <QString>
#include <QVideoFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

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

// A decoded photo, and a copy of it small enough to paint at once while the
// photo is shown no larger than that copy.
struct DashcamPhoto
{
    static constexpr int kPreviewSide = 2560;

    QImage image;
    QImage preview;
};

// A photo fitted inside its area, zoomed by the mouse wheel or a trackpad's
// scroll from 1 to 5 times around the pointer, and dragged while zoomed. A
// null image (a file that could not be decoded) shows "This photo could not
// be displayed.".
class DashcamPhotoView : public QWidget
{
    Q_OBJECT

public:
    explicit DashcamPhotoView(DashcamPhoto photo, QWidget *parent = nullptr);
    // The photo is freed on a worker.
    ~DashcamPhotoView() override;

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
    QImage m_preview;
    double m_scale = 1;
    // Of the zoomed picture's centre from the area's centre.
    QPointF m_offset;
    QPointF m_dragFrom;
};

// The downloaded photo at `file`, decoded on a worker with its orientation
// applied, in the format the view paints without converting, with its
// preview; null images when it is no image Qt can read. A photo may run to
// 128 MiB, which takes far longer than a frame to decode, and tens of
// millions of pixels take longer than a frame to scale at every paint.
QCoro::Task<DashcamPhoto> decodeDashcamPhoto(QString file);
