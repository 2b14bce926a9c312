/*
 * Builds the page's widgets from plain values, with no state kept between calls. Each widget gets
 * its parent as it is made, so Qt's parent ownership frees it, and the larger views are put
 * together from text() and icon(). Labels take their colour through the palette, while frames and
 * buttons take theirs from style sheets with tints from rgba(). Colours passed as QColor are fixed
 * when the widget is built; BlockFrame instead asks for its card at each paint.
 */
#pragma once

// The small views the asset page and the inspector build their tabs from:
// texts, icons, outlined buttons, titled blocks, fact rows, pairs, notices
// and stat cards.

#include "app/asset_control/asset_page/asset_page_rules.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace AssetPageViews {

using namespace Qt::StringLiterals;

// A path without a host that stops at the equals sign, so the asset id follows it directly.
inline const QString kWebAssetPage = u"/asset-control-2/?asset_id="_s;

// Sizes are whole pixels: 12.5 is cut to 12. Muted text is drawn in the palette's placeholder
// colour instead of a fixed one.
inline QLabel *text(const QString &value, QWidget *parent, qreal size = 13, bool muted = false,
                    int weight = QFont::Normal)
{
    auto *label = new QLabel(value, parent);
    // QLabel would otherwise guess the format and render a value that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(int(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    if (muted)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The name is the label's text, and the icon font draws it as a glyph. The box is 4 pixels larger
// than the glyph each way, so size 16 gives 20 by 20; a caller may fix another size afterwards.
inline QLabel *icon(const QString &name, QWidget *parent, int size, const QColor &colour)
{
    auto *label = new QLabel(name, parent);
    label->setFont(cvIconFont(size));
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Changes the WindowText colour only, so it has no effect on a label that text() made muted, which
// draws with the placeholder role.
inline void colour(QLabel *label, const QColor &value)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, value);
    label->setPalette(palette);
}

inline QString rgba(QColor value, qreal alpha)
{
    value.setAlphaF(alpha);
    return value.name(QColor::HexArgb);
}

inline QPushButton *outlined(const QString &label, const QString &iconName, const QColor &ink,
                             QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setIcon(AssetControlStyle::buttonIcon(iconName, ink));
    button->setCursor(Qt::PointingHandCursor);
    // A style sheet border replaces the native button frame, so padding, background and the
    // disabled look have to be given here too.
    button->setStyleSheet(
        u"QPushButton { color: %1; border: 1px solid %2; border-radius: 15px;"
        " padding: 5px 14px; background: transparent; }"
        " QPushButton:disabled { color: %3; }"_s.arg(ink.name(), rgba(ink, 0.5), rgba(ink, 0.4)));
    return button;
}

// A rounded box in the theme's card colour, repainted as the theme changes.
class BlockFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // QFrame's own painting is not called, so a frame shape set on the block would not show.
    void paintEvent(QPaintEvent *) override { AssetControlStyle::paintCard(this, 12); }
};

