/*
 * Reads the permissions, qualifications, driver ID and history pages, and the results of a scope
 * search, into plain records. parseNativeAccountSection sends history to historySection and the
 * other three to editableSection; those three share one row layout and differ in the selectors and
 * argument names that shapeOf and argumentsOf supply. An editable page must carry the user's id
 * before its rows are read, and each record keeps the arguments of its row's edit call. History
 * tables become records whose details pair a header with a cell.
 */
#include "app/native_account/native_account_section_data.h"

#include "app/native_account/native_account_action_arguments.h"
#include "app/native_account/native_account_exception.h"
#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_document.h"

#include <QHash>

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QString simplifiedText(const HtmlElement &element)
{
    return element ? element.text().simplified() : QString();
}

QString attributeText(const HtmlElement &element, QStringView name)
{
    return element ? element.attribute(name).value_or(QString()) : QString();
}

// Links resolve against the platform origin, not the page: a section page
// is a fragment fetched from anywhere under it. Which host may be fetched
// is decided when the document is opened.
std::optional<QUrl> documentLink(const std::optional<QString> &link, const QUrl &origin)
{
    if (!link || link->isEmpty())
        return std::nullopt;
    const QUrl reference(*link);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl url = origin.resolved(reference);
    // Checked after resolving, because a relative link takes the origin's scheme and host while an
    // absolute one keeps its own. This drops mailto: and javascript: links and web addresses that
    // carry a user name or password.
    if ((url.scheme() != u"http" && url.scheme() != u"https") || !url.userInfo().isEmpty()
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// An option without a value attribute is left out, while one with an empty value is kept, so a
// blank entry remains a choice. A null control gives an empty list.
QList<NativeAccountChoice> options(const HtmlElement &control)
{
    QList<NativeAccountChoice> choices;
    if (!control)
        return choices;
    for (const HtmlElement &option : control.querySelectorAll(u"option")) {
        if (const std::optional<QString> value = option.attribute(u"value"))
            choices.append({*value, simplifiedText(option)});
    }
    return choices;
}

// Starts at the parent, so a form element is not counted as being inside itself; the climb ends at
// the null parent.
bool inForm(const HtmlElement &element)
{
    for (HtmlElement ancestor = element.parent(); ancestor; ancestor = ancestor.parent()) {
        if (ancestor.tagName() == u"form")
            return true;
    }
    return false;
}

// What tells the editable sections apart. The first three texts are the root selector, the form
// selector inside it and the name of the edit call in a row's button; choiceFields names the form
// controls whose options are collected.
struct SectionShape
{
    QString root;
    QString form;
    QString action;
    qsizetype minimumArguments;
    QStringList choiceFields;
};

SectionShape shapeOf(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::permissions:
        return {QStringLiteral(".u2-ge"),
                QStringLiteral("#u2-grant-form"),
                QStringLiteral("u2EditGrant"),
                8,
                {QStringLiteral("role"), QStringLiteral("lasts")}};
    case NativeAccountSection::qualifications:
        return {QStringLiteral(".u2-qe"),
                QStringLiteral("#u2-qual-form"),
                QStringLiteral("u2QualEdit"),
                4,
                {QStringLiteral("qualification_id")}};
    // Stands for driver IDs. History would land here too, but parseNativeAccountSection sends it
    // to historySection first.
    default:
        return {QStringLiteral(".u2-did"),
                QStringLiteral("#u2-did-form"),
                QStringLiteral("u2DidEdit"),
                5,
                {QStringLiteral("data_type")}};
    }
}

// Row arguments by position (from 1); an empty key skips the position.
QMap<QString, QString> argumentsOf(NativeAccountSection section, const QStringList &values,
                                   qsizetype minimum)
{
    // Too few arguments give an empty map, not a partial one. The check also keeps the at() calls
    // below in range: the minimums of 8, 4 and 5 cover the 7, 4 and 5 keys. Raise the minimum when
    // adding a key.
    if (values.size() < minimum)
        return {};
    static const QStringList grant = {QStringLiteral("grant_id"),
                                      QStringLiteral("level"),
                                      QStringLiteral("object_id"),
                                      QStringLiteral("scope_label"),
                                      QString(),
                                      QStringLiteral("role"),
                                      QStringLiteral("until")};
    static const QStringList qualification
        = {QStringLiteral("qual_id"), QStringLiteral("qualification_id"),
           QStringLiteral("expiry_date"), QStringLiteral("notes")};
    static const QStringList driverId
        = {QStringLiteral("driverid_id"), QStringLiteral("data_type"),
           QStringLiteral("stored_code"), QStringLiteral("data"), QStringLiteral("data_2")};
    const QStringList &keys = section == NativeAccountSection::permissions ? grant
        : section == NativeAccountSection::qualifications                  ? qualification
                                                                           : driverId;
    QMap<QString, QString> arguments;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!keys.at(i).isEmpty())
            arguments.insert(keys.at(i), values.at(i));
    }
    // A grant's lasts value is derived from the seventh argument: when that is filled, lasts
    // becomes "until"; when it is empty, lasts is empty as well, but the key is still there.
    if (section == NativeAccountSection::permissions)
        arguments.insert(QStringLiteral("lasts"),
                         values.at(6).isEmpty() ? QString() : QStringLiteral("until"));
    return arguments;
}

