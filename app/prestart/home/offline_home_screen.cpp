/*
 * Lists the assets cached for offline pre-starts and starts syncing, scanning, opening an asset
 * and the history from there. load copies the cache and queue state into members, applySearch
 * narrows m_all to m_assets, refreshList turns those into model rows with favourites first, and
 * refreshChrome redraws the toolbar and banners as well. refresh syncs and ends in load, so the
 * page shows stored data first and new data later. Work that waits runs in static coroutines that
 * hold a QPointer and test it on waking; generations and m_opening keep stale or overlapping work
 * out.
 */
#include "app/prestart/home/offline_home_screen.h"

#include "app/map_preferences/native_preferences_sync.h"

#include "app/bridges/scanner_screen.h"
#include "app/desktop/macos_app_bar.h"
#include "app/prestart/cache/prestart_log.h"
#include "app/prestart/cache/question_image_cache.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/history/history_layout.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart/home/offline_home_texts.h"
#include "app/prestart/home/prestart_asset_photo.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/foundation/debug_print.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/notifier.h"

#include <QAbstractListModel>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The height of a card; with kGap below it a row takes 94 + 10 = 104 pixels.
constexpr int kRowHeight = 94;
constexpr int kGap = 10;
constexpr int kOuter = 14;
const QColor kAmber(0xFFB9770Eu);

} // namespace

// What a painted row needs, looked up once in refreshList so that painting searches neither
// serials nor favourites.
struct OfflineHomeRow
{
    CachedAsset asset;
    QString serials;
    bool favourite = false;
};

// The asset rows, painted: no widget per asset.
class OfflineHomeModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const OfflineHomeRow &row = m_rows.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return row.asset.reference + u' ' + row.asset.name;
        if (role == Qt::UserRole)
            return row.asset.id;
        // Reading this role can create the photo; photoOf is empty once the screen is being
        // destroyed.
        if (role == Qt::AccessibleDescriptionRole && photoOf)
            return photoOf(row.asset)->accessibleText();
        return {};
    }
    void reset(QList<OfflineHomeRow> rows)
    {
        // The begin and end calls make the view drop its indexes into the old rows.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    // Read directly by the delegate and the tap handlers; changed through reset, or the view would
    // keep a wrong row count.
    QList<OfflineHomeRow> m_rows;
    // The photo of a row's asset, made when first asked for.
    std::function<PrestartAssetPhoto *(const CachedAsset &)> photoOf;
};

namespace {

// A glyph of the icon font as an icon, for Qt's own widgets.
QIcon glyphIcon(const QString &name, const QColor &colour)
{
    // 40 device pixels at ratio 2 are 20 logical ones, so the painter works from 0 to 20 and the
    // glyph stays sharp on dense screens.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 20, 20), name, colour, 18);
    return QIcon(pixmap);
}

// Paints each card straight from m_rows. The view is the delegate's parent and also the widget
// that the CV colours and fonts are taken from.
class AssetTileDelegate : public QStyledItemDelegate
{
public:
    AssetTileDelegate(QListView *view, OfflineHomeModel *model)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_model(model)
    { }

    // The same height for every row, as setUniformItemSizes requires.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {m_view->viewport()->width(), kRowHeight + kGap};
    }

    // Text runs down from top: each drawn line moves it on, so an empty field leaves no hole.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const OfflineHomeRow &row = m_model->m_rows.at(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The first card starts 10 lower and is 84 high instead of 94. Either way its bottom lies
        // 94 below the row's top, so all rows keep the same 104 and the list still has a margin at
        // its head.
        const QRectF card(
            option.rect.left() + kOuter, option.rect.top() + (index.row() == 0 ? kGap : 0),
            option.rect.width() - 2 * kOuter, kRowHeight - (index.row() == 0 ? kGap : 0));
        QPainterPath path;
        path.addRoundedRect(card, 14, 14);
        const bool hovered = option.state & QStyle::State_MouseOver;
        painter->fillPath(path,
                          hovered ? CV::mix(CV::cardColour(m_view), CV::ink(m_view), 0.05)
                                  : CV::cardColour(m_view));
        const QRectF photo(card.left() + 14, card.center().y() - 21, PrestartAssetPhoto::kSize,
                           PrestartAssetPhoto::kSize);
        if (m_model->photoOf)
            m_model->photoOf(row.asset)->paint(*painter, photo, CV::accent(m_view));
        CVTextStyle small = CV::small(m_view);

