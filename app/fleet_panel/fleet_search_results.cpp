/*
 * Draws search results as a column of rows, with the sidebar's asset list below them when the rows
 * ask for it. setInputs() passes the search part to m_state, and rebuild() joins the state's
 * answer with the local inputs into m_rows, from which both the widgets and choose() work. Widgets
 * are made anew only when the signature of the rows changes. A click brings a row's key back to
 * choose(), which finds the row and emits its filter.
 */
#include "app/fleet_panel/fleet_search_results.h"

#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_search_results_state.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_clamped_label.h"
#include "app/widgets/cv_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A tappable row: the whole frame answers a click.
class SearchRowFrame : public QFrame
{
public:
    // The callback must hold a function, as it is called without a check.
    explicit SearchRowFrame(std::function<void()> tapped)
        : m_tapped(std::move(tapped))
    {
        // The stylesheet in applyTheme() finds the row by this property.
        setProperty("searchRow", true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the frame, so dragging off a row before letting go chooses
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tapped();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_tapped;
};

QString iconFor(const QString &type)
{
    if (type == u"client"_s)
        return u"business"_s;
    if (type == u"customer"_s)
        return u"people"_s;
    if (type == u"site"_s)
        return u"place"_s;
    if (type == u"asset"_s)
        return u"local_shipping"_s;
    // Types not named above share this icon.
    return u"layers"_s;
}

QLabel *iconLabel(const QString &name, int size = 20)
{
    auto *label = new QLabel(name);
    // The label's text is the icon's name, which the icon font draws as a glyph.
    label->setFont(cvIconFont(size));
    label->setFixedSize(size + 8, size + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("searchIcon", true);
    return label;
}

// Platform text, wrapped to at most `lines` lines, the last cut with an
// ellipsis: the row is as tall as what it shows.
QLabel *textLabel(const QString &text, int lines, bool muted = false)
{
    auto *label = new CVClampedLabel(text, lines);
    if (muted)
        label->setProperty("muted", true);
    return label;
}

QString actionLabel(const NativeHubAction &action)
{
    // Each kind other than history counts as a pre-start, here and in actionIcon(), so a new kind
    // needs a case in both.
    return action.kind() == NativeHubAction::Kind::history ? u"History"_s : u"Pre-start"_s;
}

QString actionIcon(const NativeHubAction &action)
{
    return action.kind() == NativeHubAction::Kind::history ? u"history"_s
                                                           : u"assignment_turned_in"_s;
}

// An icon of the icon font, for menus and buttons that take a QIcon.
QIcon glyphIcon(const QString &name, const QColor &colour)
{
    // At a pixel ratio of 2, these 40 pixels are 20 logical units, the square the glyph is painted
    // in below.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 20, 20), name, colour, 18);
    painter.end();
    return QIcon(pixmap);
}

// What tells rows apart for drawing: equal signatures draw the same rows.
QStringList signatureOf(const QList<MapFleetSearchRow> &rows)
{
    QStringList signature;
    // The separator keeps the fields apart: text "ab" with detail "c" would otherwise equal text
    // "a" with detail "bc".
    for (const MapFleetSearchRow &row : rows)
        signature.append(row.key + u'\x1f' + row.text + u'\x1f' + row.detail);
    return signature;
}

} // namespace

FleetSearchResults::FleetSearchResults(QWidget *parent)
    : QWidget(parent)
    , m_state(new MapFleetSearchResultsState(this))
    , m_scroll(new QScrollArea)
    , m_rowsHost(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rowsHost))
    , m_assets(new FleetSidebarList)
{
    setObjectName(u"map-account-search"_s);
    m_scroll->setObjectName(u"fleet-search-results"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always present keeps the rows' width steady, so their text does not wrap anew
    // when they outgrow the area.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setWidget(m_rowsHost);
    m_rowsHost->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsLayout->setContentsMargins(8, 4, 8, 8);
    m_rowsLayout->setSpacing(2);
    // The stretch holds the rows at the top and must stay the last item: rebuild() clears the
    // layout down to it.
    m_rowsLayout->addStretch(1);
    m_assets->setSearchResults(true);
    m_assets->view()->setFocusPolicy(Qt::ClickFocus);
    m_assets->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_assets, 1);

    // This serves answers that arrive later; during setInputs() the signal is blocked and
    // rebuild() is called directly.
    connect(m_state, &MapFleetSearchResultsState::changed, this, &FleetSearchResults::rebuild);
    connect(m_assets, &FleetSidebarList::searchFilterChosen, this,
            &FleetSearchResults::filterChosen);
    applyTheme();
}

FleetSearchResults::~FleetSearchResults()
{
    // As a child object, m_state is deleted only by the base class, after this class's members are
    // gone, so it is disposed of while they still exist.
    m_state->dispose();
}

void FleetSearchResults::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    MapFleetSearchResultsState::Inputs search;
    search.api = m_inputs.api;
    search.accountId = m_inputs.accountId;
    search.query = m_inputs.query;
    search.active = m_inputs.active;
    // A new search repaints through changed(); anything else repaints here.
    const QSignalBlocker quiet(m_state);
    // With the signal blocked, a change that m_state reports during this call does not build the
    // rows a second time.
    m_state->setInputs(std::move(search));
    rebuild();
}