// Gives none for a row without a title, and the caller then leaves the row out. A row whose edit
// call has too few arguments still becomes a record, with its arguments empty.
std::optional<NativeAccountSectionRecord> editableRow(const HtmlElement &row,
                                                      NativeAccountSection section,
                                                      const SectionShape &shape, const QUrl &origin)
{
    NativeAccountSectionRecord record;
    const bool grant = section == NativeAccountSection::permissions;
    record.title = simplifiedText(row.querySelector(grant ? u".u2-chip__obj" : u".u2-qual__name"));
    if (record.title.isEmpty())
        return std::nullopt;
    if (grant) {
        record.subtitle = simplifiedText(row.querySelector(u".u2-chip__role"));
        for (const QString &detail : {simplifiedText(row.querySelector(u".u2-chip__lvl")),
                                      simplifiedText(row.querySelector(u".u2-when"))}) {
            if (!detail.isEmpty())
                record.details.append(detail);
        }
        // A grant carries the class on the row itself; in the other sections it is looked for on
        // an element inside the row.
        record.expired = row.classes().contains(u"is-expired");
    } else {
        record.subtitle = simplifiedText(row.querySelector(u".u2-qual__meta"));
        if (const QString notes = simplifiedText(row.querySelector(u".u2-qual__notes"));
            !notes.isEmpty())
            record.details.append(notes);
        record.expired = !row.querySelector(u".is-expired").isNull();
        if (const HtmlElement link = row.querySelector(u"a[href]"))
            record.document = documentLink(link.attribute(u"href"), origin);
    }
    const HtmlElement button = row.querySelector(u"button[onclick]");
    const std::optional<QString> action
        = button ? button.attribute(u"onclick") : std::optional<QString>();
    record.arguments = argumentsOf(section, nativeAccountActionArguments(action, shape.action),
                                   shape.minimumArguments);
    return record;
}

