#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

// The image behind a brand's logo asset path ("assets/brands/x_logo.png");
// a null image when it cannot be loaded.
QImage brandLogoImage(const QString &logoAsset);

// Starts reading the logo of `logoAsset` for a BrandLogo of at most
// `maximumLogoSize` on a pool thread, for the first BrandLogo of that asset
// built after it to take instead of reading it itself. Decoding a large
// logo takes a while: a program that calls this as soon as its application
// object exists paints its splash without waiting for it. Call on the thread
// that builds the logos, never before the application object exists: the
// reader's plug-in lookup reads the paths that the application's
// constructor sets up.
void preloadBrandLogo(const QString &logoAsset, QSize maximumLogoSize);

// A brand logo scaled to fit its rectangle (never above `maximumLogoSize`),
// centred, smoothly filtered. With a silhouette colour the logo's shape is
// filled with that colour. A logo that cannot be loaded leaves an empty box.
// A small logo paints from the copy the build made at the splash's size
// (a fraction of the decoding), a larger one or one on a sharper screen
// from the logo itself; the layout follows the logo's own proportions.
class BrandLogo : public QWidget
{
    Q_OBJECT

public:
    explicit BrandLogo(const QString &logoAsset, QSize maximumLogoSize, QWidget *parent = nullptr);

    void setSilhouette(std::optional<QColor> colour);
    bool isLoaded() const { return !m_image.isNull(); }
    // Where the logo is drawn within the widget; empty when not loaded.
    QRect logoRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_asset;
    QImage m_image;
    QSize m_logoSize;
    bool m_small = false;
    QSize m_maximum;
    std::optional<QColor> m_silhouette;
};