// Turns the search off but keeps the other inputs, the query included. A repeated call does
// nothing.
void FleetSearchResults::deactivate()
{
    if (!m_inputs.active)
        return;
    // A copy is changed and sent through setInputs(), so that m_state and the rows learn of it
    // too.
    Inputs inputs = m_inputs;
    inputs.active = false;
    setInputs(std::move(inputs));
}

// Runs after each setInputs() and each changed() of m_state. m_rows is replaced even when the
// widgets are kept, so a click on a row drawn earlier still finds the current filter for its key.
void FleetSearchResults::rebuild()
{
    MapFleetSearchRowsInput input;
    input.active = m_inputs.active;
    input.query = m_inputs.query;
    input.loading = m_state->loading();
    input.unsupported = m_state->unsupported();
    input.errorText = m_state->errorText();
    input.results = m_state->results();
    input.categoryHits = m_inputs.categoryHits;
    input.localHits = m_inputs.localHits;
    input.counter = m_inputs.counter;
    input.hasLocalList = m_inputs.localList;
    input.taggedAssets = m_inputs.taggedAssets;
    m_rows = MapFleetSearchRows::rows(input);

    // The local list is only a marker among the rows: it gets no widget in the column but makes
    // m_assets visible.
    const bool localList
        = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const MapFleetSearchRow &row) {
              return row.kind == MapFleetSearchRow::Kind::localList;
          });
    m_assets->setVisible(localList);
    // With the local list below, the rows take only the height they need.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->setStretchFactor(m_scroll, localList ? 0 : 1);

    const QStringList signature = signatureOf(m_rows);
    // Rows with an equal signature keep their widgets, so an open menu or a hover is not lost to
    // each new input.
    if (signature == m_shownSignature) {
        fitRows(localList);
        return;
    }
    m_shownSignature = signature;
    // The one item left is the stretch. takeAt() hands over the layout item, and deleting that
    // does not delete its widget, so each is deleted on its own.
    while (m_rowsLayout->count() > 1) {
        QLayoutItem *item = m_rowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    // The index moves only when a widget is placed. For rows A, local list, B, A goes to 0 and B
    // to 1, and the stretch ends up at 2.
    int index = 0;
    for (const MapFleetSearchRow &row : std::as_const(m_rows)) {
        if (row.kind == MapFleetSearchRow::Kind::localList)
            continue;
        QWidget *widget = rowWidget(row);
        if (!widget)
            continue;
        m_rowsLayout->insertWidget(index++, widget);
        // Shown now, so that the rows' height counts them at once.
        widget->show();
    }
    applyTheme();
    // The fit comes last because it measures the rows just added.
    fitRows(localList);
}

void FleetSearchResults::fitRows(bool localList)
{
    if (!localList) {
        // setFixedHeight() below sets both the minimum and the maximum, so both have to be undone
        // here.
        m_scroll->setMinimumHeight(0);
        m_scroll->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // The rows above the local list take what they need, up to half the
    // height, and the list the rest.
    const int wanted = m_rowsHost->sizeHint().height() + 4;
    // In a panel 600 high, a wanted height of 500 is cut to 300, while 120 stays 120. In one 200
    // high, half would be 100, so the limit is 160 instead.
    m_scroll->setFixedHeight(std::min(wanted, std::max(160, height() / 2)));
}

void FleetSearchResults::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height limit depends on the panel's height, so it is worked out again. isVisibleTo()
    // also holds while the panel itself is off screen, when isVisible() would be false.
    fitRows(m_assets->isVisibleTo(this));
}

