/*
 * Shows a modal card in which the user searches a list of clients and picks one, and hands the
 * picked id back to the awaiting caller. Search text goes through setQuery into m_query, and
 * refresh rebuilds the rows, the count and the empty state from it. Enter, a click on a row,
 * Escape and the close button all end in close, which pops the navigator route with either an id
 * or an invalid variant. The coroutine at the end turns that variant back into an optional id,
 * empty when nothing was chosen.
 */
#include "app/maintenance/maintenance_client_picker.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 560;

} // namespace

// A client matches when every word of the query occurs somewhere in its label or id, in any order
// and also inside longer words. For example "  Acme   12 " becomes "acme" and "12", which finds
// the label "Acme North" with id "c-12". Matches keep the order of the input list.
QList<MaintenanceChoice> maintenanceClientMatches(const QList<MaintenanceChoice> &clients,
                                                  const QString &query)
{
    // An empty or blank query splits into one empty word, which every string contains, so all
    // clients match.
    const QStringList words = query.toLower().simplified().split(u' ');
    QList<MaintenanceChoice> matches;
    for (const MaintenanceChoice &client : clients) {
        const QString haystack = client.label.toLower() + u' ' + client.id;
        const bool all = std::all_of(words.cbegin(), words.cend(),
                                     [&](const QString &word) { return haystack.contains(word); });
        if (all)
            matches.append(client);
    }
    return matches;
}

MaintenanceClientPicker::MaintenanceClientPicker(QList<MaintenanceChoice> clients,
                                                 QString selectedId, QWidget *parent)
    : QWidget(parent)
    , m_clients(std::move(clients))
    , m_selectedId(std::move(selectedId))
{
    setObjectName(QStringLiteral("maintenance-client-picker"));
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    CVTextStyle heading = CV::heading(this);
    heading.size = 20;
    QLabel *title = heading.label(QStringLiteral("Select client"), this);
    title->setWordWrap(false);
    header->addWidget(title, 1);
    auto *closeButton
        = new CVIconButton(QStringLiteral("close"), QStringLiteral("Cancel client selection"),
                           QSize(48, 48), 22, this);
    connect(closeButton, &QAbstractButton::clicked, this, [this] { close(std::nullopt); });
    header->addWidget(closeButton);
    column->addLayout(header);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("maintenance-client-search"));
    m_search->setPlaceholderText(QStringLiteral("Name or client ID"));
    m_search->setAccessibleName(QStringLiteral("Search clients"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    connect(m_search, &QLineEdit::textChanged, this, &MaintenanceClientPicker::setQuery);
    connect(m_search, &QLineEdit::returnPressed, this, &MaintenanceClientPicker::selectFirst);
    column->addWidget(m_search);
    m_count = CV::small(this).label({}, this);
    m_count->setAccessibleName(QStringLiteral("Matching clients"));
    column->addWidget(m_count);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("maintenance-client-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Holds because refresh gives each row the same 56 pixel height hint, so the view need not
    // measure every row.
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { close(item->data(Qt::UserRole).toString()); });
    column->addWidget(m_list, 1);
    m_empty = CV::body(this).label({}, this);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    m_clear = new QPushButton(QStringLiteral("Clear search"), this);
    m_clear->setFlat(true);
    m_clear->setMinimumSize(48, 48);
    connect(m_clear, &QPushButton::clicked, this, &MaintenanceClientPicker::clearSearch);
    column->addWidget(m_clear, 0, Qt::AlignHCenter);
    column->addStretch(0);
    // Must follow the creation of the count, list, empty text and clear button, since refresh
    // writes to all four.
    refresh();
    m_search->setFocus();
}

void MaintenanceClientPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::cardColour(this));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

// Scrolls back to the top so that a narrowed result shows its first match, the one Enter would
// pick.
void MaintenanceClientPicker::setQuery(const QString &text)
{
    m_query = text;
    refresh();
    m_list->scrollToTop();
}

void MaintenanceClientPicker::clearSearch()
{
    m_search->clear();
    // Clearing a field that is already empty emits no textChanged, so the query is reset here as
    // well in case it was set without the field.
    setQuery({});
    m_search->setFocus();
}

// Takes the first match of the current query, not the highlighted row. With an empty query that is
// the first client of the list; with no match the picker stays open.
void MaintenanceClientPicker::selectFirst()
{
    const QList<MaintenanceChoice> matches = maintenanceClientMatches(m_clients, m_query);
    if (!matches.isEmpty())
        close(matches.first().id);
}

QString MaintenanceClientPicker::countText() const
{
    const qsizetype count = maintenanceClientMatches(m_clients, m_query).size();
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" client") : QStringLiteral(" clients"));
}

// Reads the ids from the rows themselves, so it reports what refresh last put in the list, in
// display order.
QStringList MaintenanceClientPicker::shownIds() const
{
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i)
        ids.append(m_list->item(i)->data(Qt::UserRole).toString());
    return ids;
}

void MaintenanceClientPicker::refresh()
{
    const QList<MaintenanceChoice> matches = maintenanceClientMatches(m_clients, m_query);
    m_count->setText(countText());
    m_list->clear();
    for (const MaintenanceChoice &client : matches) {
        // Passing the list as parent appends the row at once, which setSelected below relies on:
        // an item outside a list cannot be selected.
        auto *item = new QListWidgetItem(client.label, m_list);
        item->setData(Qt::UserRole, client.id);
        item->setSizeHint(QSize(0, 56));
        if (client.id == m_selectedId) {
            item->setIcon(QIcon());
            item->setText(client.label + QStringLiteral("   ✓"));
            item->setForeground(maintenanceAccent(this));
            QColor tint = maintenanceAccent(this);
            tint.setAlphaF(0.10f);
            item->setBackground(tint);
            item->setSelected(true);
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Selected"));
        }
    }
    const bool none = matches.isEmpty();
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    // Blank text filters nothing out, so an empty result then means there were no clients to begin
    // with.
    m_empty->setText(m_query.trimmed().isEmpty() ? QStringLiteral("No clients available")
                                                 : QStringLiteral("No clients found"));
    m_clear->setVisible(none && !m_query.isEmpty());
}

void MaintenanceClientPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

// An id travels as a string variant and a cancellation as an invalid one. Without an enclosing
// navigator the call does nothing.
void MaintenanceClientPicker::close(std::optional<QString> id)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(id ? QVariant(*id) : QVariant());
}

QCoro::Task<std::optional<QString>>
showMaintenanceClientPicker(QWidget *context, QList<MaintenanceChoice> clients, QString selectedId)
{
    auto *host = new CVThemeHost(nullptr, false);
    host->setCornerRadius(16);
    auto *picker = new MaintenanceClientPicker(std::move(clients), std::move(selectedId), host);
    host->setChild(picker);
    applyMaintenanceTheme(host);
    DialogOptions options;
    options.routeName = QStringLiteral("maintenance-client-picker");
    const QVariant chosen = co_await showModalDialog(context, host, options);
    // The type is tested rather than the text, so an empty id would still count as a choice; any
    // other result means that nothing was picked.
    if (chosen.typeId() == QMetaType::QString)
        co_return chosen.toString();
    co_return std::nullopt;
}
