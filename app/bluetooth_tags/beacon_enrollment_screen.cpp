/*
 * Runs the page that registers Bluetooth tags: the user picks a site, links each tag to an
 * existing asset or names a new one, and saves all tags in one request. loadSites() fetches the
 * sites and passes any preselection to siteChanged(), which resets the per-tag choices and asks
 * whether the site may create assets. m_assets, m_pairs and m_names are parallel lists indexed by
 * tag, each count() long. State changes are followed by rebuild(), which redraws the page from the
 * members. save() pops the route with the enrolled assets, and open() returns them to its caller.
 */
#include "app/bluetooth_tags/beacon_enrollment_screen.h"

#include "app/bluetooth_tags/beacon_replies.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/bridges/scanner_screen.h"
#include "app/platform_data/map_json.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kGenericFailure = u"Something went wrong. Try again."_s;
constexpr int kColumnWidth = 620;

QString textOf(const QJsonValue &value)
{
    return detail::jsonText(value);
}

QString failureText(const std::exception_ptr &failure)
{
    return beaconFailureText(failure, kGenericFailure);
}

// A missing or null id gives none, so loadSites() then preselects nothing instead of using a text
// made from null.
std::optional<QString> siteIdOf(const QJsonObject &site)
{
    const QJsonValue id = site.value(u"id"_s);
    if (id.isUndefined() || id.isNull())
        return std::nullopt;
    return textOf(id);
}

// A tag without a protocol compares unequal and so counts as not being a MAC tag.
bool isMacTag(const QJsonObject &tag)
{
    return tag.value(u"protocol"_s) == QJsonValue(u"mac"_s);
}

// The picker's list and its one request at a time that counts.
class AssetPicker : public QWidget
{
public:
    AssetPicker(BeaconEnrollmentApi api, QString siteId, QWidget *parent)
        : QWidget(parent)
        , m_api(std::move(api))
        , m_siteId(std::move(siteId))
    {
        setObjectName(u"beacon-choose-asset"_s);
        setMinimumSize(400, 350);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(beaconWidgets::heading(this, u"Choose an asset"_s));
        m_search = new QLineEdit(this);
        m_search->setObjectName(u"beacon-choose-asset-search"_s);
        m_search->setPlaceholderText(u"Search assets"_s);
        m_search->addAction(QIcon(beaconWidgets::iconPixmap(this, u"search"_s, CV::muted(this))),
                            QLineEdit::LeadingPosition);
        column->addWidget(m_search);
        m_status = beaconWidgets::text(this, u"beacon-choose-asset-status"_s, {});
        m_status->setAlignment(Qt::AlignCenter);
        column->addWidget(m_status);
        m_list = new QListWidget(this);
        m_list->setObjectName(u"beacon-choose-asset-list"_s);
        column->addWidget(m_list, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *cancel
            = beaconWidgets::button(this, u"beacon-choose-asset-cancel"_s, u"Cancel"_s);
        buttons->addWidget(cancel);
        column->addLayout(buttons);
        // Popping without a value is how a cancel is told apart: chooseBeaconAsset() turns the
        // null result into none.
        connect(cancel, &QPushButton::clicked, this, [this] { Navigator::of(this)->maybePop(); });
        connect(m_search, &QLineEdit::textChanged, this, [this] { search(); });
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            // The row number is used as an index into m_assets, which works because show() fills
            // the list and m_assets in the same order and search() empties both.
            const qsizetype at = m_list->row(item);
            if (at >= 0 && at < m_assets.size())
                Navigator::of(this)->maybePop(QVariant(m_assets[at]));
        });
        m_search->setFocus();
        // The first search runs with an empty text, so the picker asks for assets before anything
        // is typed.
        search();
    }