NativeAccountSectionData editableSection(const HtmlDocument &page, NativeAccountSection section,
                                         const QUrl &origin, qint64 websiteUserId)
{
    const SectionShape shape = shapeOf(section);
    const HtmlElement root = page.querySelector(shape.root);
    if (!root)
        throw NativeAccountException(
            QStringLiteral("This account section could not be loaded. Please try again."));
    // A missing data-user-id also counts as different, because an empty optional is unequal to any
    // text. The exception sets sessionExpired, unlike the one for a missing root.
    if (root.attribute(u"data-user-id") != QString::number(websiteUserId))
        throw NativeAccountException(QStringLiteral("Your account changed. Reopen My account."),
                                     std::nullopt, true);
    NativeAccountSectionData data;
    const HtmlElement form = root.querySelector(shape.form);
    data.canEdit = !form.isNull();
    for (const HtmlElement &row : root.querySelectorAll(u".u2-ge__list > .u2-ge__grant")) {
        if (std::optional<NativeAccountSectionRecord> record
            = editableRow(row, section, shape, origin))
            data.records.append(std::move(*record));
    }
    // Each field gets an entry even when the form or the control is missing; its list is then
    // empty, so a reader finds the key either way.
    for (const QString &field : shape.choiceFields) {
        const HtmlElement control
            = form ? form.querySelector(QStringLiteral("[name=\"%1\"]").arg(field)) : HtmlElement();
        data.choices.insert(field, options(control));
    }
    data.timeZone = attributeText(root.querySelector(u"[data-tz]"), u"data-tz");
    // Keeps the notes shown around the rows. Muted text inside a form and hints are left out.
    for (const HtmlElement &message : root.querySelectorAll(u".u2-ge__other, .u2-muted")) {
        if (!inForm(message) && !message.classes().contains(u"u2-hint"))
            data.messages.append(simplifiedText(message));
    }
    return data;
}

// Accepts the exact path with an id that is a whole number from 1 up, without leading zeros: 12
// passes, while 0, 012 and a missing id do not. The host is not looked at here.
bool isPrestartRecord(const QUrl &url)
{
    if (url.path() != u"/asset-usage-history-answers/")
        return false;
    static const QRegularExpression id(QStringLiteral("^[1-9][0-9]*$"));
    const QUrlQuery query(url);
    return query.hasQueryItem(QStringLiteral("pre_start_history_id"))
        && id.match(
                 query.queryItemValue(QStringLiteral("pre_start_history_id"), QUrl::FullyDecoded))
               .hasMatch();
}

// History pages run to megabytes: the selectors are read once, and the
// page is walked once for its tables and alerts.
const CssSelector &selector(const char16_t *text)
{
    // The key is the address of the text, not its characters, so callers pass string literals,
    // whose address stays valid. Each thread has its own table, so no lock is needed.
    thread_local QHash<const char16_t *, CssSelector> selectors;
    auto found = selectors.find(text);
    if (found == selectors.end())
        found = selectors.insert(text, CssSelector(QStringView(text)));
    return *found;
}

void readHistoryTable(const HtmlElement &table, bool prestart, const QUrl &origin,
                      QList<NativeAccountSectionRecord> &records)
{
    if (!table)
        return;
    // Headers and rows in one walk of the table.
    QStringList headers;
    QList<HtmlElement> rows;
    const CssSelector &headerCell = selector(u"th");
    // Matches come in document order. A th can be matched here just as a header cell, since the
    // other half of the selector takes rows, so one test sorts them.
    for (const HtmlElement &element : table.querySelectorAll(selector(u"thead th, tbody tr"))) {
        if (headerCell.matches(element))
            headers.append(simplifiedText(element));
        else
            rows.append(element);
    }
    const QString kind = prestart ? QStringLiteral("Pre-start") : QStringLiteral("Driver ID");
    const CssSelector &anchor = selector(u"a");
    const CssSelector &cell = selector(u"td, th");
    QList<HtmlElement> cells;
    QStringList texts;
    for (const HtmlElement &row : std::as_const(rows)) {
        cells.clear();
        // Direct children keep the cells in column order; cells of a table nested in the row would
        // shift them against the headers.
        for (const HtmlElement &child : row.children()) {
            if (cell.matches(child))
                cells.append(child);
        }
        // Past this point there is at least one cell, which the at(0) calls below rely on.
        if (cells.isEmpty())
            continue;
        texts.clear();
        for (const HtmlElement &rowCell : std::as_const(cells))
            texts.append(simplifiedText(rowCell));
        NativeAccountSectionRecord record;
        record.kind = kind;
        qsizetype start = 0;
        if (prestart) {
            // The third column is the title, or the first when there are fewer than three. The
            // first is also the subtitle, so the details start at the second column.
            record.title = texts.size() > 2 ? texts.at(2) : texts.at(0);
            record.subtitle = texts.at(0);
            start = 1;
            if (const HtmlElement link = cells.at(0).querySelector(anchor)) {
                const std::optional<QUrl> url = documentLink(link.attribute(u"href"), origin);
                if (url && isPrestartRecord(*url))
                    record.document = url;
            }
        } else {
            record.title = texts.at(0);
        }
        // Pairs cells with headers by position, up to the shorter list. With headers A, B, C and
        // cells 1, empty, 3, a driver ID row gives "A: 1" and "C: 3"; a pre-start row skips A and
        // gives "C: 3".
        for (qsizetype i = start; i < texts.size() && i < headers.size(); ++i) {
            if (headers.at(i) != u"Actions" && !texts.at(i).isEmpty())
                record.details.append(headers.at(i) + QStringLiteral(": ") + texts.at(i));
        }
        records.append(std::move(record));
    }
}

