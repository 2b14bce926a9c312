/*
 * Turns LauncherOption data into tappable cards and arranges them in a grid whose height follows
 * its width. Measuring and drawing share one routine at both levels: paintAt lays out a card with
 * or without a painter, and placeCards works out the rows with or without moving the cards. That
 * keeps the height reported to a layout equal to the space really used. A change in layout
 * therefore belongs in those two routines, not in the size hints or event handlers that call them.
 */
#include "app/launcher/launcher_option_card.h"

#include "app/launcher/launcher_texts.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 12;
const QColor kErrorBadge(0xC0, 0x39, 0x2B);
const QColor kWarningBadge(0xB9, 0x77, 0x0E);

QFont pixelFont(int size, int weight)
{
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// True for the light theme without glass. The card's icon and footnote then take the brand colour
// instead of the accent.
bool onBrandGround(const QWidget *context)
{
    return !CV::glassIsRenderable(context) && CV::of(context) == CVTheme::light;
}

struct Badge
{
    QString text;
    QColor colour;
};

// The inside of a card, painted; its height follows its width.
class OptionContent : public QWidget
{
public:
    // The badge list is filled once, here, and its order is the painting order: error, first
    // warning, second warning. An option changed later needs a new card.
    explicit OptionContent(LauncherOption option, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_option(std::move(option))
    {
        // Mouse events pass through to the card around this content, which is the thing that
        // handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        if (m_option.errorBadge)
            m_badges.append({*m_option.errorBadge, kErrorBadge});
        if (m_option.firstWarning)
            m_badges.append({*m_option.firstWarning, kWarningBadge});
        if (m_option.secondWarning)
            m_badges.append({*m_option.secondWarning, kWarningBadge});
    }

    bool hasHeightForWidth() const override { return true; }
    // A run without a painter measures only, so the result is the height that paintEvent fills at
    // the same width.
    int heightForWidth(int width) const override { return paintAt(nullptr, width); }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    // The height is measured at 240, not at the minimum width of 120, so the taller wrapping of a
    // very narrow card is not demanded as a minimum.
    QSize minimumSizeHint() const override { return {120, heightForWidth(240)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintAt(&painter, width());
    }

private:
    // Lays the card out for `width`, painting when given a painter; returns
    // the height it takes.
    int paintAt(QPainter *painter, int width) const
    {
        const bool glass = CV::glassIsRenderable(this);
        const QColor iconColour = glass ? QColor(Qt::white)
            : onBrandGround(this)       ? CV::brand()
                                        : CV::accent(this);
        QColor quiet = glass ? QColor(Qt::white) : CV::muted(this);
        if (glass)
            quiet.setAlphaF(0.92);
        if (painter) {
            paintCVIcon(*painter, QRectF(0, 0, 28, 28), m_option.icon, iconColour, 28);
            paintCVIcon(*painter, QRectF(width - 20, 4, 20, 20), QStringLiteral("chevron_right"),
                        quiet, 20);
        }
        // From here y is the running bottom edge. It starts at 42: the 28 high icon and a gap of
        // 14.
        qreal y = 28 + 14;
        const QFont titleFont = pixelFont(18, 700);
        // Measured with the same font and flags as the drawText below, so the drawn title wraps as
        // it was measured.
        const QRectF title = textBox(titleFont, m_option.title, width, y);
        if (painter) {
            painter->setFont(titleFont);
            painter->setPen(glass ? QColor(Qt::white) : CV::ink(this));
            painter->drawText(title, Qt::AlignLeft | Qt::TextWordWrap, m_option.title);
        }
        y = title.bottom() + 4;
        const QFont subtitleFont = pixelFont(13, 400);
        const qreal subtitleLines = lineCount(subtitleFont, m_option.subtitle, width);
        // Two lines take 2 * 13 * 1.3 = 33.8, rounded up to 34. The height comes from this fixed
        // line height, not from the font's own spacing.
        const QRectF subtitle(0, y, width, std::ceil(subtitleLines * 13 * 1.3));
        if (painter) {
            painter->setFont(subtitleFont);
            painter->setPen(quiet);
            paintLines(*painter, subtitleFont, m_option.subtitle, subtitle, 13 * 1.3);
        }
        y = subtitle.bottom();
        const QFont badgeFont = pixelFont(11, 700);
        for (const Badge &badge : m_badges) {
            y += 7;
            const QFontMetricsF metrics(badgeFont);
            // The text plus 8 on each side, but never wider than the card. Only when that limit
            // bites does the elided text below get shortened.
            const qreal badgeWidth
                = std::min<qreal>(width, metrics.horizontalAdvance(badge.text) + 16);
            const QRectF pill(0, y, badgeWidth, metrics.height() + 6);
            if (painter) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(badge.colour);
                // Qt limits a radius to half the side, so 20 gives a low pill fully round ends.
                painter->drawRoundedRect(pill, 20, 20);
                painter->setFont(badgeFont);
                painter->setPen(Qt::white);
                painter->drawText(
                    pill.adjusted(8, 3, -8, -3), Qt::AlignLeft | Qt::AlignVCenter,
                    metrics.elidedText(badge.text, Qt::ElideRight, pill.width() - 16));
            }
            y = pill.bottom();
        }
        // Either warning takes the footnote's place. An error badge alone leaves the footnote in.
        if (m_option.footnote && !m_option.firstWarning && !m_option.secondWarning) {
            const QFont footnoteFont = pixelFont(12, 600);
            const QRectF footnote = textBox(footnoteFont, *m_option.footnote, width, y + 5);
            if (painter) {
                QColor colour = glass     ? QColor(Qt::white)
                    : onBrandGround(this) ? CV::brand()
                                          : CV::accent(this);
                if (glass)
                    colour.setAlphaF(0.75);
                painter->setFont(footnoteFont);
                painter->setPen(colour);
                painter->drawText(footnote, Qt::AlignLeft | Qt::TextWordWrap, *m_option.footnote);
            }
            y = footnote.bottom();
        }
        // Rounded up, so a fraction of a pixel does not cut off the last line.
        return int(std::ceil(y));
    }

    // The box keeps the full width given and takes only its height from the wrapped text. A width
    // of zero is measured as 1.
    static QRectF textBox(const QFont &font, const QString &text, int width, qreal top)
    {
        const QRectF bounds = QFontMetricsF(font).boundingRect(
            QRectF(0, 0, std::max(1, width), 10000), Qt::AlignLeft | Qt::TextWordWrap, text);
        return {0, top, qreal(width), bounds.height()};
    }

    // Divides the wrapped height by the font's line spacing: 32 at a spacing of 16 gives 2. The
    // result is at least 1, so an empty subtitle still takes up one line.
    static qreal lineCount(const QFont &font, const QString &text, int width)
    {
        const QFontMetricsF metrics(font);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1, width), 10000),
                                                   Qt::AlignLeft | Qt::TextWordWrap, text);
        return std::max<qreal>(1, std::round(bounds.height() / metrics.lineSpacing()));
    }

    // Word-wrapped text at a fixed line height.
    static void paintLines(QPainter &painter, const QFont &font, const QString &text,
                           const QRectF &box, qreal lineHeight)
    {
        const QFontMetricsF metrics(font);
        QString rest = text;
        qreal y = box.top();
        while (!rest.isEmpty()) {
            int fit = rest.size();
            // Shortens the line to the last space before the present end until it fits. "Fleet
            // status and alerts" goes from 23 characters to 16, then 12. A word without a space
            // loses one character at a time, and fit stays at least 1, so the outer loop always
            // moves on.
            while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > box.width()) {
                const int space = rest.lastIndexOf(QLatin1Char(' '), fit - 1);
                fit = space > 0 ? space : fit - 1;
            }
            painter.drawText(QRectF(box.left(), y, box.width(), lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, rest.left(fit));
            // Trimming drops the space at the break, which would otherwise indent the next line.
            rest = rest.mid(fit).trimmed();
            y += lineHeight;
        }
    }

    LauncherOption m_option;
    QList<Badge> m_badges;
};

} // namespace

