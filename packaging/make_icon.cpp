// Draws the application icon at one size from the brand's wordmark: the
// symbol it opens with, on a rounded square in the brand's dark colour. A
// whole wordmark shrunk to 16 pixels would be a grey line; the symbol stays
// legible.
//
// make_icon <wordmark.png> <size> <out.png>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

const QColor kBackground(0x1e, 0x1c, 0x54);

// Column ranges [first, last] of the wordmark that hold any ink.
std::vector<std::pair<int, int>> glyphColumns(const QImage &image)
{
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y)
            ink = qAlpha(image.pixel(x, y)) > 32;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.emplace_back(start, x - 1);
            start = -1;
        }
    }
    return runs;
}

// The symbol that opens the wordmark; the whole wordmark when it cannot be
// split.
QImage symbol(const QImage &wordmark)
{
    const auto runs = glyphColumns(wordmark);
    if (runs.size() < 2)
        return wordmark;
    const auto [first, last] = runs.front();
    return wordmark.copy(first, 0, last - first + 1, wordmark.height());
}

// The smallest rectangle that holds every inked pixel.
QImage trimmed(const QImage &image)
{
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 32) {
                top = std::min(top, y);
                bottom = y;
                break;
            }
        }
    }
    return bottom < 0 ? image : image.copy(0, top, image.width(), bottom - top + 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icon <wordmark.png> <size> <out.png>\n");
        return 2;
    }
    const QImage wordmark(QString::fromLocal8Bit(argv[1]));
    const int size = QString::fromLatin1(argv[2]).toInt();
    if (wordmark.isNull() || size < 16) {
        std::fprintf(stderr, "make_icon: cannot read %s or bad size %s\n", argv[1], argv[2]);
        return 1;
    }
    const QImage mark = trimmed(symbol(wordmark.convertToFormat(QImage::Format_ARGB32)));

    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath square;
    const qreal inset = size / 32.0;
    square.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.2,
                          size * 0.2);
    painter.fillPath(square, kBackground);
    const QSizeF room(size * 0.62, size * 0.62);
    const QSizeF drawn = QSizeF(mark.size()).scaled(room, Qt::KeepAspectRatio);
    const QRectF target(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn);
    painter.drawImage(target, mark);
    painter.end();
    if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
