#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPainter;
class QRectF;
class QuestionImageCache;

// The small square picture of one asset in the pre-start home's list: its
// image from the platform, kept by the image cache, or a machine icon while
// there is none. The list paints its rows, so this is the state behind one
// painted photo, not a widget: it fetches at once and says when the picture
// changed.
class PrestartAssetPhoto : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSize = 42;

    // `imageUrl` resolved against `base`; `label` is the asset's reference,
    // or its name when it has none; decoded for `devicePixelRatio`.
    PrestartAssetPhoto(std::optional<QString> imageUrl, const QUrl &base, QString label,
                       std::shared_ptr<QuestionImageCache> cache, qreal devicePixelRatio,
                       QObject *parent = nullptr);
    ~PrestartAssetPhoto() override;

    // A kSize square at `square`'s top left, on a faint tint of `accent`.
    void paint(QPainter &painter, const QRectF &square, const QColor &accent) const;
    // For screen readers: "Photo of " the label once shown, else "Asset ".
    QString accessibleText() const;
    bool shown() const { return !m_image.isNull(); }
    const std::optional<QUrl> &address() const { return m_address; }

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> open(QPointer<PrestartAssetPhoto> self, int generation);

    std::optional<QUrl> m_address;
    QString m_label;
    std::shared_ptr<QuestionImageCache> m_cache;
    int m_pixels = kSize;
    QImage m_image;
    int m_generation = 0;
};
