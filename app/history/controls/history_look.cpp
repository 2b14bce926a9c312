/*
 * Derives the colours of the history pages from the theme and hands them out as a palette, as
 * style sheets and as icons. forTheme() is the single source of the colours: of() finds the theme
 * for it, and the palette and style methods only read the resulting look. The sheets are text
 * fixed when built, so a theme change needs new ones, whereas the icons ask for the theme each
 * time they are painted.
 */
#include "app/history/controls/history_look.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QIconEngine>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Writes alpha as an integer from 0 to 255, as QColor holds it: white at alpha 97 becomes
// "rgba(255, 255, 255, 97)".
QString css(const QColor &colour)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Draws the glyph when asked, in the text colour of the theme then chosen.
class ThemedIconEngine : public QIconEngine
{
public:
    ThemedIconEngine(QString name, int size)
        : m_name(std::move(name))
        , m_size(size)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Looked up on each paint and not stored, so an icon already set on a button follows a
        // theme change at its next fresh painting.
        const HistoryLook look = HistoryLook::forTheme(chosenTheme());
        paintCVIcon(*painter, QRectF(rect), m_name,
                    mode == QIcon::Disabled ? look.dimmed : look.text,
                    std::min(rect.width(), rect.height()));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // The pixmap has size times scale real pixels, while the ratio lets paint() work in
        // logical units: 18 by 18 at scale 2 gives 36 by 36 pixels, painted as an 18 by 18
        // rectangle.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined, and the glyph covers only part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The size given at creation is an upper limit: an 18 px icon asked for 32 by 32 answers
        // 18 by 18, and asked for 12 by 12 answers 12 by 12.
        return size.boundedTo(QSize(m_size, m_size));
    }

    // QIcon calls this when a shared icon has to detach; name and size are the whole state to
    // carry over.
    QIconEngine *clone() const override { return new ThemedIconEngine(m_name, m_size); }

private:
    QString m_name;
    int m_size;
};

} // namespace

HistoryLook HistoryLook::forTheme(CVTheme theme)
{
    HistoryLook look;
    // Every theme but the light one gets this fixed dark set.
    if (theme != CVTheme::light) {
        look.page = QColor(0xFF20262Du);
        look.raised = QColor(0xFF303A43u);
        look.field = QColor(0xFF262E36u);
        look.text = Qt::white;
        // Alpha 97 of 255 is about 0.38, the same share that the light look gives its dimmed text.
        look.dimmed = QColor(255, 255, 255, 97);
        look.line = QColor(255, 255, 255, 77);
        look.accent = QColor(0xFF4AA3FFu);
        return look;
    }
    const CVTokens tokens = CVTokens::resolve(CVTheme::light, false);
    // replayStyle() reads this flag to choose its muted label colour.
    look.dark = false;
    look.page = tokens.surface;
    look.raised = CV::mix(tokens.surface, tokens.ink, 0.08);
    look.field = tokens.cardColour;
    look.text = tokens.ink;
    look.dimmed = CV::withAlpha(tokens.ink, 0.38);
    look.line = tokens.border;
    look.accent = QColor(0xFF1976D2u);
    return look;
}

HistoryLook HistoryLook::of(const QWidget *context)
{
    // Without a widget to ask, the chosen theme decides.
    return forTheme(context ? CV::of(context) : chosenTheme());
}

QPalette HistoryLook::palette(QPalette base) const
{
    base.setColor(QPalette::Window, page);
    base.setColor(QPalette::Base, field);
    base.setColor(QPalette::AlternateBase, raised);
    base.setColor(QPalette::Button, raised);
    // Setting a role without a group writes it for all groups, disabled included, so the dimmed
    // colours below must come after this loop.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        base.setColor(role, text);
    base.setColor(QPalette::Highlight, accent);
    base.setColor(QPalette::HighlightedText, Qt::white);
    base.setColor(QPalette::PlaceholderText, dimmed);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        base.setColor(QPalette::Disabled, role, dimmed);
    return base;
}

