/*
 * Lists the tags a receiver has detected but nobody has registered, and hands the ticked ones to
 * the enrolment page. load() and setSelected() change the members and then call rebuild(), which
 * redraws the whole widget from them. m_nextOffset is both the paging cursor and the end marker:
 * it starts at 0, takes the value each page returns, and load() does nothing once it is empty.
 * After a successful enrolment registerSelected() empties the list and loads again from offset 0.
 */
#include "app/bluetooth_tags/beacon_discoveries.h"

#include "app/bluetooth_tags/beacon_enrollment_screen.h"
#include "app/bluetooth_tags/beacon_replies.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_json.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kDiscoveries = u"/map-view/beacon-discoveries/"_s;

// Joins up to three parts. A row with an unreadable last_seen and a null rssi_dbm shows its
// protocol alone.
QString subtitle(const QJsonObject &tag)
{
    QStringList parts {detail::jsonText(tag.value(u"protocol"_s))};
    const QJsonValue seen = tag.value(u"last_seen"_s);
    if (seen.isString()) {
        // A time that does not read is left out; the row still lists.
        if (const std::optional<QDateTime> time
            = detail::parseIsoDateTime(seen.toString(), false)) {
            // The fixed Australian English locale keeps the date order the same on every machine,
            // while toLocalTime() still uses the machine's own time zone.
            const QLocale locale(QLocale::English, QLocale::Australia);
            const QDateTime local = time->toLocalTime();
            parts.append(locale.toString(local.date(), QLocale::ShortFormat) + u' '
                         + locale.toString(local.time(), QLocale::ShortFormat));
        }
    }
    const QJsonValue rssi = tag.value(u"rssi_dbm"_s);
    // Only a missing or null reading is dropped, so a reading of 0 still counts as present.
    if (!rssi.isUndefined() && !rssi.isNull())
        parts.append(detail::jsonText(rssi) + u" dBm"_s);
    return parts.join(u" · "_s);
}

} // namespace

BeaconDiscoveries::BeaconDiscoveries(BeaconDiscoveriesInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"beacon-discoveries"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    rebuild();
    load();
}

QCoro::Task<> BeaconDiscoveries::load()
{
    if (!m_nextOffset || m_loading)
        co_return;
    // The widget can be destroyed while the reply is awaited, so after each co_await this pointer
    // is tested before a member is touched.
    const QPointer<BeaconDiscoveries> self(this);
    // Copied so that the request and the reading of its reply use the same number, even if
    // m_nextOffset changes in between.
    const qint64 offset = *m_nextOffset;
    // Set before the first co_await, which is what keeps a second call from asking for the same
    // page.
    m_loading = true;
    m_message.reset();
    rebuild();
    try {
        // Thrown inside the try so that a closed API ends up in m_message with a retry button,
        // like a failed request.
        if (!m_inputs.api)
            throw LiveMapStateException(u"Live map API is closed."_s);
        const LiveMapContext context = m_inputs.api->mapClientContext(m_inputs.clientId);
        const LiveMapQuery query {{u"receiver_id"_s, m_inputs.receiverId},
                                  {u"offset"_s, QString::number(offset)},
                                  {u"limit"_s, u"50"_s}};
        const QJsonObject reply = co_await m_inputs.api->getJson(kDiscoveries, query, context);
        if (!self)
            co_return;
        const BeaconDiscoveryPage page
            = readBeaconDiscoveryPage(reply, m_inputs.receiverId, offset);
        for (const QJsonObject &row : page.rows) {
            // A tag may appear on two pages. It keeps its first place in m_order while m_tags
            // takes the newer row: a list of a, b followed by a page of b, c gives a, b, c.
            const QString key = beaconDiscoveryKey(row);
            if (!m_tags.contains(key))
                m_order.append(key);
            m_tags.insert(key, row);
        }
        // Reached only when the page was read. After a failure the offset is unchanged, so a retry
        // asks for the same page and the rows already listed stay.
        m_nextOffset = page.nextOffset;
        m_canManage = page.canManage;
        m_siteId = page.siteId;
        m_clientId = page.clientId;
    } catch (...) {
        if (!self)
            co_return;
        m_message = beaconFailureText(std::current_exception(), u"Something went wrong."_s);
    }
    m_loading = false;
    rebuild();
}

void BeaconDiscoveries::setSelected(const QString &key, bool selected)
{
    // At 100 selected keys a further one is not added. The rebuild below still runs, so a box
    // ticked beyond the limit is drawn unticked again.
    if (selected && !m_selected.contains(key) && m_selected.size() < kMostSelected)
        m_selected.append(key);
    else if (!selected)
        m_selected.removeAll(key);
    rebuild();
}

