/*
 * Turns the blocks of one statistics tile into widgets. assetStatBlockView picks the builder by
 * the type held in the block's variant and returns null when there is nothing to draw, which its
 * caller has to skip. Clicks and choices go back to the AssetStatsPanel together with the tile's
 * key, and where that changes the tile's state the panel builds a new card instead of altering
 * these widgets. Handlers therefore capture copies of the key, path or item, since the block they
 * were made from can be replaced while the widget still lives.
 */
#include "app/asset_control/views/asset_stats_blocks.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/views/asset_stats_panel.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace AssetControlStyle;

// The size is in pixels and is rounded to a whole number: 11.5 becomes 12 and 12.5 becomes 13. It
// has to round to at least 1, as QFont accepts no pixel size of 0.
QLabel *textLabel(const QString &text, QWidget *parent, qreal size, const QColor &colour,
                  int weight = QFont::Normal)
{
    QLabel *made = label(text, parent);
    QFont font = made->font();
    font.setPixelSize(int(std::round(size)));
    font.setWeight(QFont::Weight(weight));
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    return made;
}

// A bar of coloured parts, drawn from left to right in list order. The shares are weights, not
// pixels: they are scaled by their own sum, so the parts fill the width whether or not they add up
// to 1000.
class BarView : public QWidget
{
public:
    BarView(QList<QPair<QColor, int>> parts, QWidget *parent)
        : QWidget(parent)
        , m_parts(std::move(parts))
    {
        setFixedHeight(8);
        setMinimumWidth(40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        int total = 0;
        for (const auto &[colour, share] : m_parts)
            total += share;
        // An empty list or shares that are all zero draw nothing, and the division by the total
        // below is not reached with 0.
        if (total <= 0)
            return;
        // A radius of half the fixed height rounds the two ends of the bar as a whole, whichever
        // part lies there; the joints between parts stay straight.
        QPainterPath clip;
        clip.addRoundedRect(rect(), 4, 4);
        painter.setClipPath(clip);
        qreal left = 0;
        for (const auto &[colour, share] : m_parts) {
            // Kept fractional, so that rounding does not add up to a gap at the right edge. Shares
            // of 500, 200 and 300 on a width of 120 give 60, 24 and 36.
            const qreal part = qreal(width()) * share / total;
            painter.fillRect(QRectF(left, 0, part, height()), colour);
            left += part;
        }
    }

private:
    QList<QPair<QColor, int>> m_parts;
};

// The text has the full colour and the background the same colour at 14 % opacity. The style sheet
// gets the alpha as a whole number out of 255, about 36 for 0.14.
QPushButton *chipButton(const QString &text, const QString &name, const QColor &colour,
                        QWidget *parent)
{
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setFlat(true);
    QColor background = colour;
    background.setAlphaF(0.14);
    chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(%2, %3, %4, %5); "
                                       "border-radius: 12px; padding: 3px 10px; font-size: 11px; }")
                            .arg(colour.name())
                            .arg(background.red())
                            .arg(background.green())
                            .arg(background.blue())
                            .arg(int(background.alpha())));
    return chip;
}

QWidget *kpis(const StatKpis &block, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new CVWrapLayout(22, 10, row);
    for (const StatKpi &kpi : block.kpis) {
        auto *cell = new QWidget(row);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        // The strong flag matters for a neutral figure: it is drawn in ink, while without the flag
        // it would be as muted as its label. Textual values get a smaller size than numbers.
        column->addWidget(textLabel(kpi.value, cell, kpi.textual ? 18 : 22,
                                    assetStatToneColour(parent, kpi.tone, true), QFont::Bold));
        column->addWidget(textLabel(kpi.label, cell, 11.5, CV::muted(parent)));
        cell->setToolTip(kpi.title.value_or(QString()));
        layout->addWidget(cell);
    }
    return row;
}

