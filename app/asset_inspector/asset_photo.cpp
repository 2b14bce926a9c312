/*
 * Shows a thumbnail from the shared photo loader and opens a larger, zoomable view on a press. An
 * address is first resolved and filtered; the thumbnail is then asked for at the widget's size in
 * device pixels, and the loader's ready signal makes the widget ask again. The full view starts
 * its own decode alongside the modal dialog and hands the result to the zoom widget. That widget
 * keeps a zoom factor and an offset from the centre, from which painting derives the image's
 * rectangle.
 */
#include "app/asset_inspector/asset_photo.h"

#include "app/asset_inspector/asset_photo_loader.h"

#include "app/desktop/macos_chrome_metrics.h"
#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Makes an address without a port equal to one that spells out its scheme's default, so http with
// no port matches http with port 80.
int portOrDefault(const QUrl &url)
{
    return url.port(url.scheme() == u"http" ? 80 : 443);
}

} // namespace

std::optional<QUrl> assetPhotoUri(const std::optional<QString> &url, const QUrl &origin)
{
    const QString text = url.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl reference(text, QUrl::TolerantMode);
    if (!reference.isValid())
        return std::nullopt;
    // A path such as /photos/7.jpg takes the origin's scheme and host. A reference that starts
    // with two slashes brings its own host, so the checks below run on the resolved address, not
    // on the text.
    const QUrl resolved = reference.isRelative() ? origin.resolved(reference) : reference;
    if (resolved.host().isEmpty() || !resolved.userInfo().isEmpty())
        return std::nullopt;
    if (resolved.scheme() == u"https")
        return resolved;
    // Plain http needs all three to match: an http origin, the same host in either case, and the
    // same effective port.
    if (resolved.scheme() == u"http" && origin.scheme() == u"http"
        && resolved.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && portOrDefault(resolved) == portOrDefault(origin))
        return resolved;
    return std::nullopt;
}

qreal assetPhotoPlaceholderSize(qreal size)
{
    // A size of 48 gives 21.6, 72 gives 32.4 and is held to 28, and 30 gives 13.5 and is raised to
    // 16.
    return std::clamp(size * 0.45, 16.0, 28.0);
}

AssetPhoto::AssetPhoto(int size, bool previewable, QString placeholderIcon, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_previewable(previewable)
    , m_placeholderIcon(std::move(placeholderIcon))
{
    setObjectName(u"asset-photo"_s);
    setFixedSize(size, size);
    setCursor(Qt::ArrowCursor);
    // Whether a press counts is decided when it happens, since the address can change after
    // construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (pressable())
            _preview();
    });
    connect(&AssetPhotoLoader::shared(), &AssetPhotoLoader::thumbnailReady, this,
            [this](const QUrl &uri, int pixels) {
                // The loader is shared, so its signal also arrives for other photos and sizes. The
                // size is compared with the present one, which changes when the window moves to a
                // screen with another pixel ratio.
                if (m_uri == uri && pixels == this->pixels())
                    takeThumbnail();
            });
    // Sets the texts, cursor and focus policy of the state without a photo.
    setPhoto(std::nullopt, QUrl(), QString());
}

AssetPhoto::~AssetPhoto() = default;

int AssetPhoto::pixels() const
{
    // The decode size in device pixels: 72 at a ratio of 1.5 asks for 108.
    return qRound(m_size * devicePixelRatioF());
}

void AssetPhoto::takeThumbnail()
{
    // Asking also starts the load when the thumbnail is not held, and leaves the image null so the
    // placeholder shows. After a failure the ready signal leads back here; the loader's retry
    // delay keeps that from becoming an endless loop of requests.
    m_image = m_uri ? AssetPhotoLoader::shared().thumbnail(*m_uri, pixels()).value_or(QImage())
                    : QImage();
    update();
}

void AssetPhoto::setPhoto(const std::optional<QString> &url, const QUrl &origin,
                          const QString &label)
{
    m_label = label;
    const std::optional<QUrl> uri = assetPhotoUri(url, origin);
    setAccessibleName(!uri                ? u"No photo available for "_s + label
                          : m_previewable ? u"View photo of "_s + label
                                          : u"Photo of "_s + label);
    const bool pressable = m_previewable && uri;
    setToolTip(pressable ? u"View asset photo"_s : QString());
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(pressable ? Qt::TabFocus : Qt::NoFocus);
    // The texts above are refreshed even for the same address, because the label may have changed;
    // only the image is left alone.
    if (uri == m_uri)
        return;
    m_uri = uri;
    takeThumbnail();
}