        const qreal left = photo.right() + 12;
        // Leaves the padding, the chevron and, for a favourite, the star free: a card ending at
        // 400 gives text up to 362, or 338 with the star.
        const qreal right = card.right() - 14 - 24 - (row.favourite ? 24 : 0);
        qreal top = card.top() + 10;
        // Captures top by reference, so the order of the calls is the order on the card.
        const auto lineOf = [&](const CVTextStyle &style, const QString &text, QColor colour) {
            if (text.isEmpty())
                return;
            painter->setFont(style.font());
            painter->setPen(colour);
            const QFontMetrics metrics(style.font());
            const QRectF rect(left, top, right - left, metrics.height());
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideRight, int(rect.width())));
            top += metrics.height();
        };
        lineOf(CV::heading(m_view), row.asset.reference, CV::ink(m_view));
        lineOf(CV::body(m_view), row.asset.name, CV::ink(m_view));
        lineOf(small, row.serials, CV::muted(m_view));
        QString owner = ownerLine(row.asset);
        if (!row.asset.offlineEligible) {
            // A copy, because the owner line below still needs the plain small style.
            CVTextStyle pill = small;
            pill.size = 11;
            pill.weight = 700;
            const QFontMetrics metrics(pill.font());
            const QString text = QStringLiteral("Connection required");
            const QRectF box(left, top + 1, metrics.horizontalAdvance(text) + 12,
                             metrics.height() + 2);
            QColor tint = kAmber;
            tint.setAlphaF(0.14);
            painter->setBrush(tint);
            painter->setPen(Qt::NoPen);
            painter->drawRoundedRect(box, box.height() / 2, box.height() / 2);
            painter->setFont(pill.font());
            painter->setPen(kAmber);
            painter->drawText(box, Qt::AlignCenter, text);
            top += box.height() + 2;
        }
        lineOf(small, owner, CV::muted(m_view));
        const QRectF chevron(card.right() - 14 - 20, card.center().y() - 10, 20, 20);
        paintCVIcon(*painter, chevron, QStringLiteral("chevron_right"), CV::muted(m_view), 20);
        if (row.favourite)
            paintCVIcon(*painter, chevron.translated(-24, 0), QStringLiteral("star"), kAmber, 20);
        painter->restore();
    }

private:
    QListView *m_view;
    OfflineHomeModel *m_model;
};

} // namespace