private:
    void search()
    {
        // Each search gets a higher number, and only the reply carrying the latest one is shown.
        // The constructor's search is 1; typing "do" starts 2 and 3, so a late reply to 2 is
        // dropped and cannot overwrite the result for "do".
        const quint64 generation = ++m_generation;
        m_status->setText(u"Searching…"_s);
        m_status->show();
        m_list->clear();
        m_assets.clear();
        run(this, m_api, m_siteId, m_search->text().trimmed(), generation);
    }

    // Static, with its own copies of everything it needs, because the picker may be closed while
    // the request runs. The picker is reached only through the QPointer, after the check below.
    static QCoro::Task<> run(QPointer<AssetPicker> picker, BeaconEnrollmentApi api, QString siteId,
                             QString text, quint64 generation)
    {
        // Stays empty when the request fails, which show() tells apart from a list with no rows.
        std::optional<QList<QJsonObject>> assets;
        QString message;
        try {
            const LiveMapQuery query {{u"site_id"_s, siteId}, {u"q"_s, text}};
            const QJsonObject reply = co_await api.options(query);
            QList<QJsonObject> rows;
            for (const QJsonObject &asset : beaconRows(reply.value(u"assets"_s))) {
                // Keeps only assets of the asked site, whatever the reply holds. The id goes
                // through textOf() because it is compared with a string.
                if (textOf(asset.value(u"site_id"_s)) == siteId)
                    rows.append(asset);
            }
            assets = rows;
        } catch (...) {
            message = failureText(std::current_exception());
        }
        // The null test must come first, as the generation is read from the picker itself.
        if (!picker || picker->m_generation != generation)
            co_return;
        picker->show(assets, message);
    }

    void show(const std::optional<QList<QJsonObject>> &assets, const QString &message)
    {
        if (!assets) {
            m_status->setText(message);
            return;
        }
        m_assets = *assets;
        // The label is hidden once there are rows; the next search() shows it again.
        m_status->setVisible(m_assets.isEmpty());
        m_status->setText(u"No matching assets in this site."_s);
        for (const QJsonObject &asset : m_assets)
            m_list->addItem(beaconAssetLabel(asset));
    }

    BeaconEnrollmentApi m_api;
    QString m_siteId;
    QLineEdit *m_search = nullptr;
    QLabel *m_status = nullptr;
    QListWidget *m_list = nullptr;
    QList<QJsonObject> m_assets;
    quint64 m_generation = 0;
};

} // namespace

QCoro::Task<std::optional<QJsonObject>> chooseBeaconAsset(QWidget *context, BeaconEnrollmentApi api,
                                                          QString siteId)
{
    const QVariant chosen = co_await showCVDialog(
        context, [api, siteId](QWidget *parent) { return new AssetPicker(api, siteId, parent); });
    // A dialog closed without a choice carries no object and becomes none.
    if (!chosen.canConvert<QJsonObject>() || chosen.isNull())
        co_return std::nullopt;
    co_return chosen.toJsonObject();
}