void AssetPhoto::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    update();
}

void AssetPhoto::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the one-pixel outline lies inside the widget.
    const QRectF box(0.5, 0.5, m_size - 1.0, m_size - 1.0);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, m_dark ? QColor(0x3a, 0x3f, 0x44) : QColor(0xe3, 0xe7, 0xeb));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // The centred square of the image, so it fills the box without distortion: 200 by 100 uses
        // the 100 by 100 starting at x = 50.
        QRectF source(QPointF(), m_image.size());
        const qreal side = std::min(source.width(), source.height());
        source = QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side);
        painter.drawImage(box, m_image, source);
        painter.restore();
    } else {
        const qreal icon = assetPhotoPlaceholderSize(m_size);
        paintCVIcon(painter, QRectF(0, 0, m_size, m_size), m_placeholderIcon,
                    m_dark ? QColor(0x8a, 0x90, 0x96) : QColor(0x7a, 0x80, 0x86), icon);
    }
    painter.setPen(QPen(m_dark ? QColor(0x4a, 0x50, 0x56) : QColor(0xc4, 0xc9, 0xce), 1));
    painter.drawPath(shape);
    if (pressable()) {
        // A 20-pixel badge, 4 from the right and bottom edges: at size 72 it starts at 48, 48.
        const QRectF badge(m_size - 4 - 20, m_size - 4 - 20, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 153));
        painter.drawRoundedRect(badge, 4, 4);
        paintCVIcon(painter, badge, u"zoom_in"_s, Qt::white, 16);
    }
}

QCoro::Task<> AssetPhoto::_preview()
{
    if (!m_uri || !Navigator::of(this))
        co_return;
    QPointer<AssetPhoto> self(this);
    const QUrl uri = *m_uri;
    auto *view = new QWidget;
    view->setObjectName(u"asset-photo-preview"_s);
    view->setStyleSheet(
        u"#asset-photo-preview { background: #101215; } QLabel { color: white; }"_s);
    view->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(view);
    // The bar clears the window's buttons where the title bar reaches in.
    const MacosChromeMetrics metrics = MacosChromeMetrics::windowOf(this);
    // The larger of the window buttons' inset and the normal margin of 12, rounded up so a
    // fractional inset still clears them: 70.4 gives 71.
    const int left = metrics.active() && metrics.leadingInset() > 12
        ? int(std::ceil(metrics.leadingInset()))
        : 12;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *barContent = new QWidget;
    auto *bar = new QHBoxLayout(barContent);
    bar->setContentsMargins(14, 6, 6, 6);
    auto *title = new QLabel(m_label, barContent);
    title->setObjectName(u"asset-photo-preview-title"_s);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    // Holds a long wrapped label to two lines so it cannot push the image down.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    bar->addWidget(title, 1);
    auto *close
        = new CVIconButton(u"close"_s, u"Close asset photo"_s, QSize(36, 36), 22, barContent);
    close->setObjectName(u"asset-photo-preview-close"_s);
    close->setColour(Qt::white);
    QObject::connect(close, &CVIconButton::clicked, view,
                     [view] { Navigator::of(view)->maybePop(); });
    bar->addWidget(close);
    auto *surface = new MapGlassSurface(barContent, {.radius = 16, .dark = true});
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(left, 12, 12, 12);
    barRow->addWidget(new MapGlassTheme(surface));
    column->addLayout(barRow);
    auto *image = new AssetPhotoZoomView(m_label, view);
    column->addWidget(image, 1);
    // The view takes the window's size before it is shown, because the decode bounds below are
    // computed from it. A 1200 by 800 view at ratio 2 asks for 4800 by 3200, limited to 4096 by
    // 3200.
    if (QWidget *window = this->window())
        view->resize(window->size());
    // Decoded for the window, with room to zoom in: a photo of twenty
    // megabytes is never drawn whole.
    const QSize bounds = (view->size() * devicePixelRatioF() * 2).boundedTo(QSize(4096, 4096));
    // The load runs while the dialog is open, and closing the dialog can destroy the image widget
    // first, hence the guarded pointer.
    QPointer<AssetPhotoZoomView> target(image);
    QCoro::Task<QImage> fitting = AssetPhotoLoader::shared().fitted(uri, bounds);
    QCoro::connect(std::move(fitting), image, [target](const QImage &loaded) {
        if (target)
            target->setImage(loaded);
    });
    DialogOptions options;
    options.barrierColor = QColor(0x10, 0x12, 0x15);
    options.routeName = u"asset-photo-preview"_s;
    QCoro::Task<QVariant> shown = showModalDialog(this, view, options);
    co_await std::move(shown);
}