// Builds the widgets, subscribes, then loads. load reads the search box, model, banners and empty
// label, so it cannot move up; refresh comes last so that the cached list is in place before the
// sync starts.
OfflineHomeScreen::OfflineHomeScreen(OfflineHomeInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("prestart-home"));
    auto *bar = new MacosAppBar(QStringLiteral("Pre-starts"));
    bar->setObjectName(QStringLiteral("prestart-home-toolbar"));
    stylePrestartAppBar(bar);
    auto *status = new QWidget;
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    m_syncButton = new CVIconButton(QStringLiteral("cloud_done"), QString(), QSize(36, 36), 20);
    m_syncButton->setObjectName(QStringLiteral("prestart-home-sync"));
    m_syncButton->setColour(Qt::white);
    connect(m_syncButton, &QAbstractButton::clicked, this, &OfflineHomeScreen::refresh);
    statusRow->addWidget(m_syncButton);
    m_syncText = new QLabel;
    QPalette palette = m_syncText->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_syncText->setPalette(palette);
    QFont font = m_syncText->font();
    font.setPixelSize(12);
    m_syncText->setFont(font);
    statusRow->addWidget(m_syncText);
    auto *history = new CVIconButton(QStringLiteral("history"),
                                     QStringLiteral("Completed pre-starts"), QSize(36, 36), 20);
    history->setObjectName(QStringLiteral("prestart-home-history"));
    history->setColour(Qt::white);
    connect(history, &QAbstractButton::clicked, this, &OfflineHomeScreen::openHistory);
    QList<QWidget *> actions {status, history};
    if (m_inputs.openWebPrestarts) {
        m_webButton = new CVIconButton(QStringLiteral("open_in_new"),
                                       QStringLiteral("Open web pre-starts"), QSize(36, 36), 20);
        m_webButton->setObjectName(QStringLiteral("prestart-home-web"));
        m_webButton->setColour(Qt::white);
        connect(m_webButton, &QAbstractButton::clicked, this, [this] {
            if (!m_opening)
                m_inputs.openWebPrestarts();
        });
        actions.append(m_webButton);
    }
    bar->setActions(actions);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchRow = new QWidget;
    auto *searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(14, 10, 14, 6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("prestart-home-search"));
    m_search->setPlaceholderText(QStringLiteral("Name, reference, sticker or tracker"));
    m_search->setClearButtonEnabled(true);
    QAction *searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The icon is a painted pixmap that does not follow the palette, so the theme callback paints
    // it again.
    followPrestartTheme(m_search, [search = m_search, searchIcon] {
        searchIcon->setIcon(glyphIcon(QStringLiteral("search"), CV::muted(search)));
    });
    connect(m_search, &QLineEdit::textChanged, this, &OfflineHomeScreen::applySearch);
    searchLine->addWidget(m_search, 1);
    auto *scanner = new CVIconButton(QStringLiteral("qr_code_scanner"),
                                     QStringLiteral("Scan a CPS sticker"), QSize(36, 36), 20);
    scanner->setObjectName(QStringLiteral("prestart-home-scan"));
    followPrestartTheme(scanner, [scanner] { scanner->setColour(CV::accent(scanner)); });
    connect(scanner, &QAbstractButton::clicked, this, &OfflineHomeScreen::scan);
    searchLine->addWidget(scanner);
    column->addWidget(searchRow);
    m_banners = new QWidget;
    auto *bannerColumn = new QVBoxLayout(m_banners);
    bannerColumn->setContentsMargins(14, 0, 14, 0);
    bannerColumn->setSpacing(6);
    column->addWidget(m_banners);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes Qt show a busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    column->addWidget(m_progress);

    m_model = new OfflineHomeModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("prestart-home-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AssetTileDelegate(m_list, m_model));
    QuestionImageCache::Options images;
    images.network = m_inputs.gate.network;
    m_assetImages = std::make_shared<QuestionImageCache>(images);
    // Photos are made when a row is painted or described, not for the whole list up front.
    m_model->photoOf = [this](const CachedAsset &asset) { return photoOf(asset); };
    // The view measures one row and uses its size for all.
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Where a single click also activates, both signals arrive for one tap; m_opening makes
    // openAsset drop the second while the first is under way.
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { openAsset(m_model->m_rows.at(index.row()).asset); });
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { openAsset(m_model->m_rows.at(index.row()).asset); });
    column->addWidget(m_list, 1);
    // Takes the list's place when there are no rows; refreshList shows one of the two.
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("prestart-home-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(320);
    column->addWidget(m_empty, 1);

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new PrestartScaffold(body, bar, std::nullopt));

    if (m_inputs.accountSync)
        m_inputs.accountSync->addListener(this, [this] {
            // Favourites of the former sync must not stay on screen, nor may a load started for it
            // land later.
            ++m_favouriteGeneration;
            m_favourites.clear();
            attachAccountSync();
            refreshList();
            loadFavourites();
        });
    if (m_inputs.revision)
        m_inputs.revision->addListener(this, [this] {
            load();
            loadFavourites();
        });
    load();
    refresh();
}

// The model and list are child objects and live until the base destructor, so photoOf, which
// captures this, is taken away first. The raised generations put earlier loads out of date.
OfflineHomeScreen::~OfflineHomeScreen()
{
    ++m_listGeneration;
    ++m_favouriteGeneration;
    m_model->photoOf = nullptr;
    m_assetImages->close();
}