// The MAC field and the name fields are created once here and kept for the life of the page,
// because they hold typed text. Most other controls in the column are made anew by each rebuild().
BeaconEnrollmentScreen::BeaconEnrollmentScreen(BeaconEnrollmentInputs inputs)
    : Route(u"beacon-enrollment"_s)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"beacon-enrollment"_s);
    // Both lists must reach their full length before the first rebuild(), which indexes them by
    // tag.
    for (int tag = 0; tag < count(); ++tag) {
        m_assets.append(std::nullopt);
        m_pairs.append(std::nullopt);
    }
    auto *host = new CVThemeHost(nullptr, true, this);
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    host->setChild(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(host);
    auto *pageColumn = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    m_back = beaconWidgets::button(page, u"beacon-enrollment-back"_s, u"Back"_s, u"arrow_back"_s);
    connect(m_back, &QPushButton::clicked, this, [this] {
        // Leaving is refused during a save, since the page is what receives the reply and passes
        // the result on.
        if (!m_saving && navigator())
            navigator()->maybePop();
    });
    bar->addWidget(m_back);
    QWidget *title = beaconWidgets::heading(
        page, manual() ? u"Add Bluetooth tag"_s : u"Register selected tags"_s);
    title->setObjectName(u"beacon-enrollment-title"_s);
    bar->addWidget(title, 1);
    pageColumn->addLayout(bar);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget;
    auto *centreLine = new QHBoxLayout(centre);
    m_content = new QWidget(centre);
    m_content->setMaximumWidth(kColumnWidth);
    centreLine->addStretch(1);
    // The weight of 100 against 1 on each side gives the content nearly all the width until it
    // reaches kColumnWidth. The two stretches then share the rest: about 200 pixels each at a
    // width of 1020.
    centreLine->addWidget(m_content, 100);
    centreLine->addStretch(1);
    scroll->setWidget(centre);
    centre->setAutoFillBackground(false);
    pageColumn->addWidget(scroll, 1);
    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(10);
    if (manual()) {
        m_mac = new QLineEdit(m_content);
        m_mac->setObjectName(u"beacon-enrollment-mac"_s);
        m_mac->setPlaceholderText(u"7CD9F40B4040"_s);
        m_mac->setInputMethodHints(Qt::ImhUppercaseOnly);
        QAction *scan = m_mac->addAction(
            QIcon(beaconWidgets::iconPixmap(m_content, u"qr_code_scanner"_s, CV::accent(this))),
            QLineEdit::TrailingPosition);
        scan->setObjectName(u"beacon-enrollment-scan"_s);
        scan->setToolTip(u"Scan tag QR code"_s);
        connect(scan, &QAction::triggered, this, [this] {
            const QPointer<BeaconEnrollmentScreen> self(this);
            // The page is passed as a parameter, not captured. This lambda is a temporary that is
            // gone once the call returns, so a capture would dangle when the coroutine resumes; a
            // parameter is kept in the coroutine's own frame.
            [](QPointer<BeaconEnrollmentScreen> screen) -> QCoro::Task<> {
                const std::optional<QString> code = co_await ScannerScreen::scan(screen, u"qr"_s);
                // The code is dropped if the page has closed, the scan gave nothing or a save has
                // started in the meantime.
                if (screen && code && !screen->m_saving)
                    screen->m_mac->setText(code->trimmed());
            }(self);
        });
    }
    for (int tag = 0; tag < count(); ++tag) {
        auto *name = new QLineEdit(m_content);
        name->setObjectName(u"beacon-enrollment-name-"_s + QString::number(tag));
        m_names.append(name);
    }
    rebuild();
    // Not awaited: the constructor returns while the request is under way, and the page shows its
    // progress bar until the sites arrive.
    loadSites();
}

BeaconEnrollmentScreen::~BeaconEnrollmentScreen() = default;

// Shows the page on the navigator found from `context` and waits until it is left. The result is
// none when there is no navigator or the page closes without a save, otherwise the array that
// save() popped.
QCoro::Task<std::optional<QJsonArray>>
BeaconEnrollmentScreen::open(QWidget *context, BeaconEnrollmentInputs inputs, QObject *owner)
{
    Navigator *navigator = Navigator::of(context, true);
    if (!navigator)
        co_return std::nullopt;
    auto *screen = new BeaconEnrollmentScreen(std::move(inputs));
    // Ties the page to an object other than its context: when `owner` is destroyed, the page takes
    // itself off the stack.
    if (owner)
        connect(owner, &QObject::destroyed, screen, &BeaconEnrollmentScreen::leave);
    const QVariant result = co_await navigator->push(screen);
    if (result.isNull())
        co_return std::nullopt;
    co_return result.toJsonArray();
}

// Removes this page together with whatever lies above it. With the routes home, enrolment, scanner
// the index is 1, so popping runs until home is on top.
void BeaconEnrollmentScreen::leave()
{
    Navigator *stack = navigator();
    if (!stack)
        return;
    const qsizetype at = stack->routes().indexOf(this);
    // Covers both -1, when the page is not on the stack, and 0, when no route lies below it to
    // return to.
    if (at < 1)
        return;
    const Route *below = stack->routes().at(at - 1);
    stack->popUntil([below](const Route *route) { return route == below; });
}

void BeaconEnrollmentScreen::keyPressEvent(QKeyEvent *event)
{
    // The page stays while a save runs.
    if (m_saving && event->key() == Qt::Key_Escape) {
        // Accepting the event without passing it to Route is what keeps Escape from reaching the
        // base class or a parent widget.
        event->accept();
        return;
    }
    Route::keyPressEvent(event);
}