CVCard *launcherOptionCard(const LauncherOption &option, QWidget *parent)
{
    auto *card = new CVCard(new OptionContent(option), parent);
    card->setAccessibleName(option.title);
    // What the card paints, for screen readers: the subtitle, then the
    // badges in the order they are shown, then the footnote.
    QStringList description {option.subtitle};
    for (const std::optional<QString> &line :
         {option.errorBadge, option.firstWarning, option.secondWarning, option.footnote}) {
        // Absent texts are skipped, so no empty sentence is read out: a subtitle "A" and a first
        // warning "B" give "A. B".
        if (line)
            description.append(*line);
    }
    card->setAccessibleDescription(description.join(QStringLiteral(". ")));
    card->setOnTap(option.action);
    return card;
}

LauncherOptionsGrid::LauncherOptionsGrid(QWidget *parent)
    : QWidget(parent)
{
    // The height follows the width; a fixed policy would make the height
    // at the current width a minimum.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The old cards are deleted at once, so pointers taken from cards() before this call must not be
// used after it.
void LauncherOptionsGrid::setOptions(const QList<LauncherOption> &options)
{
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const LauncherOption &option : options) {
        CVCard *card = launcherOptionCard(option, this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
        m_cards.append(card);
    }
    // Placed directly, because no resize event comes when the grid keeps its size. updateGeometry
    // then tells the layout that the height may have changed.
    placeCards(width(), true);
    updateGeometry();
}

int LauncherOptionsGrid::columns() const
{
    return launcherGridColumns(width(), 1);
}

int LauncherOptionsGrid::heightForWidth(int width) const
{
    return placeCards(width, false);
}

// The fallback of 556 is the home's 600 wide column less a side gap of 22 on each side.
QSize LauncherOptionsGrid::sizeHint() const
{
    // Before the first layout the width is unknown: the home's widest.
    const int width = this->width() > 0 ? this->width() : 556;
    return {width, heightForWidth(width)};
}

QSize LauncherOptionsGrid::minimumSizeHint() const
{
    // The height follows the width (heightForWidth): none of its own.
    return {0, 0};
}

void LauncherOptionsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards(width(), true);
    // The card height follows the width: the layout above asks again.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

int LauncherOptionsGrid::placeCards(int width, bool apply) const
{
    // Qt's text scale is the application font's; its pixel size is fixed
    // here, so the scale is 1.
    const int columns = launcherGridColumns(width, 1);
    int y = 0;
    for (int i = 0; i < m_cards.size(); i += columns) {
        // False for an odd last card, which then gets the full width.
        const bool pair = columns == 2 && i + 1 < m_cards.size();
        // At a width of 557 the left card gets 545 / 2 = 272. The right one takes what remains,
        // 557 - 272 - 12 = 273, so the row ends flush with the edge.
        const int cardWidth = pair ? (width - kGap) / 2 : width;
        int rowHeight = m_cards[i]->heightForWidth(cardWidth);
        if (pair)
            rowHeight = std::max(rowHeight, m_cards[i + 1]->heightForWidth(cardWidth));
        if (apply) {
            m_cards[i]->setGeometry(0, y, cardWidth, rowHeight);
            if (pair)
                m_cards[i + 1]->setGeometry(cardWidth + kGap, y, width - cardWidth - kGap,
                                            rowHeight);
        }
        y += rowHeight + kGap;
    }
    // Each row added a gap below itself, and the last one is taken off: rows of 100 and 120 give
    // 244 - 12 = 232. An empty grid has no gap to take off.
    return m_cards.isEmpty() ? 0 : y - kGap;
}
