/*
 * Reads an immobilisation page's HTML into a value object and holds the checks and names that its
 * requests use. The parser insists on two status values and treats links, notice and log table as
 * optional. An action counts as available only when a link on the page leads back to the same
 * page, origin and asset, so the flags follow what the platform offers at that moment.
 */
#include "app/platform_data/live_map_immobilisation.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QString kPagePath = QStringLiteral("/asset_immobilisation/");
const QString kUnexpectedPage
    = QStringLiteral("The platform returned unexpected immobilisation data.");
const QString kImmobiliseNotice = QStringLiteral("Immobilisation request received.");
const QString kMobiliseNotice = QStringLiteral("Mobilisation request received.");
const QString kFailureNotice = QStringLiteral("Command failure.");

int httpDefaultPort(const QString &scheme)
{
    return scheme == u"https" ? 443 : 80;
}

// A link back to this asset's page that sends `action`, or nullopt.
std::optional<QString> linkAction(const QString &href, const QString &assetId, const QUrl &origin)
{
    const QUrl parsed(href, QUrl::StrictMode);
    // An empty QUrl is not valid, yet an empty href is a legal relative reference, so it is left
    // to the checks below.
    if (!parsed.isValid() && !href.isEmpty())
        return std::nullopt;
    // Relative links are resolved first, so that they and absolute ones pass the same comparison
    // with the origin.
    const QUrl url = origin.resolved(parsed);
    if (url.scheme() != origin.scheme() || url.host() != origin.host()
        || url.port(httpDefaultPort(url.scheme())) != origin.port(httpDefaultPort(origin.scheme()))
        || !url.userInfo().isEmpty() || url.path(QUrl::FullyEncoded) != kPagePath)
        return std::nullopt;
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.size() != 2)
        return std::nullopt;
    std::optional<QString> id;
    std::optional<QString> action;
    // Either order is accepted: "?action=mobilise&asset_id=12" gives "mobilise" for asset 12. A
    // repeated or unknown name ends the search, so with two items both values are set once the
    // loop finishes.
    for (const auto &[name, value] : items) {
        if (name == u"asset_id" && !id)
            id = value;
        else if (name == u"action" && !action)
            action = value;
        else
            return std::nullopt;
    }
    if (id != assetId)
        return std::nullopt;
    return action;
}

} // namespace

// Stores what it is given without checks; it is parseImmobilisation() that keeps the failure flag
// in step with the notice.
LiveMapImmobilisation::LiveMapImmobilisation(QString assetId, bool canImmobilise, bool canMobilise,
                                             QString lastCommand, QStringList logHeaders,
                                             QList<QStringList> logRows, QString assetStatus,
                                             std::optional<QString> notice, bool commandFailed)
    : m_assetId(std::move(assetId))
    , m_assetStatus(std::move(assetStatus))
    , m_lastCommand(std::move(lastCommand))
    , m_canImmobilise(canImmobilise)
    , m_canMobilise(canMobilise)
    , m_notice(std::move(notice))
    , m_commandFailed(commandFailed)
    , m_logHeaders(std::move(logHeaders))
    , m_logRows(std::move(logRows))
{ }

QString immobilisationActionName(LiveMapImmobilisationAction action)
{
    // Anything but immobilise is named "mobilise", so a new enumerator would need its own case
    // here.
    return action == LiveMapImmobilisationAction::immobilise ? QStringLiteral("immobilise")
                                                             : QStringLiteral("mobilise");
}

QString toString(LiveMapImmobilisationAction action)
{
    return QStringLiteral("LiveMapImmobilisationAction.") + immobilisationActionName(action);
}

namespace detail {

// The id stays text and is not converted, so its length has no upper bound here. "12" passes; "0",
// "012" and an empty id throw.
void validateImmobilisationAssetId(const QString &assetId)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]*$"));
    if (!pattern.match(assetId).hasMatch())
        throw LiveMapArgumentException(QStringLiteral("assetId"),
                                       QStringLiteral("Invalid asset id"));
}

LiveMapImmobilisation parseImmobilisation(const QString &html, const QString &assetId,
                                          const QUrl &origin)
{
    const std::optional<HtmlDocument> parsed = HtmlDocument::parseWithin(html);
    if (!parsed)
        throw LiveMapException(kUnexpectedPage);
    const HtmlDocument &document = *parsed;
    const QList<HtmlElement> values = document.querySelectorAll(u".status-value");
    // The two values are told apart only by their order on the page, status first and last command
    // second, so another count cannot be interpreted.
    if (values.size() != 2)
        throw LiveMapException(kUnexpectedPage);

    bool canImmobilise = false;
    bool canMobilise = false;
    // The selector guarantees the href that is dereferenced below. The flags only ever turn on, so
    // links may come in any order or repeat.
    for (const HtmlElement &link : document.querySelectorAll(u"a[href]")) {
        const auto action = linkAction(*link.attribute(u"href"), assetId, origin);
        canImmobilise = canImmobilise || action == u"immobilise";
        canMobilise = canMobilise || action == u"mobilise";
    }

    std::optional<QString> notice;
    // Takes the first alert that opens with a known notice and skips unrelated ones. The whole
    // text is kept, including any detail after the opening words.
    for (const HtmlElement &alert : document.querySelectorAll(u".alert")) {
        const QString text = LiveMapApi::htmlText(alert.text());
        if (text.startsWith(kImmobiliseNotice) || text.startsWith(kMobiliseNotice)
            || text.startsWith(kFailureNotice)) {
            notice = text;
            break;
        }
    }
    const bool failed = notice && notice->startsWith(kFailureNotice);

    QStringList headers;
    QList<QStringList> rows;
    // A page without the table is still valid and leaves both lists empty.
    if (const HtmlElement table = document.querySelector(u"table.log-table")) {
        for (const HtmlElement &cell : table.querySelectorAll(u"thead th"))
            headers.append(LiveMapApi::htmlText(cell.text()));
        for (const HtmlElement &row : table.querySelectorAll(u"tbody tr")) {
            QStringList cells;
            for (const HtmlElement &cell : row.querySelectorAll(u"td"))
                cells.append(LiveMapApi::htmlText(cell.text()));
            // A row without data cells is kept as an empty list, so a row may be shorter than the
            // headers.
            rows.append(cells);
        }
    }
    // The last command goes in before the asset status, the reverse of their order on the page.
    // Both are strings, so a swap would still compile.
    return LiveMapImmobilisation(assetId, canImmobilise, canMobilise,
                                 LiveMapApi::htmlText(values.at(1).text()), headers, rows,
                                 LiveMapApi::htmlText(values.at(0).text()), notice, failed);
}

} // namespace detail