NativeAccountSectionData historySection(const HtmlDocument &page, const QUrl &origin)
{
    NativeAccountSectionData data;
    HtmlElement prestarts;
    HtmlElement driverIds;
    for (const HtmlElement &element : page.documentElement().querySelectorAll(
             selector(u"#nav-pre-start, #nav-driver-id, .alert"))) {
        const QString id = element.id();
        if (id == u"nav-pre-start") {
            if (!prestarts)
                prestarts = element;
            // Rows come from the first pane with this id, but a table in any pane that shares the
            // id is enough to set the flag.
            data.canDownloadPrestarts
                = data.canDownloadPrestarts || !element.querySelector(selector(u"table")).isNull();
        } else if (id == u"nav-driver-id" && !driverIds) {
            driverIds = element;
        }
        // A separate test, not part of the chain above, so a pane that is itself an alert is
        // handled as both.
        if (element.classes().contains(u"alert"))
            data.messages.append(simplifiedText(element));
    }
    // Pre-start records come first whatever the order in the page. A missing pane is still null
    // here and adds no records.
    readHistoryTable(prestarts, true, origin, data.records);
    readHistoryTable(driverIds, false, origin, data.records);
    return data;
}

} // namespace

NativeAccountSectionData parseNativeAccountSection(const HtmlDocument &page,
                                                   NativeAccountSection section, const QUrl &origin,
                                                   qint64 websiteUserId)
{
    if (!isNativeAccountHtmlSection(section))
        throw NativeAccountException(QStringLiteral("This account section is unavailable."));
    if (section == NativeAccountSection::history)
        return historySection(page, origin);
    return editableSection(page, section, origin, websiteUserId);
}

NativeAccountSectionData parseNativeAccountSection(const QString &body,
                                                   NativeAccountSection section, const QUrl &origin,
                                                   qint64 websiteUserId)
{
    // Repeats the other overload's test so that an unsupported section fails before the cost of
    // parsing, and with its own message instead of the loading one.
    if (!isNativeAccountHtmlSection(section))
        throw NativeAccountException(QStringLiteral("This account section is unavailable."));
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(body);
    if (!page)
        throw NativeAccountException(
            QStringLiteral("This account section could not be loaded. Please try again."));
    return parseNativeAccountSection(*page, section, origin, websiteUserId);
}

// A body that cannot be parsed gives an empty list, not an exception, so to the caller it looks
// like a search without matches.
QList<NativeAccountScopeChoice> parseNativeAccountScopeChoices(const QString &body)
{
    QList<NativeAccountScopeChoice> choices;
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(body);
    if (!page)
        return choices;
    for (const HtmlElement &option : page->querySelectorAll(u".u2-scope-opt")) {
        const QStringList values
            = nativeAccountActionArguments(option.attribute(u"onclick"), u"u2PickScope");
        // An option whose call does not have exactly four arguments is skipped, which also keeps
        // the at() calls in range.
        if (values.size() == 4)
            choices.append({values.at(0), values.at(1), values.at(2), values.at(3)});
    }
    return choices;
}