// Returns a new widget without a parent, which it gets when rebuild() inserts it, or null for the
// local list. Notes, headers, progress and retry are finished inside the switch; the kinds that
// break out of it share the tappable frame built after it.
QWidget *FleetSearchResults::rowWidget(const MapFleetSearchRow &row)
{
    using Kind = MapFleetSearchRow::Kind;
    switch (row.kind) {
    case Kind::accountLine:
    case Kind::unsupportedNote:
    case Kind::empty:
    case Kind::error: {
        QLabel *label = textLabel(row.text, 4, row.kind != Kind::error);
        label->setObjectName(row.key);
        label->setContentsMargins(4, 4, 4, 4);
        return label;
    }
    case Kind::header: {
        auto *label = new QLabel(row.text);
        label->setObjectName(row.key);
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        label->setContentsMargins(4, 10, 4, 2);
        return label;
    }
    case Kind::progress: {
        auto *bar = new QProgressBar;
        bar->setObjectName(row.key);
        // An empty range from 0 to 0 makes Qt show a busy bar without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        return bar;
    }
    case Kind::retry: {
        auto *button = new QPushButton(row.text);
        button->setObjectName(row.key);
        button->setFlat(true);
        button->setIcon(glyphIcon(u"refresh"_s, CV::tokens(this).accent));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, m_state, &MapFleetSearchResultsState::retry);
        // The box and its stretch keep the button at its own width; placed directly in the column
        // it would fill the whole line.
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(button);
        line->addStretch(1);
        return box;
    }
    case Kind::localList:
        return nullptr;
    case Kind::remote:
    case Kind::local:
    case Kind::category:
    case Kind::extraAsset:
        break;
    }

    // The click handler keeps a copy of the key and not the row, since m_rows may be replaced
    // while this widget stays.
    const QString key = row.key;
    auto *frame = new SearchRowFrame([this, key] { choose(key); });
    frame->setObjectName(row.key);
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(6, 6, 6, 6);
    line->setSpacing(8);
    line->addWidget(iconLabel(iconFor(row.type)), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(row.text, 2));
    if (row.asset && !row.asset->bluetoothBeacons().isEmpty())
        texts->addWidget(new AssetBeaconSummary(*row.asset, QDateTime::currentDateTimeUtc()));
    if (!row.detail.isEmpty())
        texts->addWidget(textLabel(row.detail, row.kind == Kind::remote ? 3 : 2, true));
    line->addLayout(texts, 1);
    // The indicator is a plain label that ignores presses, so a click on it reaches the frame and
    // chooses the row.
    QLabel *indicator = iconLabel(u"filter_list"_s, 18);
    indicator->setToolTip(u"Filter map to "_s + row.text);
    line->addWidget(indicator, 0, Qt::AlignTop);
    // The tool button takes its own clicks, so opening the menu does not also choose the row.
    if (!row.menuActions.isEmpty()) {
        auto *more = new QToolButton;
        // A row of type "site" whose filter has id "7" gives "fleet-search-actions-site-7";
        // without a filter the name ends at the hyphen.
        more->setObjectName(u"fleet-search-actions-"_s + row.type + u'-'
                            + (row.filter ? row.filter->id() : QString()));
        more->setText(u"more_vert"_s);
        more->setFont(cvIconFont(18));
        more->setAutoRaise(true);
        more->setToolTip(u"More actions for "_s + row.text);
        more->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership, so the button is made the menu's parent and the menu
        // goes with the row.
        auto *menu = new QMenu(more);
        for (const NativeHubAction &action : row.menuActions) {
            QAction *item = menu->addAction(glyphIcon(actionIcon(action), CV::ink(this)),
                                            actionLabel(action));
            // The action and the title are copied into the handler for the same reason as the key
            // above.
            const QString title = row.text;
            connect(item, &QAction::triggered, this,
                    [this, action, title] { Q_EMIT actionChosen(action, title); });
        }
        more->setMenu(menu);
        line->addWidget(more, 0, Qt::AlignTop);
    }
    return frame;
}

// Emits the filter of the row with this key. Returns false and emits nothing when no current row
// has the key or the row has no filter. The first match settles it, so rows that can be chosen
// need distinct keys.
bool FleetSearchResults::choose(const QString &key)
{
    for (const MapFleetSearchRow &row : std::as_const(m_rows)) {
        if (row.key != key)
            continue;
        // A tagged asset the account search missed acts as the local
        // list's rows do.
        if (row.kind == MapFleetSearchRow::Kind::extraAsset && row.asset) {
            Q_EMIT filterChosen(MapFleetSearchFilter::ofAsset(*row.asset));
            return true;
        }
        if (!row.filter)
            return false;
        Q_EMIT filterChosen(*row.filter);
        return true;
    }
    return false;
}

// The queued call runs once control is back in the event loop, and Qt drops it if this widget is
// gone by then.
void FleetSearchResults::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The host sets the palette before its scope's tokens: read them after.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &FleetSearchResults::applyTheme, Qt::QueuedConnection);
}

// Styles the rows' host, from which the sheet reaches the rows inside. They are told apart by the
// searchRow, searchIcon and muted properties set when they are made, so a renamed property must
// change here too.
void FleetSearchResults::applyTheme()
{
    const CVTokens tokens = CV::tokens(this);
    // The hover is the ink at 7 percent opacity, so it is written as HexArgb below; a plain name()
    // would drop the alpha and give a solid colour.
    QColor hover = tokens.ink;
    hover.setAlphaF(0.07);
    const QString style = u"QWidget#fleet-search-host { background: transparent; }"
                          " QLabel { color: %1; background: transparent; }"
                          " QLabel[muted=\"true\"] { color: %2; }"
                          " QLabel[searchIcon=\"true\"] { color: %2; }"
                          " QFrame[searchRow=\"true\"] { border-radius: 8px; }"
                          " QFrame[searchRow=\"true\"]:hover { background: %3; }"
                          " QPushButton, QToolButton { color: %4; }"
                          " QProgressBar { border: none; background: transparent; }"
                          " QProgressBar::chunk { background: %4; }"_s.arg(
                              tokens.ink.name(), tokens.muted.name(), hover.name(QColor::HexArgb),
                              tokens.accent.name());
    // The name must match the first selector of the sheet, which keeps the transparent background
    // rule to the host.
    m_rowsHost->setObjectName(u"fleet-search-host"_s);
    // Setting a sheet makes Qt restyle the widgets below it, so an equal one is not set again
    // after each rebuild.
    if (m_rowsHost->styleSheet() != style)
        m_rowsHost->setStyleSheet(style);
}