// Holds one photo per asset id for paint and data to share. It is kept while the resolved address
// stays the same, and replaced when the asset comes back with another picture.
PrestartAssetPhoto *OfflineHomeScreen::photoOf(const CachedAsset &asset)
{
    const QString label = asset.reference.isEmpty() ? asset.name : asset.reference;
    const QUrl base(m_inputs.gate.platformOrigin);
    PrestartAssetPhoto *photo = m_photos.value(asset.id);
    // Resolved against the platform's origin, so that a relative address can be compared with the
    // photo's; a missing or empty one counts as none.
    const std::optional<QUrl> wanted = asset.imageUrl && !asset.imageUrl->isEmpty()
        ? QuestionImageCache::resolve(*asset.imageUrl, base)
        : std::nullopt;
    if (photo && photo->address() == wanted)
        return photo;
    delete photo;
    photo = new PrestartAssetPhoto(asset.imageUrl, base, label, m_assetImages,
                                   m_list->devicePixelRatioF(), this);
    // The photo is painted into the row and is no widget there, so the viewport has to be redrawn
    // when it changes. qOverload picks the update without arguments.
    connect(photo, &PrestartAssetPhoto::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    m_photos.insert(asset.id, photo);
    return photo;
}

QDateTime OfflineHomeScreen::now() const
{
    return m_inputs.now ? m_inputs.now() : QDateTime::currentDateTimeUtc();
}

QList<CVBanner *> OfflineHomeScreen::banners() const
{
    return m_banners->findChildren<CVBanner *>();
}

// Reads everything before changing a member, then redraws in order: attachAccountSync needs the
// new account, and applySearch the new list.
void OfflineHomeScreen::load()
{
    const int generation = ++m_listGeneration;
    const AssetCache &cache = *m_inputs.gate.cache;
    const QList<CachedAsset> all = cache.searchAssets(QString());
    QList<qint64> ids;
    ids.reserve(all.size());
    for (const CachedAsset &asset : all)
        ids.append(asset.id);
    const QHash<qint64, QString> serials = cache.serialsFor(ids);
    const QHash<qint64, QString> index = cache.serialSearchTexts();
    const std::optional<SyncMetaRow> meta = cache.meta();
    const bool stale = cache.isSyncStale(now());
    const QueueUiSummary summary = m_inputs.gate.queue->uiSummary();
    if (generation != m_listGeneration)
        return;
    m_all = all;
    m_serials = serials;
    m_serialIndex = index;
    m_meta = meta;
    m_stale = stale;
    m_summary = summary;
    const std::optional<qint64> account = meta ? meta->websiteUserId : std::nullopt;
    // Another account filled the cache: the old favourites go at once, and a load for them is put
    // out of date.
    if (account != m_account) {
        m_account = account;
        ++m_favouriteGeneration;
        m_favourites.clear();
    }
    attachAccountSync();
    applySearch();
    refreshChrome();
    loadFavourites();
}

// Filters by name, reference or serial, without regard to case; a text of blanks only counts as
// empty and lists all.
void OfflineHomeScreen::applySearch()
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString query = m_search->text().trimmed().toLower();
    // Serials are matched without blanks, so AB 12 34 is looked up as ab1234; this relies on the
    // index holding lower-case texts without blanks.
    const QString compact = QString(query).remove(blanks);
    m_assets.clear();
    for (const CachedAsset &asset : std::as_const(m_all)) {
        if (query.isEmpty() || asset.name.toLower().contains(query)
            || asset.reference.toLower().contains(query)
            || m_serialIndex.value(asset.id).contains(compact))
            m_assets.append(asset);
    }
    refreshList();
}

// Gives the sync only when it belongs to the account whose data is in the cache; without an
// account or a sync it gives null.
NativePreferencesSync *OfflineHomeScreen::matchingSync() const
{
    NativePreferencesSync *sync
        = m_inputs.accountSync ? m_inputs.accountSync->value().data() : nullptr;
    const QUrl origin(m_inputs.gate.platformOrigin);
    const std::optional<AccountScope> cached
        = m_account ? AccountScope::make(origin, *m_account, origin) : std::nullopt;
    return sync && cached && sync->scope() == *cached ? sync : nullptr;
}