// Rows may differ in length. The widest of the headers and rows sets the column count, and missing
// cells become empty labels, so the grid stays aligned. Without any column the result is null.
QWidget *table(const StatTable &block, QWidget *parent)
{
    qsizetype columns = block.headers.size();
    for (const StatTableRow &row : block.rows)
        columns = std::max(columns, row.cells.size());
    if (columns == 0)
        return nullptr;
    auto *view = new QWidget(parent);
    auto *grid = new QGridLayout(view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(0, 14);
    for (qsizetype column = 1; column < columns; ++column) {
        // Short values size their column; longer ones share the room.
        bool shortValues = true;
        // A column is short when no row has more than 6 characters in it; rows that end before the
        // column do not count against it, and neither does the header. "100 km" still passes,
        // "1,204 km" does not.
        for (const StatTableRow &row : block.rows)
            shortValues
                = shortValues && (column >= row.cells.size() || row.cells[column].size() <= 6);
        // With stretch 0 a column takes just the width it needs. A long one gets 10 against the 14
        // of the first column, so with one long column the spare room is split 14 to 10.
        grid->setColumnStretch(int(column), shortValues ? 0 : 10);
    }
    int line = 0;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    if (!block.headers.isEmpty()) {
        for (qsizetype column = 0; column < columns; ++column)
            grid->addWidget(textLabel(block.headers.value(column), view, 11, CV::muted(parent),
                                      QFont::DemiBold),
                            line, int(column),
                            column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : right);
        ++line;
    }
    for (const StatTableRow &row : block.rows) {
        for (qsizetype column = 0; column < columns; ++column) {
            // A row's tone colours its first cell alone; the values beside it stay in ink, as does
            // the whole of a neutral row.
            const QColor colour = column == 0 && row.tone != StatTone::neutral
                ? assetStatToneColour(parent, row.tone)
                : CV::ink(parent);
            // value() gives an empty string past the end of a short row, where operator[] would be
            // out of range.
            grid->addWidget(textLabel(row.cells.value(column), view, 12, colour), line, int(column),
                            column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : right);
        }
        ++line;
    }
    return view;
}

// The input field belongs to the panel, which keeps one per key, and is only moved into this view.
// That way the typed text outlives a rebuild of the tile. Its text is not set here from the
// block's value; the panel does that when a load finishes.
QWidget *speedLimit(AssetStatsPanel *panel, const QString &key, const StatSpeedLimit &block,
                    QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(textLabel(QStringLiteral("Speed limit (km/h)"), view, 12, CV::ink(parent)));
    QLineEdit *field = panel->limitField(key);
    field->setParent(view);
    // setParent() hides a widget, so the field has to be shown again each time it moves into a new
    // view.
    field->show();
    row->addWidget(field);
    QPushButton *apply
        = chipButton(QStringLiteral("Apply"), QStringLiteral("asset-stats-apply-") + key,
                     assetStatToneColour(parent, StatTone::info), view);
    QObject::connect(apply, &QPushButton::clicked, panel, [panel, key] { panel->applyLimit(key); });
    row->addWidget(apply);
    row->addStretch(1);
    column->addLayout(row);
    if (block.note)
        column->addWidget(textLabel(*block.note, view, 11.5, CV::muted(parent)));
    return view;
}

// Makes the widget for one item of a foot row, depending on the type the variant holds. An item of
// a type not handled here gives null, and the foot row leaves it out.
QWidget *footItem(AssetStatsPanel *panel, const QString &key, const StatFootItem &item,
                  QWidget *parent)
{
    if (const auto *chip = std::get_if<StatChip>(&item)) {
        const QColor colour = chip->tone == StatTone::neutral
            ? CV::ink(parent)
            : assetStatToneColour(parent, chip->tone);
        if (chip->href) {
            // The icon is chosen from the label's wording, ignoring case: "Schedule report" gets
            // the round arrow, any label without "schedule" the page sign.
            const QString icon = chip->label.toLower().contains(u"schedule") ? QStringLiteral("⟳ ")
                                                                             : QStringLiteral("▤ ");
            QPushButton *button = chipButton(icon + chip->label, QStringLiteral("asset-stats-link"),
                                             colour, parent);
            const QString path = *chip->href;
            QObject::connect(button, &QPushButton::clicked, panel,
                             [panel, path] { panel->openWeb(path); });
            return button;
        }
        // A chip without a link is a plain label. Its own foreground and background win over the
        // tone's colour where the block carries them.
        QLabel *pill = textLabel(chip->label, parent, 11.5, chip->foreground.value_or(colour),
                                 QFont::Medium);
        QColor background = chip->background.value_or(colour);
        // Only a background derived from the tone is thinned; one given by the block keeps the
        // alpha it came with. Neutral uses 0.45, the other tones 0.14.
        if (!chip->background)
            background.setAlphaF(chip->tone == StatTone::neutral ? 0.45 : 0.14);
        pill->setStyleSheet(
            QStringLiteral(
                "background: rgba(%1, %2, %3, %4); border-radius: 10px; padding: 2px 8px;")
                .arg(background.red())
                .arg(background.green())
                .arg(background.blue())
                .arg(background.alpha()));
        return pill;
    }
    if (const auto *note = std::get_if<StatNote>(&item)) {
        if (!note->href)
            return textLabel(note->text, parent, 11.5, CV::muted(parent));
        auto *link = new QPushButton(note->text, parent);
        link->setFlat(true);
        link->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; text-decoration: underline; font-size: 11px; }")
                .arg(assetStatToneColour(parent, StatTone::info).name()));
        const QString path = *note->href;
        QObject::connect(link, &QPushButton::clicked, panel,
                         [panel, path] { panel->openWeb(path); });
        return link;
    }
    if (const auto *window = std::get_if<StatWindowSelect>(&item)) {
        auto *select = new QComboBox(parent);
        select->setObjectName(QStringLiteral("asset-stats-window-") + key);
        select->setFixedHeight(28);
        for (const auto &[value, text] : window->options)
            select->addItem(text, value);
        // findData() returns -1 when the window in force is not among the options, and the box
        // then shows no selection.
        select->setCurrentIndex(select->findData(window->window));
        const QString current = window->window;
        // activated comes from the user's choice and not from setCurrentIndex() above, so building
        // the box starts no load. It also comes when the same entry is picked again, hence the
        // comparison with the window in force.
        QObject::connect(select, &QComboBox::activated, panel,
                         [panel, key, select, current](int index) {
                             const QString chosen = select->itemData(index).toString();
                             if (chosen != current)
                                 panel->chooseWindow(key, chosen);
                         });
        return select;
    }
    if (const auto *email = std::get_if<AssetStatEmail>(&item)) {
        const AssetStatsPanel::TileState *state = panel->tileState(key);
        // The button stays enabled while a report is being sent; the panel's email() ignores
        // clicks during that time.
        QPushButton *button = chipButton(
            state && state->sending ? QStringLiteral("Sending…") : QStringLiteral("✉ Email PDF"),
            QStringLiteral("asset-stats-email-") + key, CV::ink(parent), parent);
        const AssetStatEmail sent = *email;
        QObject::connect(button, &QPushButton::clicked, panel,
                         [panel, key, sent] { panel->email(key, sent); });
        return button;
    }
    return nullptr;
}

} // namespace