AssetPhotoZoomView::AssetPhotoZoomView(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    setObjectName(u"asset-photo-zoom"_s);
    setAccessibleName(u"Loading asset photo"_s);
    m_spinner = new QTimer(this);
    m_spinner->setInterval(50);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms each make one turn in 600 ms.
        m_spin = (m_spin + 30) % 360;
        update();
    });
    m_spinner->start();
}

void AssetPhotoZoomView::setImage(const std::optional<QImage> &image)
{
    // An engaged optional means loading has ended, even if the image in it is null, which is how a
    // failure arrives. Zoom and pan start over, since they belong to the image before.
    m_done = image.has_value();
    m_image = image.value_or(QImage());
    m_zoom = 1;
    m_pan = {};
    if (m_done)
        m_spinner->stop();
    setAccessibleName(!m_done        ? u"Loading asset photo"_s
                          : failed() ? u"Photo could not be loaded."_s
                                     : u"Photo of "_s + m_label);
    update();
}

QRectF AssetPhotoZoomView::imageRect() const
{
    if (m_image.isNull())
        return {};
    // Zoom 1 is the whole image fitted to the view, smaller images being enlarged. A 4000 by 2000
    // image in an 800 by 600 view is 800 by 400, and 1600 by 800 at zoom 2.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio) * m_zoom;
    const QPointF centre = QRectF(rect()).center() + m_pan;
    return QRectF(centre - QPointF(fitted.width(), fitted.height()) / 2, fitted);
}

void AssetPhotoZoomView::clampPan()
{
    // The image never leaves a gap at an edge it could cover.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio) * m_zoom;
    // Half the overhang on each axis is the furthest pan. For 1600 by 800 in an 800 by 600 view
    // that is 400 across and 100 down; an axis that fits gets 0 and stays centred. Without an
    // image the scaling returns the view's own size, so the pan becomes zero.
    const qreal x = std::max(0.0, (fitted.width() - width()) / 2);
    const qreal y = std::max(0.0, (fitted.height() - height()) / 2);
    m_pan = QPointF(std::clamp(m_pan.x(), -x, x), std::clamp(m_pan.y(), -y, y));
}

void AssetPhotoZoomView::zoomBy(qreal factor, QPointF anchor)
{
    if (m_image.isNull())
        return;
    const qreal zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    // The change left after clamping, not the factor asked for: at 6x a further zoom in gives 1
    // and the pan stays put. With no pan and an anchor 100 right of the centre, doubling gives a
    // pan of -100, so the point that moved out to 200 is back at 100.
    const qreal applied = zoom / m_zoom;
    // The point under the anchor stays under it.
    const QPointF centre = QRectF(rect()).center();
    m_pan = (m_pan - (anchor - centre)) * applied + (anchor - centre);
    m_zoom = zoom;
    clampPan();
    update();
}

void AssetPhotoZoomView::wheelEvent(QWheelEvent *event)
{
    // Exponential in the wheel's travel, so equal turns in and out cancel. A usual notch of 120
    // scales by about 1.2.
    zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position());
    event->accept();
}

void AssetPhotoZoomView::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void AssetPhotoZoomView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_pan += event->position() - m_dragFrom;
    // Moved on even when the pan is clamped, so after dragging past an edge the image follows as
    // soon as the pointer turns back.
    m_dragFrom = event->position();
    clampPan();
    update();
}

void AssetPhotoZoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new view size changes the fitted size and with it the pan limits.
    clampPan();
}

void AssetPhotoZoomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // Tested before the null image, which is also the state while loading.
    if (!m_done) {
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise; the negated start turns
        // the three-quarter arc clockwise.
        painter.drawArc(QRectF(centre - QPointF(16, 16), QSizeF(32, 32)), -m_spin * 16, 270 * 16);
        return;
    }
    if (m_image.isNull()) {
        QColor dim = Qt::white;
        dim.setAlphaF(0.7f);
        paintCVIcon(painter, QRectF(centre.x() - 24, centre.y() - 44, 48, 48), u"broken_image"_s,
                    dim, 48);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, centre.y() + 12, width(), 24), Qt::AlignHCenter,
                         u"Photo could not be loaded."_s);
        return;
    }
    painter.drawImage(imageRect(), m_image);
}