QString HistoryLook::pageStyle() const
{
    // Outlined buttons filled while checked, lists and tables on the field
    // colour, and nothing painting a background of its own besides.
    const QString t = css(text);
    const QString d = css(dimmed);
    const QString l = css(line);
    const QString r = css(raised);
    const QString f = css(field);
    const QString grid = css(CV::withAlpha(text, 0.12));
    const QString handle = css(CV::withAlpha(text, 0.35));
    // The placeholders are filled in one go: 1 text, 2 dimmed, 3 line, 4 raised, 5 field, 6 grid,
    // 7 scroll handle, 8 accent. A new colour needs the next number and an argument at the same
    // place. The rule with two child steps reaches from a scroll area through its viewport to the
    // content widget, so that the page colour shows through.
    return u"QPushButton { color: %1; background: transparent; border: 1px solid %3;"
           " border-radius: 14px; padding: 4px 12px; }"
           "QPushButton:checked { background: %4; border-color: %1; }"
           "QPushButton:disabled { color: %2; }"
           "QPushButton:flat { border: none; }"
           "QLabel { color: %1; }"
           "QLabel:disabled { color: %2; }"
           "QToolButton { color: %1; background: transparent; border: none; padding: 4px 6px; }"
           "QToolButton:disabled { color: %2; }"
           "QCheckBox, QRadioButton { color: %1; }"
           "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
           "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }"
           "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
           "QScrollBar::handle { background: %7; border-radius: 3px; }"
           "QScrollBar::handle:horizontal { min-width: 24px; }"
           "QScrollBar::handle:vertical { min-height: 24px; }"
           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
           "QProgressBar { border: none; background: transparent; }"
           "QProgressBar::chunk { background: %8; }"
           "QTableView, QTreeView, QListView { color: %1; background: %5; gridline-color: %6;"
           " border: 1px solid %3; selection-background-color: %8; selection-color: white; }"
           "QHeaderView { background: %4; border: none; }"
           "QHeaderView::section { color: %1; background: %4; border: none;"
           " border-right: 1px solid %6; border-bottom: 1px solid %3; padding: 4px 6px; }"
           "QLineEdit { color: %1; background: %5; border: 1px solid %3; border-radius: 6px;"
           " padding: 3px 6px; }"
           "QComboBox { color: %1; background: %4; border: 1px solid %3; border-radius: 6px;"
           " padding: 2px 8px; }"
           "QComboBox QAbstractItemView { color: %1; background: %5;"
           " selection-background-color: %8; selection-color: white; }"_s.arg(t, d, l, r, f, grid,
                                                                              handle, css(accent));
}

QString HistoryLook::replayStyle() const
{
    const QColor muted = dark ? QColor(0xFFD1D5DBu) : CV::withAlpha(text, 0.7);
    // The extra rules must follow the page's: at equal weight the later rule wins, so buttons go
    // from a radius of 14 px to 8 px but keep their colour and border. For the same reason the
    // hover fill replaces the checked fill while the pointer is over a button. The arguments apply
    // to the second string alone, so its numbering starts again at 1.
    return pageStyle()
        + u"QPushButton { border-radius: 8px; padding: 5px 12px; }"
          "QPushButton:hover { background: %1; }"
          "QPushButton:flat { border: none; padding: 5px 10px; }"
          "QComboBox { min-width: 40px; }"
          "QLabel#history-replay-legend-label { color: %2; font-size: 12px; }"
          "QLabel#history-replay-swatch { border: 1px solid %3; border-radius: 2px; }"_s.arg(
              css(CV::withAlpha(text, 0.08)), css(muted), css(CV::withAlpha(text, 0.47)));
}

QIcon historyThemedIcon(const QString &name, int size)
{
    // The icon takes ownership of the engine.
    return QIcon(new ThemedIconEngine(name, size));
}