// A titled block in the card colour.
inline QFrame *block(const QString &title, QWidget *child, QWidget *parent)
{
    // The frame takes over the child. Set the child's vertical size policy before the call, since
    // it is read once here: the default Preferred gets a stretch below it, Expanding fills the
    // height itself.
    auto *frame = new BlockFrame(parent);
    frame->setObjectName(u"asset-control-block"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    QLabel *heading = text(title.toUpper(), frame, 12, true, QFont::DemiBold);
    // The spacing goes on the font text() has already sized and weighted, so both are kept.
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->setFont(font);
    column->addWidget(heading);
    child->setParent(frame);
    column->addWidget(child);
    // Beside a taller block, a block of rows keeps them under its heading.
    if (!(child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag))
        column->addStretch(1);
    return frame;
}

// Label-value rows with a divider between them.
inline QWidget *facts(const QList<std::tuple<QString, QString, QString>> &rows, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A divider goes before each row but the first, so three rows get two dividers and an empty
    // list gives an empty box.
    for (qsizetype at = 0; at < rows.size(); ++at) {
        if (at > 0) {
            auto *divider = new QFrame(box);
            divider->setFixedHeight(1);
            divider->setStyleSheet(u"background: %1;"_s.arg(
                CV::of(parent) == CVTheme::light ? u"#D5DCE2"_s : u"#626567"_s));
            column->addWidget(divider);
        }
        // The order in the tuple is icon, label, value; all three are strings, so a swap would
        // still compile.
        const auto &[iconName, label, value] = rows[at];
        auto *row = new QWidget(box);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(8);
        if (!iconName.isEmpty())
            line->addWidget(icon(iconName, row, 14, CV::muted(parent)));
        // Label and value have the same stretch, so the values line up down the rows.
        line->addWidget(text(label, row, 12, true), 1);
        QLabel *shown = text(value, row, 12.5, false, QFont::Medium);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The name comes from the label, so a reworded label also changes the name the value is
        // found by.
        shown->setObjectName(u"asset-control-fact-"_s + label);
        line->addWidget(shown, 1);
        column->addWidget(row);
    }
    return box;
}

// Two views side by side from 760, else stacked.
inline QWidget *pair(QWidget *left, QWidget *right, int leftFlex, double width, QWidget *parent)
{
    // The layout is chosen once from the given width; crossing 760 later needs a new pair.
    auto *box = new QWidget(parent);
    QBoxLayout *layout = width >= 760 ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                      : static_cast<QBoxLayout *>(new QVBoxLayout(box));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    // The stretch shares out the width only when side by side. With leftFlex 2 at 760, the 745
    // pixels left by the spacing split into about 497 and 248. Stacked views get no stretch.
    layout->addWidget(left, width >= 760 ? leftFlex : 0);
    layout->addWidget(right, width >= 760 ? 1 : 0);
    return box;
}

inline QWidget *notice(const AssetPageNotice &notice, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"asset-control-notice"_s);
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame rule would also
    // paint the tint behind each label inside.
    box->setStyleSheet(
        u"QFrame#asset-control-notice { background: %1; border-radius: 10px; }"_s.arg(
            rgba(notice.colour, 0.1)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    // Aligned to the top, the icon stays beside the title when the text wraps.
    row->addWidget(icon(notice.icon, box, 20, notice.colour), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    QLabel *title = text(notice.title, box, 13, false, QFont::DemiBold);
    colour(title, notice.colour);
    column->addWidget(title);
    column->addWidget(text(notice.text, box, 12));
    row->addLayout(column, 1);
    return box;
}

// The card of one figure of the stats summary.
inline QWidget *statCard(const AssetPageStat &stat, QWidget *parent)
{
    const QColor muted = CV::muted(parent);
    // The shade feeds the tints of card, border and badge; the glyph and the coloured value use
    // the readable variant of it.
    const QColor shade = stat.colour.value_or(muted);
    const QColor readable = AssetControlStyle::readable(shade, parent);
    auto *card = new QFrame(parent);
    card->setObjectName(u"asset-control-stat-"_s + stat.key);
    // The stat's key becomes part of a style sheet selector, so it must hold only characters valid
    // in an identifier, such as letters, digits and hyphens.
    card->setStyleSheet(
        u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
            card->objectName(), rgba(shade, stat.colour ? 0.07 : 0.04), rgba(shade, 0.22)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    QLabel *badge = icon(stat.icon, card, 16, readable);
    // Replaces the 20 by 20 box from icon(); the radius of 14 is half of 28, which makes the badge
    // a circle.
    badge->setFixedSize(28, 28);
    badge->setStyleSheet(u"background: %1; border-radius: 14px;"_s.arg(rgba(shade, 0.15)));
    top->addWidget(badge);
    top->addWidget(text(stat.title, card, 13, false, QFont::DemiBold), 1);
    column->addLayout(top);
    QLabel *value = text(stat.value, card, 17, false, QFont::Bold);
    value->setObjectName(u"asset-control-stat-value-"_s + stat.key);
    // Without a colour of its own the value keeps the normal text colour, so only the badge and
    // tints look muted.
    if (stat.colour)
        colour(value, readable);
    column->addWidget(value);
    column->addWidget(text(stat.detail, card, 11, true));
    return card;
}

} // namespace AssetPageViews
