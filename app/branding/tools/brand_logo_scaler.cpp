// brand_logo_scaler IN OUT WIDTH HEIGHT: writes the PNG logo IN, smoothly
// scaled down to fit WIDTH x HEIGHT (never up), as OUT. The build makes the
// small logos of the first frame with it, so that the program's start
// decodes a few kilobytes instead of the whole logo.
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: brand_logo_scaler IN OUT WIDTH HEIGHT\n", stderr);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
    const QImage logo = reader.read();
    if (logo.isNull()) {
        std::fprintf(stderr, "brand_logo_scaler: %s: %s\n", argv[1],
                     qPrintable(reader.errorString()));
        return 1;
    }
    const QSize bounds(QString::fromLatin1(argv[3]).toInt(), QString::fromLatin1(argv[4]).toInt());
    const QImage scaled = logo.size().boundedTo(bounds) == logo.size()
        ? logo
        : logo.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[2]), "png")) {
        std::fprintf(stderr, "brand_logo_scaler: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
