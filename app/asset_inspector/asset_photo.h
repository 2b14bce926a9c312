#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QTimer;

// An asset's photo as a rounded square thumbnail, with a placeholder symbol
// while there is no usable photo, while it loads and when it fails. A
// press opens the photo over the whole window. Only web addresses that
// carry no credentials and do not step down from a secure platform are
// fetched, with a plain request that carries nothing of the platform
// session.
class AssetPhoto : public QAbstractButton
{
    Q_OBJECT

public:
    // `previewable`: a press opens the full view. `placeholderIcon`: the
    // symbol shown without a photo, while it loads and when it fails.
    explicit AssetPhoto(int size = 72, bool previewable = true,
                        QString placeholderIcon = QStringLiteral("image"),
                        QWidget *parent = nullptr);
    ~AssetPhoto() override;

    void setPhoto(const std::optional<QString> &url, const QUrl &origin, const QString &label);
    void setDark(bool dark);
    const std::optional<QUrl> &uri() const { return m_uri; }
    bool hasImage() const { return !m_image.isNull(); }
    bool previewable() const { return m_previewable; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The thumbnail of the photo at this size, from the app's photos.
    void takeThumbnail();
    int pixels() const;
    QCoro::Task<> _preview();
    bool pressable() const { return m_previewable && m_uri; }

    int m_size = 72;
    bool m_previewable = true;
    QString m_placeholderIcon;
    bool m_dark = false;
    QString m_label;
    std::optional<QUrl> m_uri;
    // The thumbnail as decoded for this size; the full view decodes its own.
    QImage m_image;
};

// The full view's image: fitted inside, zoomed 1x to 6x by the wheel about
// the pointer and panned by dragging; a spinner while it loads and a notice
// when it fails.
class AssetPhotoZoomView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kMinZoom = 1;
    static constexpr qreal kMaxZoom = 6;

    explicit AssetPhotoZoomView(const QString &label, QWidget *parent = nullptr);

    // None: still loading.
    void setImage(const std::optional<QImage> &image);
    bool loading() const { return !m_done; }
    bool failed() const { return m_done && m_image.isNull(); }
    qreal zoom() const { return m_zoom; }
    // Zooms by `factor` about `anchor` (view coordinates), within 1x to 6x.
    void zoomBy(qreal factor, QPointF anchor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF imageRect() const;
    void clampPan();

    QString m_label;
    QImage m_image;
    bool m_done = false;
    qreal m_zoom = 1;
    QPointF m_pan;
    QPointF m_dragFrom;
    int m_spin = 0;
    QTimer *m_spinner = nullptr;
};

// The photo address `url` accepts (trimmed, resolved against `origin`): a
// host and no user information; https anywhere, http only on an http
// origin's own host and port. None otherwise.
std::optional<QUrl> assetPhotoUri(const std::optional<QString> &url, const QUrl &origin);
// The placeholder symbol's size in a thumbnail of `size`: 0.45 of it, 16 to 28.
qreal assetPhotoPlaceholderSize(qreal size);
