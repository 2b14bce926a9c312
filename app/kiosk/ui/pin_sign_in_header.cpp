/*
 * Builds the bar once in the constructor, with white text and a white back button over a
 * background that paintEvent draws from the current theme. The bar does not navigate by itself: a
 * click on the back button runs the callback it was given.
 */
#include "app/kiosk/ui/pin_sign_in_header.h"

#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Plain text keeps a name that contains markup characters from being rendered as rich text;
// wrapping lets a long one grow downwards.
QLabel *line(const QString &text, qreal points, bool bold, qreal opacity, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CV::withAlpha(Qt::white, opacity));
    label->setPalette(palette);
    return label;
}

} // namespace

PinSignInHeader::PinSignInHeader(const CachedAsset &asset, const QString &title,
                                 std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pin-sign-in-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 12, 20, 12);
    row->setSpacing(8);
    auto *back = new CVIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"),
                                  QSize(40, 40), 24, this);
    back->setObjectName(QStringLiteral("pin-sign-in-back"));
    back->setColour(Qt::white);
    // The callback is moved into the connection, which ends with the header. An empty one makes
    // the button do nothing.
    connect(back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    row->addWidget(back, 0, Qt::AlignTop);
    // The title drags the window, as an app bar's does where the header
    // sits in the title band.
    auto *titles = new QWidget;
    auto *texts = new QVBoxLayout(titles);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(line(title, 24, true, 1.0, titles));
    QStringList parts;
    // Blank parts are left out so that no separator dangles: a blank reference with the name
    // "Crane" gives "Crane", not " · Crane".
    for (const QString &part : {asset.reference, asset.name}) {
        if (!part.trimmed().isEmpty())
            parts.append(part);
    }
    texts->addWidget(line(parts.join(QStringLiteral(" · ")), 13, false, 0.9, titles));
    row->addWidget(new MacosDragRegion(titles, this), 1);
}

void PinSignInHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    CVDecoration decoration = CV::headerDecoration(this);
    // A theme decoration with neither fill nor gradient gets the brand colour, because the white
    // text needs a coloured ground.
    if (!decoration.fill && !decoration.gradient)
        decoration.fill = CV::brand();
    decoration.paint(painter, rect());
}
