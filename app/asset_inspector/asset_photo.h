#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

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
    explicit AssetPhoto(int size = 72, QWidget *parent = nullptr);
    ~AssetPhoto() override;

    void setPhoto(const std::optional<QString> &url, const QUrl &origin, const QString &label);
    void setDark(bool dark);
    const std::optional<QUrl> &uri() const { return m_uri; }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load(QUrl uri);
    QCoro::Task<> _preview();

    int m_size = 72;
    bool m_dark = false;
    QString m_label;
    std::optional<QUrl> m_uri;
    // The photo as fetched, and as the thumbnail shows it.
    QImage m_full;
    QImage m_image;
    quint64 m_generation = 0;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
};

// The photo address `url` accepts (trimmed, resolved against `origin`): a
// host and no user information; https anywhere, http only on an http
// origin's own host and port. None otherwise.
std::optional<QUrl> assetPhotoUri(const std::optional<QString> &url, const QUrl &origin);
// The placeholder symbol's size in a thumbnail of `size`: 0.45 of it, 16 to 28.
qreal assetPhotoPlaceholderSize(qreal size);