// `strong` affects the neutral tone alone, which returns before the glass and theme checks because
// ink and muted are already asked for with the context.
QColor assetStatToneColour(const QWidget *context, StatTone tone, bool strong)
{
    QColor base;
    switch (tone) {
    case StatTone::neutral:
        return strong ? CV::ink(context) : CV::muted(context);
    case StatTone::ok:
        base = kGood;
        break;
    case StatTone::warn:
        base = kWarning;
        break;
    case StatTone::info:
        base = CV::linkOnPaper();
        break;
    case StatTone::danger:
        base = kAlarm;
        break;
    }
    // Glass is tested before the theme, so white wins there in light and dark themes alike. In a
    // dark theme without glass the green 30, 132, 73 becomes about 120, 181, 146.
    if (CV::glassIsRenderable(context))
        return Qt::white;
    if (CV::of(context) != CVTheme::light)
        return CV::mix(base, Qt::white, 0.4);
    return base;
}

// Fractions become whole thousandths: 0.5 and 0.2 give shares of 500 and 200 and a track of 300. A
// fraction of zero or less gets no part.
QList<QPair<QColor, int>> assetStatBarParts(const QWidget *context,
                                            const QList<QPair<StatTone, double>> &segments)
{
    double total = 0;
    QList<QPair<QColor, int>> parts;
    for (const auto &[tone, fraction] : segments) {
        total += fraction;
        if (fraction > 0)
            parts.append({assetStatToneColour(context, tone), int(std::lround(fraction * 1000))});
    }
    // Fractions adding up to more than 1 leave no track, and BarView then scales the parts down to
    // fit. A sum that falls just short of 1 through floating point adds a track with share 0,
    // which takes no width.
    total = std::clamp(total, 0.0, 1.0);
    if (total < 1) {
        QColor track = CV::border(context);
        track.setAlphaF(track.alphaF() * 0.5);
        parts.append({track, int(std::lround((1 - total) * 1000))});
    }
    return parts;
}

