#include "app/asset_inspector/asset_photo.h"

#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <qcoro/qcoronetworkreply.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kLargestPhoto = 20 * 1024 * 1024;

int portOf(const QUrl &url)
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
    const QUrl resolved = reference.isRelative() ? origin.resolved(reference) : reference;
    if (resolved.host().isEmpty() || !resolved.userInfo().isEmpty())
        return std::nullopt;
    if (resolved.scheme() == u"https")
        return resolved;
    if (resolved.scheme() == u"http" && origin.scheme() == u"http"
        && resolved.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && portOf(resolved) == portOf(origin))
        return resolved;
    return std::nullopt;
}

qreal assetPhotoPlaceholderSize(qreal size)
{
    return std::clamp(size * 0.45, 16.0, 28.0);
}

AssetPhoto::AssetPhoto(int size, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
{
    setObjectName(u"asset-photo"_s);
    setFixedSize(size, size);
    setCursor(Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_uri)
            _preview();
    });
    setPhoto(std::nullopt, QUrl(), QString());
}

AssetPhoto::~AssetPhoto()
{
    ++m_generation;
    // A reply deleted with its manager never finishes, and the load waiting
    // on it would never end; aborted, it finishes now and the load returns.
    if (m_reply)
        m_reply->abort();
}

void AssetPhoto::setPhoto(const std::optional<QString> &url, const QUrl &origin,
                          const QString &label)
{
    m_label = label;
    const std::optional<QUrl> uri = assetPhotoUri(url, origin);
    setAccessibleName(!uri ? u"No photo available for "_s + label : u"View photo of "_s + label);
    setToolTip(uri ? u"View asset photo"_s : QString());
    setCursor(uri ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (uri == m_uri)
        return;
    m_uri = uri;
    m_image = QImage();
    m_full = QImage();
    ++m_generation;
    update();
    if (m_uri)
        load(*m_uri);
}

void AssetPhoto::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    update();
}

QCoro::Task<> AssetPhoto::load(QUrl uri)
{
    QPointer<AssetPhoto> self(this);
    const quint64 generation = m_generation;
    if (!m_client)
        m_client = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(uri);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_client->get(request);
    m_reply = reply;
    co_await reply;
    reply->deleteLater();
    if (!self || generation != m_generation)
        co_return;
    if (reply->error() != QNetworkReply::NoError)
        co_return;
    const QByteArray bytes = reply->read(kLargestPhoto);
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return;
    m_full = image;
    const int width = qRound(m_size * devicePixelRatioF());
    m_image = image.scaled(width, width, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    update();
}

void AssetPhoto::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, m_size - 1.0, m_size - 1.0);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, m_dark ? QColor(0x3a, 0x3f, 0x44) : QColor(0xe3, 0xe7, 0xeb));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        QRectF source(QPointF(), m_image.size());
        const qreal side = std::min(source.width(), source.height());
        source = QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side);
        painter.drawImage(box, m_image, source);
        painter.restore();
    } else {
        const qreal icon = assetPhotoPlaceholderSize(m_size);
        paintCVIcon(painter, QRectF(0, 0, m_size, m_size), u"image"_s,
                    m_dark ? QColor(0x8a, 0x90, 0x96) : QColor(0x7a, 0x80, 0x86), icon);
    }
    painter.setPen(QPen(m_dark ? QColor(0x4a, 0x50, 0x56) : QColor(0xc4, 0xc9, 0xce), 1));
    painter.drawPath(shape);
    if (m_uri) {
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
    auto *view = new QWidget;
    view->setObjectName(u"asset-photo-preview"_s);
    view->setStyleSheet(
        u"#asset-photo-preview { background: #101215; } QLabel { color: white; }"_s);
    view->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(12, 12, 12, 12);
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(m_label, view);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    bar->addWidget(title, 1);
    auto *close = new CVIconButton(u"close"_s, u"Close asset photo"_s, QSize(36, 36), 22, view);
    close->setColour(Qt::white);
    QObject::connect(close, &CVIconButton::clicked, view,
                     [view] { Navigator::of(view)->maybePop(); });
    bar->addWidget(close);
    column->addLayout(bar);
    auto *image = new QLabel(view);
    image->setAlignment(Qt::AlignCenter);
    image->setAccessibleName(u"Photo of "_s + m_label);
    if (!m_full.isNull()) {
        const QSize room = window() ? window()->size() - QSize(24, 80) : m_full.size();
        image->setPixmap(QPixmap::fromImage(m_full.scaled(
            room.boundedTo(m_full.size() * 6), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        image->setText(u"Photo could not be loaded."_s);
    }
    column->addWidget(image, 1);
    if (QWidget *window = this->window())
        view->resize(window->size());
    DialogOptions options;
    options.barrierColor = QColor(0x10, 0x12, 0x15);
    options.routeName = u"asset-photo-preview"_s;
    QCoro::Task<QVariant> shown = showModalDialog(this, view, options);
    co_await std::move(shown);
}