QCoro::Task<> BeaconEnrollmentScreen::loadSites()
{
    const QPointer<BeaconEnrollmentScreen> self(this);
    m_message.reset();
    rebuild();
    std::optional<QString> preselected;
    try {
        const LiveMapQuery none;
        const QJsonObject reply = co_await m_inputs.api.options(none);
        if (!self)
            co_return;
        QList<QJsonObject> sites;
        for (const QJsonObject &site : beaconRows(reply.value(u"sites"_s))) {
            // Without a client id all sites are kept; with one, only the sites of that client.
            if (!m_inputs.clientId || textOf(site.value(u"client_id"_s)) == *m_inputs.clientId)
                sites.append(site);
        }
        // Points into the local list, so the id is copied into `preselected` before the list goes
        // out of scope.
        const QJsonObject *chosen = nullptr;
        for (const QJsonObject &site : sites) {
            if (m_inputs.siteId && textOf(site.value(u"id"_s)) == *m_inputs.siteId) {
                chosen = &site;
                break;
            }
        }
        // When the requested site is not found, a single available site is taken; with two or more
        // the user has to choose.
        if (!chosen && sites.size() == 1)
            chosen = &sites.first();
        if (chosen)
            preselected = siteIdOf(*chosen);
        // Set only on success. After a failed first load m_sites stays empty, and together with
        // m_message that makes rebuild() offer the retry button.
        m_sites = sites;
    } catch (...) {
        if (!self)
            co_return;
        m_message = failureText(std::current_exception());
        rebuild();
        co_return;
    }
    // Also called without a preselection, because siteChanged() does the redraw that shows the
    // sites.
    co_await siteChanged(preselected);
}

QCoro::Task<> BeaconEnrollmentScreen::siteChanged(std::optional<QString> siteId)
{
    const QPointer<BeaconEnrollmentScreen> self(this);
    // Numbers the site choices. If site A is picked and then site B, the reply for A finds a newer
    // number and is ignored, so it cannot set m_canCreate for B.
    const quint64 generation = ++m_siteGeneration;
    m_siteId = siteId;
    // Creation stays off until the new site's reply allows it, so the previous site's permission
    // is not carried over.
    m_canCreate = false;
    m_message.reset();
    // Linked assets and matches belong to the former site and are dropped. The typed names are
    // left alone.
    for (int tag = 0; tag < count(); ++tag) {
        m_assets[tag].reset();
        m_pairs[tag].reset();
    }
    rebuild();
    if (!siteId)
        co_return;
    try {
        const LiveMapQuery query {{u"site_id"_s, *siteId}};
        const QJsonObject reply = co_await m_inputs.api.options(query);
        if (!self || m_siteGeneration != generation)
            co_return;
        // Only a JSON true grants creation; a missing field or the text "true" does not.
        m_canCreate = reply.value(u"can_create"_s) == QJsonValue(true);
    } catch (...) {
        if (!self || m_siteGeneration != generation)
            co_return;
        // m_canCreate is still false here, so after a failure saving is possible only with an
        // existing asset linked to every tag.
        m_message = failureText(std::current_exception());
    }
    rebuild();
}

void BeaconEnrollmentScreen::chooseSite(const std::optional<QString> &siteId)
{
    siteChanged(siteId);
}

void BeaconEnrollmentScreen::setAsset(int tag, const std::optional<QJsonObject> &asset)
{
    const std::optional<QJsonObject> before = m_assets[tag];
    m_assets[tag] = asset;
    // A match names a tag of the asset linked before, so it cannot be kept for another asset.
    m_pairs[tag].reset();
    // The page draws the asset's tags to match with: an asset whose list
    // does not read is refused here, with the reason, and the page stays.
    try {
        // Called only for the exception it may throw; the result is dropped here and computed
        // again when the block is drawn.
        pairCandidates(tag);
    } catch (...) {
        m_assets[tag] = before;
        m_message = failureText(std::current_exception());
    }
    rebuild();
}

void BeaconEnrollmentScreen::setPair(int tag, const std::optional<QString> &beaconId)
{
    m_pairs[tag] = beaconId;
    rebuild();
}