QCoro::Task<> BeaconDiscoveries::registerSelected()
{
    if (m_selected.isEmpty())
        co_return;
    const QPointer<BeaconDiscoveries> self(this);
    // The enrolment uses m_clientId and m_siteId as the last page read reported them, not the
    // client id in m_inputs, which only scopes the discovery request.
    BeaconEnrollmentInputs inputs {
        .api = m_inputs.enrollment ? *m_inputs.enrollment
                                   : BeaconEnrollmentApi::forMap(m_inputs.api, m_clientId),
        .siteId = m_siteId,
        .clientId = m_clientId,
        .receiverId = m_inputs.receiverId,
        .tags = {},
    };
    // The tags are passed in the order they were ticked, which can differ from the order in the
    // list.
    for (const QString &key : std::as_const(m_selected))
        inputs.tags.append(m_tags.value(key));
    const std::optional<QJsonArray> enrolled
        = co_await BeaconEnrollmentScreen::open(this, std::move(inputs));
    // No result means the enrolment page was left without saving; the list and the ticks then stay
    // as they were.
    if (!self || !enrolled)
        co_return;
    // load() only adds or replaces rows, so registered tags would stay listed without this reset.
    // Setting the offset to 0 also lets load() run again after the last page was reached.
    m_selected.clear();
    m_tags.clear();
    m_order.clear();
    m_nextOffset = 0;
    if (m_inputs.onRegistered)
        m_inputs.onRegistered();
    co_await load();
}

void BeaconDiscoveries::rebuild()
{
    beaconWidgets::clear(m_column);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    m_column->addWidget(divider);
    m_column->addWidget(beaconWidgets::heading(this, u"Unregistered tags"_s));
    if (m_loading)
        m_column->addWidget(beaconWidgets::progress(this));
    if (m_message) {
        QPushButton *retry
            = beaconWidgets::button(this, u"beacon-discoveries-retry"_s,
                                    u"Retry loading tags · "_s + *m_message, u"refresh"_s);
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        m_column->addWidget(retry, 0, Qt::AlignLeft);
    }
    // Shown only after a load that succeeded, since an empty list during a load or after a failure
    // does not mean there are no tags.
    if (m_order.isEmpty() && !m_loading && !m_message)
        m_column->addWidget(beaconWidgets::text(this, u"beacon-discoveries-none"_s,
                                                u"No unregistered tags detected"_s, true));
    for (const QString &key : std::as_const(m_order)) {
        const QJsonObject tag = m_tags.value(key);
        const QJsonValue mac = tag.value(u"mac_address"_s);
        const QString title = mac.isUndefined() || mac.isNull()
            ? detail::jsonText(tag.value(u"identifier"_s))
            : detail::jsonText(mac);
        auto *box = new QCheckBox(title + u'\n' + subtitle(tag), this);
        box->setObjectName(u"beacon-discovery-"_s + key);
        const bool ticked = m_selected.contains(key);
        // The tick is restored before the signal is connected; otherwise setChecked() would call
        // setSelected() and start another rebuild from inside this one.
        box->setChecked(ticked);
        // A ticked box stays enabled at the limit so that a place can be freed, while the unticked
        // ones are disabled until then.
        box->setEnabled(m_canManage && (ticked || m_selected.size() < kMostSelected));
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setSelected(key, on); });
        m_column->addWidget(box);
    }
    // After a failure the retry button above does this job, so the two are not shown together.
    if (m_nextOffset && !m_loading && !m_message) {
        QPushButton *more
            = beaconWidgets::button(this, u"beacon-discoveries-more"_s, u"Load more tags"_s);
        connect(more, &QPushButton::clicked, this, [this] { load(); });
        m_column->addWidget(more, 0, Qt::AlignLeft);
    }
    if (m_canManage && !m_order.isEmpty()) {
        QPushButton *registerButton = beaconWidgets::button(
            this, u"beacon-discoveries-register"_s,
            u"Register selected ("_s + QString::number(m_selected.size()) + u')', u"bluetooth"_s);
        registerButton->setDefault(true);
        registerButton->setEnabled(!m_selected.isEmpty());
        connect(registerButton, &QPushButton::clicked, this, [this] { registerSelected(); });
        m_column->addWidget(registerButton, 0, Qt::AlignLeft);
    }
}