void OfflineHomeScreen::attachAccountSync()
{
    NativePreferencesSync *sync = matchingSync();
    // With no sync on either side, there is work left only if an old connection has to be cut.
    if (sync == m_attachedSync && (sync || !m_syncStatus))
        return;
    disconnect(m_syncStatus);
    m_attachedSync = sync;
    if (sync)
        m_syncStatus = connect(sync, &NativePreferencesSync::statusChanged, this, [this] {
            // Other states are passed over, so favourites are read again once the sync has
            // finished.
            if (m_attachedSync
                && m_attachedSync->status().state == NativePreferencesSyncState::Synced)
                loadFavourites();
        });
}

void OfflineHomeScreen::loadFavourites()
{
    // Raising the generation first discards a load already under way, even when this call loads
    // nothing.
    const int generation = ++m_favouriteGeneration;
    // No sync at all still lets the stored favourites show; another
    // account's sync does not.
    const bool otherAccount
        = m_inputs.accountSync && m_inputs.accountSync->value() && !matchingSync();
    if (!m_account || !m_inputs.loadFavouriteAssetIds || otherAccount) {
        if (!m_favourites.isEmpty()) {
            m_favourites.clear();
            refreshChrome();
        }
        return;
    }
    loadFavouritesWith(this, generation, *m_account);
}

QCoro::Task<> OfflineHomeScreen::loadFavouritesWith(QPointer<OfflineHomeScreen> self,
                                                    int generation, qint64 account)
{
    // Copied so that the callable lives through the wait even if the screen does not.
    const auto loader = self->m_inputs.loadFavouriteAssetIds;
    QSet<qint64> favourites;
    try {
        favourites = co_await loader(account);
    } catch (...) {
        // A failed read leaves the favourites on screen as they are.
        co_return;
    }
    // The screen may be gone, a newer load begun or the account changed during the wait; a late
    // result must not overwrite theirs.
    if (!self || generation != self->m_favouriteGeneration || self->m_account != account)
        co_return;
    self->m_favourites = favourites;
    self->refreshChrome();
}

// Also picks the empty text, which is made from the search, whether the cache was ever synced and
// whether a sync runs, so a change of m_syncing has to come through here.
void OfflineHomeScreen::refreshList()
{
    QList<OfflineHomeRow> rows;
    rows.reserve(m_assets.size());
    for (const CachedAsset &asset : favouritesFirst(m_assets, m_favourites))
        rows.append({asset, m_serials.value(asset.id), m_favourites.contains(asset.id)});
    m_model->reset(std::move(rows));
    const bool empty = m_model->m_rows.isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty) {
        const QStringList lines
            = emptyListTexts(m_search->text(), !m_meta || !m_meta->lastSyncAt, m_syncing);
        m_empty->setText(lines.join(u'\n'));
    }
}

// Has to be called after a change to the message, the summary, m_syncing or m_opening; none of
// them redraws by itself.
void OfflineHomeScreen::refreshChrome()
{
    // Comes first, because the model's rows are read further down.
    refreshList();

    const QString sync = lastSyncText(m_meta, m_syncing, now());
    m_syncButton->setIconName(m_stale ? QStringLiteral("cloud_off") : QStringLiteral("cloud_done"));
    m_syncButton->setLabel(sync);
    m_syncText->setText(sync);
    // In a window under 480 wide the web button needs the room; the sync button's label still
    // carries the text.
    m_syncText->setVisible(width() >= 480 || !m_webButton);
    if (m_webButton)
        m_webButton->setEnabled(!m_opening);

    QLayout *column = m_banners->layout();
    clearHistoryLayout(column);
    const auto banner
        = [&](const QString &text, const QColor &colour, const QString &icon, const QString &name) {
              auto *shown = new CVBanner(text, colour, icon);
              shown->setObjectName(name);
              column->addWidget(shown);
          };
    // Not shown before the first sync, even when the cache counts as stale.
    if (m_stale && m_meta && m_meta->lastSyncAt)
        banner(staleSyncText(m_meta->staleSyncWarningDays), kAmber, QStringLiteral("sync_problem"),
               QStringLiteral("prestart-home-stale"));
    if (m_message)
        banner(*m_message, kAmber, QStringLiteral("info"), QStringLiteral("prestart-home-message"));
    if (const QString text = notAcceptedText(m_summary.notAccepted); !text.isEmpty()) {
        banner(text, QColor(0xFFC0392Bu), QStringLiteral("error"),
               QStringLiteral("prestart-home-not-accepted"));
        auto *review
            = new CVButton(QStringLiteral("Review saved pre-starts"), [this] { openHistory(); });
        review->setObjectName(QStringLiteral("prestart-home-review"));
        review->setQuiet(true);
        review->setIconName(QStringLiteral("history"));
        column->addWidget(review);
        column->setAlignment(review, Qt::AlignRight);
    }
    if (const QString text = awaitingConfirmationText(m_summary.awaitingConfirmation);
        !text.isEmpty())
        banner(text, kAmber, QStringLiteral("pending_actions"),
               QStringLiteral("prestart-home-awaiting"));
    if (const QString text = waitingText(m_summary.waiting); !text.isEmpty())
        banner(text, CV::brand(), QStringLiteral("upload"),
               QStringLiteral("prestart-home-waiting"));
    m_banners->setVisible(column->count() > 0);
    m_progress->setVisible(m_syncing || m_openingOnline);

    const bool empty = m_model->m_rows.isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty) {
        const QStringList lines
            = emptyListTexts(m_search->text(), !m_meta || !m_meta->lastSyncAt, m_syncing);
        m_empty->setText(lines.join(u'\n'));
    }
}