// The asset's unpaired tags of the other kind: a MAC tag is offered the non-MAC ones, and any
// other tag the MAC ones. A manually added tag counts as MAC. An asset without an unpaired_tags
// array gives an empty list. addTagBlock() calls this without a try, which is why setAsset() tests
// an asset first.
QList<QJsonObject> BeaconEnrollmentScreen::pairCandidates(int tag) const
{
    const std::optional<QJsonObject> &asset = m_assets[tag];
    if (!asset || !asset->value(u"unpaired_tags"_s).isArray())
        return {};
    const bool mac = manual() || isMacTag(m_inputs.tags[tag]);
    QList<QJsonObject> candidates;
    for (const QJsonObject &candidate : beaconRows(asset->value(u"unpaired_tags"_s))) {
        if (isMacTag(candidate) != mac)
            candidates.append(candidate);
    }
    return candidates;
}

QCoro::Task<> BeaconEnrollmentScreen::chooseAsset(int tag)
{
    if (!m_siteId)
        co_return;
    const QPointer<BeaconEnrollmentScreen> self(this);
    const QString site = *m_siteId;
    const std::optional<QJsonObject> asset = co_await chooseBeaconAsset(this, m_inputs.api, site);
    // The site may have changed while the dialog was open; an asset chosen for the former site is
    // then discarded.
    if (!self || !asset || m_siteId != site)
        co_return;
    setAsset(tag, asset);
}

// Builds one entry per tag, in tag order. A linked asset takes precedence over a typed name, and a
// blank name is left out. A linked tag with a match sends asset_id and pair_beacon_id; an unlinked
// tag named "Drill" sends name instead.
QJsonObject BeaconEnrollmentScreen::enrollBody() const
{
    QJsonObject body {{u"site_id"_s, m_siteId.value_or(QString())}};
    if (m_inputs.receiverId)
        body.insert(u"receiver_id"_s, *m_inputs.receiverId);
    QJsonArray tags;
    for (int tag = 0; tag < count(); ++tag) {
        QJsonObject entry;
        if (manual()) {
            // save() refuses a MAC that does not normalise before it gets here, so the empty
            // fallback does not come into play on that path.
            entry.insert(u"mac"_s, normalizedBeaconMac(m_mac->text()).value_or(QString()));
        } else {
            // Both values are copied as JSON, not through textOf(), so they go back with the type
            // they came with.
            entry.insert(u"protocol"_s, m_inputs.tags[tag].value(u"protocol"_s));
            entry.insert(u"identifier"_s, m_inputs.tags[tag].value(u"identifier"_s));
        }
        if (const std::optional<QJsonObject> &asset = m_assets[tag]) {
            entry.insert(u"asset_id"_s, asset->value(u"id"_s));
            if (m_pairs[tag])
                entry.insert(u"pair_beacon_id"_s, *m_pairs[tag]);
        } else if (const QString name = m_names[tag]->text().trimmed(); !name.isEmpty()) {
            entry.insert(u"name"_s, name);
        }
        tags.append(entry);
    }
    body.insert(u"tags"_s, tags);
    return body;
}

QCoro::Task<> BeaconEnrollmentScreen::save()
{
    const QPointer<BeaconEnrollmentScreen> self(this);
    if (manual() && !normalizedBeaconMac(m_mac->text())) {
        m_message = u"Enter the 12 hexadecimal characters printed on the tag."_s;
        rebuild();
        co_return;
    }
    const QJsonObject body = enrollBody();
    // Set before rebuild() so that the fields and buttons are drawn disabled while the request
    // runs.
    m_saving = true;
    m_message.reset();
    rebuild();
    QJsonArray assets;
    try {
        const QJsonObject reply = co_await m_inputs.api.enroll(body);
        if (!self)
            co_return;
        const QList<QJsonObject> rows = beaconRows(reply.value(u"assets"_s));
        // One asset is expected per tag. Three tags answered with two rows count as a failure: the
        // exception goes to the catch below and the page stays open with a message.
        if (rows.size() != count())
            throw AppException(u"Unexpected enrollment response."_s);
        for (const QJsonObject &row : rows)
            assets.append(row);
    } catch (...) {
        if (!self)
            co_return;
        // The tags' assets, matches and names are untouched, so the user can press save again
        // without entering them anew.
        m_saving = false;
        m_message = failureText(std::current_exception());
        rebuild();
        co_return;
    }
    m_saving = false;
    if (navigator())
        navigator()->pop(QVariant(assets));
}

