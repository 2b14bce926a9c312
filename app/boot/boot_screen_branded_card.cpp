/*
 * Builds the whole widget tree once, in the constructor, from a BootCard whose optional parts
 * decide which labels and buttons exist. After that the window's size drives it: the resize
 * handler sets the logo's height and the gap under the card, and the paint handler fills the
 * gradient behind both. The white surface paints its own shape and shadow, and its layout leaves
 * room for that shadow. What the buttons do comes in as callbacks, so the widget itself decides
 * nothing about signing in.
 */
#include "app/boot/boot_screen_branded_card.h"

#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The card is white in every theme, so its text takes the light theme's ink.
const QColor kTitleColour(0xFF1C2733);
const QColor kMessageColour(0xFF6B7885);
constexpr int kCardWidth = 400;
constexpr int kCardRadius = 16;
constexpr qreal kLogoShare = 0.22;
// The logo may be drawn this wide at most.
constexpr int kLogoDecodeWidth = 1080;

// The colour goes into the palette's WindowText role, which a QLabel draws its text with, so the
// label keeps this ink whatever palette the application uses.
QLabel *cardText(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour,
                 QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Takes the wrapping and colour from cardText, then replaces its font and centring. The text can
// be selected so that a user can copy it.
QLabel *detailText(const QString &text, QWidget *parent)
{
    auto *label = cardText(text, 11, QFont::Normal, kMessageColour, parent);
    QFont font(QStringLiteral("Menlo"));
    // The style hint lets Qt pick another fixed-width font where this family is not installed.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QPushButton *linkButton(const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, CV::linkOnPaper());
    button->setPalette(palette);
    return button;
}

// The white surface the card's content sits on.
class CardSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The shadow goes first and the white shape covers all but its lower edge. On a surface
        // 400 by 200 the shadow spans y 3 to 200 and the white y 0 to 197, which leaves a faint
        // strip of 3 below.
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, 0), kCardRadius, kCardRadius);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -3), kCardRadius, kCardRadius);
    }
};

} // namespace

BrandedCard::BrandedCard(const BootCard &card, std::function<void()> onPressed,
                         std::function<void()> onSecondary, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BrandedCard"));
    m_logo = new BrandLogo(Brand::current().logoAsset, QSize(kLogoDecodeWidth, kLogoDecodeWidth),
                           this);

    auto *surface = new CardSurface(this);
    surface->setFixedWidth(kCardWidth);
    auto *content = new QVBoxLayout(surface);
    // The extra 3 at the bottom matches the strip the white shape leaves to the shadow, so the
    // padding inside the white is 24 on each side.
    content->setContentsMargins(24, 24, 24, 24 + 3);
    content->setSpacing(12);
    content->addWidget(cardText(card.title, 20, QFont::DemiBold, kTitleColour, surface));
    if (card.message)
        content->addWidget(cardText(*card.message, 14, QFont::Normal, kMessageColour, surface));
    if (card.detail)
        content->addWidget(detailText(*card.detail, surface));
    content->addSpacing(4);
    m_primary = new CVButton(card.buttonLabel, std::move(onPressed), surface);
    content->addWidget(m_primary);
    if (card.secondaryLabel) {
        auto *secondary = linkButton(*card.secondaryLabel, surface);
        // With `this` as the context the connection ends with the card. The callback may be empty,
        // and calling an empty std::function throws, hence the test.
        connect(secondary, &QPushButton::clicked, this, [onSecondary = std::move(onSecondary)] {
            if (onSecondary)
                onSecondary();
        });
        content->addWidget(secondary);
        m_secondary = secondary;
    }
    // A wrapped message's hint assumes some other width: at the card's own
    // width it may need another line, which the card must not cut off.
    surface->setMinimumHeight(content->totalHeightForWidth(kCardWidth));

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 0, 24, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    m_layout->addWidget(m_logo);
    m_layout->addStretch(1);
    m_layout->addWidget(surface, 0, Qt::AlignHCenter);
    m_layout->addSpacing(80);
    // The gap is the item added last, here index 4 after stretch, logo, stretch and surface. Items
    // added after it must not come before this line.
    m_gapIndex = m_layout->count() - 1;
}

void BrandedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::gradient().across(rect()));
}

void BrandedCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fraction is cut off: a height of 810 gives 178.2, so 178.
    m_logo->setFixedHeight(int(height() * kLogoShare));
    // A height of 800 gives 266 - 73 = 193. At 450 the result 77 is raised to 80, and at 1200 the
    // result 327 is lowered to 300.
    const int gap = std::clamp(height() / 3 - 73, 80, 300);
    if (QSpacerItem *spacer = m_layout->itemAt(m_gapIndex)->spacerItem())
        spacer->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // changeSize does not tell the layout, so without this the new gap would not take effect.
    m_layout->invalidate();
}
