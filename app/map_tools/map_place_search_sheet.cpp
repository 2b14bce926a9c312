/*
 * Lets the user search for a place in a sheet and hands back the one tapped. Editing the field and
 * submitting both raise m_generation and drop the old results; _submit() then awaits the lookup
 * and stores its outcome only if its number is still current. refresh() redraws the widgets from
 * m_results, m_message and m_searching, so it has to follow each change to them. A tapped row pops
 * the sheet with the place packed as a list, which showMapPlaceSearch unpacks for its caller.
 */
#include "app/map_tools/map_place_search_sheet.h"

#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/map_tools/map_place_search.h"
#include "app/map_tools/map_place_search_exception.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kInk(0xf4, 0xf6, 0xf8);

// The sheet's result travels as a QVariant, so the place is packed as label, latitude, longitude;
// valuePlace reads the same order, and the two must change together.
QVariant placeValue(const MapPlace &place)
{
    return QVariantList {place.label, place.point.latitude, place.point.longitude};
}

// An invalid QVariant converts to an empty list, so a sheet that closes without a value comes back
// as none.
std::optional<MapPlace> valuePlace(const QVariant &value)
{
    const QVariantList parts = value.toList();
    if (parts.size() != 3)
        return std::nullopt;
    return MapPlace {parts.at(0).toString(), {parts.at(1).toDouble(), parts.at(2).toDouble()}};
}

} // namespace

// Builds the fixed widgets once and leaves the changing parts to refresh(), which must come last
// because it uses the button, the message label and the result rows.
MapPlaceSearchSheet::MapPlaceSearchSheet(QString token, QUrl endpoint, QWidget *parent)
    : QWidget(parent)
    , m_token(std::move(token))
    , m_search(new MapPlaceSearch(std::move(endpoint), this))
{
    setObjectName(QStringLiteral("map-place-search"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Go to a place"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: #f4f6f8;"));
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("map-place-close"));
    close->setIcon(cvIcon(QStringLiteral("close"), kInk));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { Navigator::of(this)->maybePop(); });
    head->addWidget(close);
    layout->addLayout(head);
    auto *intro = new QLabel(
        QStringLiteral("Enter an address or decimal latitude, longitude. The pin is temporary."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new QLabel(QStringLiteral("Address or coordinates"), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("map-place-query"));
    m_field->setPlaceholderText(QStringLiteral("-33.8688, 151.2093"));
    // textEdited fires for the user's typing only, so setting the text from code would not drop a
    // search.
    connect(m_field, &QLineEdit::textEdited, this, &MapPlaceSearchSheet::edited);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { _submit(); });
    layout->addWidget(m_field);
    // The label is empty here because refresh() sets it.
    m_find = new CVButton(
        QString(), [this] { _submit(); }, this);
    m_find->setObjectName(QStringLiteral("map-place-find"));
    m_find->setIconName(QStringLiteral("search"));
    layout->addWidget(m_find);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("map-place-message"));
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel);
    m_resultList = new QWidget(this);
    m_resultRows = new QVBoxLayout(m_resultList);
    m_resultRows->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_resultList);
    auto *attribution = new QLabel(QStringLiteral("Address search \u00a9 Mapbox"), this);
    attribution->setStyleSheet(QStringLiteral("font-size: 11px;"));
    layout->addWidget(attribution);
    layout->addStretch();
    m_field->setFocus();
    refresh();
}

// dispose() only queues the abort, so a pending _submit() resumes after the sheet is gone and
// leaves at its check of self.
MapPlaceSearchSheet::~MapPlaceSearchSheet()
{
    ++m_generation;
    m_search->dispose();
}

// Results on show answer the former text, so they go too. m_searching is reset here because the
// overtaken _submit() returns before its own reset.
void MapPlaceSearchSheet::edited()
{
    ++m_generation;
    m_search->cancel();
    m_results.clear();
    m_message.reset();
    m_searching = false;
    refresh();
}

// Pressing Enter twice on a new sheet gives the runs numbers 1 and 2. The second search cancels
// the first, whose failure then arrives with 1 against a current 2 and is not shown.
QCoro::Task<> MapPlaceSearchSheet::_submit()
{
    const quint64 generation = ++m_generation;
    m_searching = true;
    m_message.reset();
    m_results.clear();
    refresh();
    QPointer<MapPlaceSearchSheet> self(this);
    QList<MapPlace> places;
    std::optional<QString> message;
    try {
        QCoro::Task<QList<MapPlace>> search = m_search->search(m_field->text(), m_token);
        places = co_await std::move(search);
        if (places.isEmpty())
            message = QStringLiteral("No matching addresses found.");
    } catch (const MapPlaceSearchException &error) {
        message = error.message();
    }
    // self is tested first, since m_generation is a member and cannot be read once the sheet has
    // been destroyed during the wait.
    if (!self || generation != m_generation)
        co_return;
    m_results = places;
    m_message = message;
    m_searching = false;
    refresh();
}

void MapPlaceSearchSheet::refresh()
{
    m_find->setLabel(m_searching ? QStringLiteral("Searching\u2026")
                                 : QStringLiteral("Find place"));
    m_find->setEnabled(!m_searching);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    // takeAt() gives up only the layout item; the row widget still belongs to m_resultList and has
    // to be deleted separately.
    while (QLayoutItem *item = m_resultRows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const MapPlace &place : std::as_const(m_results)) {
        // Five decimals, about a metre, are for display only; the row returns the unrounded
        // coordinates.
        auto *row = new QPushButton(
            place.label + u'\n' + QString::number(place.point.latitude, 'f', 5)
                + QStringLiteral(", ") + QString::number(place.point.longitude, 'f', 5),
            m_resultList);
        row->setObjectName(QStringLiteral("map-place-result"));
        row->setMinimumHeight(44);
        row->setIcon(cvIcon(QStringLiteral("place"), kInk));
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        // The place is captured by copy, so the row does not depend on m_results staying
        // unchanged.
        connect(row, &QPushButton::clicked, this,
                [this, place] { Navigator::of(this)->maybePop(placeValue(place)); });
        m_resultRows->addWidget(row);
    }
    m_resultList->setVisible(!m_results.isEmpty());
}

// Token and endpoint are taken by value, and copied again into the builder, so neither depends on
// the caller's variables while the sheet is open.
QCoro::Task<std::optional<MapPlace>> showMapPlaceSearch(QWidget *context, QString mapboxToken,
                                                        QUrl endpoint)
{
    const CVBuilder content = [mapboxToken, endpoint](QWidget *parent) -> QWidget * {
        return new MapPlaceSearchSheet(mapboxToken, endpoint, parent);
    };
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, content, CVBuilder(), 0.8);
    const QVariant result = co_await std::move(sheet);
    co_return valuePlace(result);
}