// Drops the call while a sync runs; the load at its end shows that sync's result for both.
void OfflineHomeScreen::refresh()
{
    if (m_syncing)
        return;
    refreshWith(this);
}

QCoro::Task<> OfflineHomeScreen::refreshWith(QPointer<OfflineHomeScreen> self)
{
    // Set before the first wait, since QCoro tasks start running at once and refresh tests it.
    self->m_syncing = true;
    self->m_message.reset();
    self->refreshChrome();
    const auto refreshData = self->m_inputs.refreshOfflineData;
    const QString failed = QStringLiteral("Could not sync pre-starts. Please try again.");
    // Stays the failure sentence if there is no refresh function. A refresh that returns no text
    // leaves the banner away.
    std::optional<QString> message = failed;
    try {
        if (refreshData)
            message = co_await refreshData();
    } catch (const std::exception &error) {
        // The operator reads the one sentence; the log keeps why.
        const auto *appError = dynamic_cast<const AppException *>(&error);
        debugPrint(lcPrestart(),
                   QStringLiteral("[CV-PRESTART] pre-start refresh failed: ")
                       + (appError ? appError->message() : QString::fromUtf8(error.what())));
        message = failed;
    }
    if (!self)
        co_return;
    self->m_syncing = false;
    self->m_message = message;
    // Redraws list and banners too, so the flag and message have to be set before.
    self->load();
}

void OfflineHomeScreen::scan()
{
    if (m_opening)
        return;
    scanWith(this);
}

QCoro::Task<> OfflineHomeScreen::scanWith(QPointer<OfflineHomeScreen> self)
{
    const std::optional<QString> scanned = co_await ScannerScreen::scan(self, QStringLiteral("qr"));
    if (!self || !scanned)
        co_return;
    const QString serial = scannedSerial(*scanned);
    const std::optional<CachedAsset> asset = self->m_inputs.gate.cache->assetBySerial(serial);
    if (!asset) {
        // An unknown serial goes into the search box, whose change signal filters the list, so the
        // user sees what was read.
        self->m_search->setText(serial);
        co_return;
    }
    self->openAsset(*asset);
}

void OfflineHomeScreen::openAsset(const CachedAsset &asset)
{
    if (m_opening)
        return;
    openAssetWith(this, asset);
}