void BeaconEnrollmentScreen::rebuild()
{
    // The MAC field is reused by every rebuild, so it is taken out of the layout before clear()
    // empties the column.
    if (m_mac)
        m_column->removeWidget(m_mac);
    // The typed texts outlive the blocks that show them.
    for (QLineEdit *name : std::as_const(m_names)) {
        name->hide();
        // A name field may still be a child of the previous tag block, and Qt deletes children
        // with their parent. Moving it to m_content first keeps it alive.
        name->setParent(m_content);
    }
    beaconWidgets::clear(m_column);
    m_back->setEnabled(!m_saving);
    // m_sites and m_message together tell the states apart: neither set means loading, a message
    // without sites means the load failed, and an empty list means there is nothing to choose.
    if (!m_sites && !m_message)
        m_column->addWidget(beaconWidgets::progress(m_content));
    if (m_sites && m_sites->isEmpty())
        m_column->addWidget(beaconWidgets::text(m_content, u"beacon-enrollment-no-sites"_s,
                                                u"No sites are available for tag registration."_s));
    if (m_sites && !m_sites->isEmpty()) {
        if (m_mac) {
            m_column->addWidget(beaconWidgets::text(m_content, u"beacon-enrollment-mac-label"_s,
                                                    u"Tag MAC address"_s, true));
            m_mac->setEnabled(!m_saving);
            m_mac->show();
            m_column->addWidget(m_mac);
        }
        m_column->addWidget(beaconWidgets::text(m_content, u"beacon-enrollment-site-label"_s,
                                                u"Asset site"_s, true));
        auto *sites = new QComboBox(m_content);
        sites->setObjectName(u"beacon-enrollment-site"_s);
        sites->setEnabled(!m_saving);
        for (const QJsonObject &site : std::as_const(*m_sites))
            sites->addItem(
                sites->fontMetrics().elidedText(textOf(site.value(u"name"_s)), Qt::ElideRight, 560),
                textOf(site.value(u"id"_s)));
        // An index of -1 leaves the box without a choice.
        sites->setCurrentIndex(m_siteId ? sites->findData(*m_siteId) : -1);
        // activated() is sent for a user's choice only, so setting the index above does not start
        // siteChanged().
        connect(sites, &QComboBox::activated, this,
                [this, sites](int index) { chooseSite(sites->itemData(index).toString()); });
        m_column->addWidget(sites);
        // The tag blocks wait for a site because assets are searched and created within one.
        if (m_siteId) {
            for (int tag = 0; tag < count(); ++tag)
                addTagBlock(tag);
        }
    }
    if (m_message) {
        QLabel *message
            = beaconWidgets::text(m_content, u"beacon-enrollment-message"_s, *m_message);
        message->setStyleSheet(u"color: #D64545;"_s);
        m_column->addWidget(message);
    }
    if (!m_sites && m_message) {
        QPushButton *retry = beaconWidgets::button(m_content, u"beacon-enrollment-retry"_s,
                                                   u"Retry"_s, u"refresh"_s);
        connect(retry, &QPushButton::clicked, this, [this] { loadSites(); });
        m_column->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (m_sites && !m_sites->isEmpty()) {
        QString label = u"Saving…"_s;
        if (!m_saving)
            label = manual()   ? u"Save tag"_s
                : count() == 1 ? u"Save 1 tag"_s
                               : u"Save "_s + QString::number(count()) + u" tags"_s;
        QPushButton *save
            = beaconWidgets::button(m_content, u"beacon-enrollment-save"_s, label, u"bluetooth"_s);
        bool everyAsset = true;
        for (const std::optional<QJsonObject> &asset : std::as_const(m_assets))
            everyAsset = everyAsset && asset.has_value();
        // Each tag needs an asset from somewhere: either the site may create new ones, or all tags
        // are linked. With three tags of which two are linked, saving is off unless m_canCreate is
        // true.
        save->setEnabled(!m_saving && m_siteId && (m_canCreate || everyAsset));
        connect(save, &QPushButton::clicked, this, [this] { this->save(); });
        m_column->addWidget(save);
    }
    // Takes up the spare height so that the controls stay together at the top.
    m_column->addStretch(1);
}

// Draws one tag's block. A linked tag shows its asset and a clear button; an unlinked one shows
// the name field if the site may create assets, and otherwise only the link button.
void BeaconEnrollmentScreen::addTagBlock(int tag)
{
    auto *block = new QWidget(m_content);
    block->setObjectName(u"beacon-enrollment-tag-"_s + QString::number(tag));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 6, 0, 6);
    if (!manual())
        column->addWidget(
            beaconWidgets::heading(block, textOf(m_inputs.tags[tag].value(u"identifier"_s))));
    const std::optional<QJsonObject> &asset = m_assets[tag];
    if (asset) {
        auto *line = new QHBoxLayout;
        line->addWidget(beaconWidgets::icon(block, u"link"_s, CV::accent(this)));
        line->addWidget(
            beaconWidgets::text(block, u"beacon-enrollment-asset"_s, beaconAssetLabel(*asset)), 1);
        auto *clear = new QToolButton(block);
        clear->setObjectName(u"beacon-enrollment-clear-asset"_s);
        clear->setText(u"✕"_s);
        clear->setToolTip(u"Clear asset"_s);
        clear->setEnabled(!m_saving);
        connect(clear, &QToolButton::clicked, this, [this, tag] { setAsset(tag, std::nullopt); });
        line->addWidget(clear);
        column->addLayout(line);
    } else if (m_canCreate) {
        column->addWidget(beaconWidgets::text(block, u"beacon-enrollment-name-label"_s,
                                              u"New asset name (optional)"_s, true));
        QLineEdit *name = m_names[tag];
        name->setParent(block);
        name->setEnabled(!m_saving);
        // Needed because setParent() hides a widget, and rebuild() has hidden the field as well.
        name->show();
        column->addWidget(name);
    }
    const QList<QJsonObject> candidates = pairCandidates(tag);
    if (!candidates.isEmpty()) {
        column->addWidget(beaconWidgets::text(block, u"beacon-enrollment-pair-label"_s,
                                              u"Match an existing tag on this asset"_s, true));
        auto *pairs = new QComboBox(block);
        pairs->setObjectName(u"beacon-enrollment-pair"_s);
        pairs->setEnabled(!m_saving);
        // Index 0 stands for no match, so the candidates start at index 1.
        pairs->addItem(u"Add a separate tag"_s, QString());
        for (const QJsonObject &candidate : candidates)
            pairs->addItem(textOf(candidate.value(u"protocol"_s)) + u" · "_s
                               + textOf(candidate.value(u"identifier"_s)),
                           textOf(candidate.value(u"beacon_id"_s)));
        // findData() gives -1 for an id that is no longer among the candidates; the maximum turns
        // that into 0, the separate tag.
        pairs->setCurrentIndex(m_pairs[tag] ? std::max(0, pairs->findData(*m_pairs[tag])) : 0);
        connect(pairs, &QComboBox::activated, this, [this, tag, pairs](int index) {
            const QString value = pairs->itemData(index).toString();
            // Index 0 is stored as none, not as an empty text, so that enrollBody() leaves
            // pair_beacon_id out.
            setPair(tag, index == 0 ? std::nullopt : std::optional<QString>(value));
        });
        column->addWidget(pairs);
    }
    QPushButton *link = beaconWidgets::button(
        block, u"beacon-enrollment-link-"_s + QString::number(tag),
        asset ? u"Choose another asset"_s : u"Link to an existing asset"_s, u"link"_s);
    link->setFlat(true);
    link->setEnabled(!m_saving);
    connect(link, &QPushButton::clicked, this, [this, tag] { chooseAsset(tag); });
    column->addWidget(link, 0, Qt::AlignLeft);
    m_column->addWidget(block);
}