// `parent` supplies the theme for the colours as well as owning the view. Null comes back for a
// table without columns and for a block type not handled below.
QWidget *assetStatBlockView(AssetStatsPanel *panel, const QString &key, const StatBlock &block,
                            QWidget *parent)
{
    if (const auto *kpi = std::get_if<StatKpis>(&block))
        return kpis(*kpi, parent);
    if (const auto *hero = std::get_if<StatHero>(&block)) {
        auto *view = new QWidget(parent);
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(textLabel(hero->value, view, 26,
                                    assetStatToneColour(parent, hero->tone, true), QFont::Bold));
        column->addWidget(textLabel(hero->label, view, 11.5, CV::muted(parent)));
        return view;
    }
    if (const auto *row = std::get_if<StatBarRow>(&block)) {
        auto *view = new QWidget(parent);
        auto *layout = new QHBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(textLabel(row->label, view, 12, CV::ink(parent)), 5);
        // A row's own colour goes before its tone, and a neutral tone is drawn as a warning so
        // that the filled part stands out from the track.
        const QColor colour = row->colour.value_or(assetStatToneColour(
            parent, row->tone == StatTone::neutral ? StatTone::warn : row->tone));
        QColor track = CV::border(parent);
        track.setAlphaF(track.alphaF() * 0.5);
        QList<QPair<QColor, int>> parts;
        // A fraction of 0.35 gives 350 filled and 650 track. At 0 or below the bar is all track,
        // at 1 or above all colour.
        if (row->fraction > 0)
            parts.append({colour, int(std::lround(row->fraction * 1000))});
        if (row->fraction < 1)
            parts.append({track, int(std::lround((1 - row->fraction) * 1000))});
        layout->addWidget(new BarView(parts, view), 4);
        QLabel *count = textLabel(row->count, view, 12, CV::ink(parent), QFont::DemiBold);
        // The fixed width keeps the bars of rows stacked in one tile ending at the same place,
        // whatever the number of digits.
        count->setFixedWidth(30);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(count);
        return view;
    }
    if (const auto *bar = std::get_if<StatBar>(&block))
        return new BarView(assetStatBarParts(parent, bar->segments), parent);
    if (const auto *tableBlock = std::get_if<StatTable>(&block))
        return table(*tableBlock, parent);
    if (const auto *empty = std::get_if<StatEmpty>(&block))
        return textLabel(empty->text, parent, 12.5, CV::muted(parent));
    if (const auto *loading = std::get_if<StatLoading>(&block)) {
        auto *view = new QWidget(parent);
        auto *layout = new QHBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *ring = new QProgressBar(view);
        // A range of 0 to 0 puts the progress bar in its indeterminate, moving state.
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedWidth(40);
        layout->addWidget(ring);
        layout->addWidget(textLabel(loading->text, view, 12.5, CV::muted(parent)), 1);
        return view;
    }
    if (const auto *limit = std::get_if<StatSpeedLimit>(&block))
        return speedLimit(panel, key, *limit, parent);
    if (const auto *foot = std::get_if<StatFoot>(&block)) {
        auto *view = new QWidget(parent);
        auto *layout = new CVWrapLayout(6, 6, view);
        for (const StatFootItem &item : foot->items) {
            // The items are made as children of the foot's own view, so they go away with it when
            // the card is replaced.
            if (QWidget *made = footItem(panel, key, item, view))
                layout->addWidget(made);
        }
        return view;
    }
    return nullptr;
}