// asset has to be a copy: a tap passes a reference into m_rows, and refreshChrome below replaces
// those rows.
QCoro::Task<> OfflineHomeScreen::openAssetWith(QPointer<OfflineHomeScreen> self, CachedAsset asset)
{
    self->m_opening = true;
    self->m_openingOnline = !asset.offlineEligible;
    self->refreshChrome();
    PrestartGateInputs gate = self->m_inputs.gate;
    gate.context = self.data();
    const auto recorded = gate.onRecorded;
    gate.onRecorded = [self, recorded] {
        if (recorded)
            recorded();
        // load shows the changed queue before refresh starts a sync.
        if (self) {
            self->load();
            self->refresh();
        }
    };
    const auto openWeb = self->m_inputs.openWebPrestart;
    // Holds the callback and the asset but not the screen, so it does not depend on the screen
    // still being there.
    std::function<void()> openOnline = [openWeb, asset] {
        if (openWeb)
            openWeb(asset);
    };
    try {
        co_await openPrestart(gate, asset, gate.onRecorded, self->m_inputs.openWebInductions,
                              std::move(openOnline));
    } catch (const std::exception &error) {
        // Nobody waits on a tap: the home says what went wrong instead.
        if (self)
            self->m_message = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Reached after a caught failure too; left set, m_opening would block every later tap and
    // scan.
    self->m_opening = false;
    self->m_openingOnline = false;
    self->refreshChrome();
}

// Decides between the native form, the web page and an explanation. after and openWebInductions
// may be empty; openOnline is called untested, so it must be set.
QCoro::Task<> openPrestart(PrestartGateInputs gate, CachedAsset asset, std::function<void()> after,
                           std::function<void()> openWebInductions,
                           std::function<void()> openOnline)
{
    // An asset that needs a connection and has no online entry in the gate skips the native check:
    // with signal it opens on the web, without it the user is told why.
    if (!asset.offlineEligible && !gate.openOnlineEntry) {
        bool signal = false;
        // A missing or throwing check counts as no signal, so the user gets the explanation and
        // not a page that cannot load.
        try {
            if (gate.hasSignal)
                signal = co_await gate.hasSignal();
        } catch (...) {
            signal = false;
        }
        if (!gate.context)
            co_return;
        if (signal)
            openOnline();
        else
            explainIneligible(gate.context, asset);
        co_return;
    }
    // Tells the gate whether its inductions outcome would lead anywhere.
    gate.canOpenInductions = bool(openWebInductions);
    PrestartGateRequest request;
    request.asset = asset;
    const PrestartCheck check = co_await runNativePrestart(gate, request);
    switch (check) {
    case PrestartCheck::proceed:
        if (after)
            after();
        break;
    case PrestartCheck::openOnline:
        openOnline();
        break;
    case PrestartCheck::openInductions:
        if (openWebInductions)
            openWebInductions();
        break;
    // These end here: neither after nor a web page runs.
    case PrestartCheck::refused:
    case PrestartCheck::notSignedIn:
    case PrestartCheck::machineMoved:
        break;
    }
}

void OfflineHomeScreen::openHistory()
{
    openHistoryWith(this);
}

QCoro::Task<> OfflineHomeScreen::openHistoryWith(QPointer<OfflineHomeScreen> self)
{
    PrestartHistoryInputs history;
    history.cache = self->m_inputs.gate.cache;
    history.queue = self->m_inputs.gate.queue;
    history.offerNewPrestart = true;
    history.loadHistory = self->m_inputs.loadHistory;
    history.loadDetail = self->m_inputs.loadDetail;
    history.loadMedia = self->m_inputs.loadMedia;
    history.historyAccountId = self->m_inputs.historyAccountId;
    history.historyFilter = self->m_inputs.historyFilter;
    // Completes when the page closes; the value is invalid unless it names an asset for a new
    // pre-start.
    const QVariant chosen = co_await pushHistoryPage(self, PrestartHistoryScreen::kRouteName,
                                                     new PrestartHistoryScreen(std::move(history)));
    if (!self)
        co_return;
    // The visit may have changed the queue, so the counts are read again.
    self->load();
    if (!chosen.isValid())
        co_return;
    // Awaited, so that the lookup below reads the cache after the sync, which may have removed the
    // asset.
    co_await refreshWith(self);
    if (!self)
        co_return;
    const std::optional<CachedAsset> asset
        = self->m_inputs.gate.cache->assetById(chosen.toLongLong());
    if (asset) {
        self->openAsset(*asset);
        co_return;
    }
    self->m_message = QStringLiteral("This asset is no longer available. Refresh the asset list.");
    self->refreshChrome();
}
