/*
 * Turns the HTML of the account page into one NativeAccountData value and refuses a page that
 * names another user. parseNativeAccountDocument checks identity first, then the form anchors and
 * the security token, and after that runs a separate reader for the profile, sections, providers,
 * devices and deletion. The readers depend on the page and not on each other's results. A missing
 * optional element becomes an empty text, a false flag or a shorter list; a missing required one
 * throws, so a caller gets a whole value or none.
 */
#include "app/native_account/native_account_data.h"

#include "app/native_account/native_account_exception.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kIdentityMismatch
    = QStringLiteral("The account response does not match your sign-in.");
const QString kDevicePrefix = QStringLiteral("native-device-");
const QString kUnreadable
    = QStringLiteral("The account page could not be read. Reopen My account.");

// Trims the ends and collapses inner white space, so later prefix and pattern tests do not depend
// on the page's indentation. A null element gives an empty string, so query results can be passed
// unchecked.
QString text(const HtmlElement &element)
{
    return element ? element.text().simplified() : QString();
}

// A missing element, a missing attribute and an empty attribute all give an empty string. Code
// that must tell them apart, such as optionValue, asks the element itself.
QString attribute(const HtmlElement &element, QStringView name)
{
    return element ? element.attribute(name).value_or(QString()) : QString();
}

// The third argument sets sessionExpired, which unreadable() leaves false: there the page lacks
// something the readers need, here it is tied to the wrong user.
[[noreturn]] void identityMismatch()
{
    throw NativeAccountException(kIdentityMismatch, std::nullopt, true);
}

[[noreturn]] void unreadable()
{
    throw NativeAccountException(kUnreadable);
}

// The page embeds the user's history and fetches its tab fragments by user
// id: a page that names anyone else is not this account's page, whatever
// else it says.
void checkIdentity(const HtmlDocument &page, const QString &ownId)
{
    // Exactly one history frame is required. Without one, nothing ties the page to the user, so
    // zero frames is a mismatch too, and so are two frames that both carry the right id.
    int frames = 0;
    for (const HtmlElement &frame : page.querySelectorAll(u"iframe[src]")) {
        const QUrl url(frame.attribute(u"src").value_or(QString()));
        if (!url.isValid() || url.path() != u"/website-user-history/")
            continue;
        ++frames;
        // Decoding first lets an id written with percent escapes equal the plain digits of ownId.
        // A missing parameter reads as empty and so counts as a mismatch.
        if (QUrlQuery(url).queryItemValue(QStringLiteral("website_user_id"), QUrl::FullyDecoded)
            != ownId)
            identityMismatch();
    }
    if (frames != 1)
        identityMismatch();
    // Unlike the frame, these elements may be absent altogether; but one that fetches from this
    // path without a user_id is refused.
    for (const HtmlElement &element : page.querySelectorAll(u"[hx-get]")) {
        const QUrl url(element.attribute(u"hx-get").value_or(QString()));
        if (!url.isValid() || !url.path().startsWith(u"/users-2/"))
            continue;
        const QUrlQuery query(url);
        if (!query.hasQueryItem(QStringLiteral("user_id"))
            || query.queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded) != ownId)
            identityMismatch();
    }
}

// A value attribute counts even when it is empty; the visible text stands in when there is no
// attribute, so an option that just shows UTC yields "UTC".
QString optionValue(const HtmlElement &option)
{
    const std::optional<QString> value = option.attribute(u"value");
    return value ? *value : text(option);
}

// A page that leaves the selector unselected sets it from a script once
// loaded; the zone is taken only when the scripts agree on one offered zone.
QString scriptedTimezone(const HtmlDocument &page, const QStringList &timezones)
{
    // Matches a jQuery call such as $('#timezone').val('Australia/Perth').trigger('change'), with
    // either quote style. The back references 1, 2 and 4 make each closing quote match its opening
    // one. Capture 3 is the zone; a new group before it would shift the index used below.
    static const QRegularExpression setter(QStringLiteral(
        R"re(\$\(\s*(['"])#timezone\1\s*\)\s*\.val\(\s*(['"])([A-Za-z0-9_+/-]{1,100})\2\s*\)\s*\.trigger\(\s*(['"])change\4\s*\))re"));
    QSet<QString> found;
    for (const HtmlElement &script : page.querySelectorAll(u"script")) {
        const QString source = script.text();
        if (!source.contains(u"#timezone"))
            continue;
        for (QRegularExpressionMatchIterator it = setter.globalMatch(source); it.hasNext();) {
            const QString zone = it.next().captured(3);
            // A zone the selector does not offer is ignored and does not break the agreement. The
            // set counts a repeated zone once, while two different offered zones leave the result
            // empty.
            if (timezones.contains(zone))
                found.insert(zone);
        }
    }
    return found.size() == 1 ? *found.cbegin() : QString();
}

// Fills timezones while it looks for the selected option. A missing input throws, so a renamed
// field stops the read instead of passing as an empty value.
NativeAccountProfile readProfile(const HtmlDocument &page, const HtmlElement &timezoneSelector,
                                 QStringList &timezones)
{
    QString selected;
    bool anySelected = false;
    for (const HtmlElement &option : timezoneSelector.querySelectorAll(u"option")) {
        const QString value = optionValue(option);
        timezones.append(value);
        // The first selected option wins. The flag is separate from the text because that option's
        // value may be empty, and a later one must not replace it.
        if (!anySelected && option.hasAttribute(u"selected")) {
            anySelected = true;
            selected = value;
        }
    }
    // Also runs when the selected option has an empty value. It has to follow the loop, because
    // the scripts' zone is checked against the complete list.
    if (selected.isEmpty())
        selected = scriptedTimezone(page, timezones);

    NativeAccountProfile profile;
    const HtmlElement firstName = page.getElementById(u"first_name");
    const HtmlElement lastName = page.getElementById(u"last_name");
    const HtmlElement email = page.getElementById(u"email");
    const HtmlElement phone = page.getElementById(u"phone_number");
    const HtmlElement username = page.getElementById(u"username");
    if (!firstName || !lastName || !email || !phone || !username)
        throw NativeAccountException(
            QStringLiteral("My account needs an app update to read this page."));
    profile.firstName = attribute(firstName, u"value");
    profile.lastName = attribute(lastName, u"value");
    profile.email = attribute(email, u"value");
    profile.phoneNumber = attribute(phone, u"value");
    profile.username = attribute(username, u"value");
    profile.timezone = selected;
    profile.editable = !firstName.hasAttribute(u"readonly") && !firstName.hasAttribute(u"disabled");
    return profile;
}

std::optional<NativeAccountSection> sectionOfTab(QStringView target)
{
    static const QList<QPair<QString, NativeAccountSection>> tabs = {
        {QStringLiteral("profile"), NativeAccountSection::profile},
        {QStringLiteral("permissions"), NativeAccountSection::permissions},
        {QStringLiteral("qualifications"), NativeAccountSection::qualifications},
        {QStringLiteral("security"), NativeAccountSection::security},
        {QStringLiteral("driver-ids"), NativeAccountSection::driverIds},
        {QStringLiteral("devices"), NativeAccountSection::devices},
        {QStringLiteral("history"), NativeAccountSection::history},
        {QStringLiteral("delete-account"), NativeAccountSection::deleteAccount},
    };
    for (const auto &[name, section] : tabs) {
        if (target == name)
            return section;
    }
    return std::nullopt;
}

// Keeps tab order, drops repeats and skips tabs that sectionOfTab does not know. Throwing when the
// profile tab is absent is what guarantees that profile is in the list.
QList<NativeAccountSection> readSections(const HtmlDocument &page)
{
    QList<NativeAccountSection> sections;
    for (const HtmlElement &tab : page.querySelectorAll(u"#profileTabs [data-bs-target]")) {
        QString target = tab.attribute(u"data-bs-target").value_or(QString());
        // Turns a selector such as "#driver-ids" into the plain name "driver-ids" that the table
        // holds.
        if (const qsizetype hash = target.indexOf(u'#'); hash >= 0)
            target.remove(hash, 1);
        const std::optional<NativeAccountSection> section = sectionOfTab(target);
        if (section && !sections.contains(*section))
            sections.append(*section);
    }
    if (!sections.contains(NativeAccountSection::profile))
        unreadable();
    return sections;
}

QList<NativeAccountProvider> readProviders(const HtmlDocument &page)
{
    static const QList<QPair<QString, QString>> known = {
        {QStringLiteral("google"), QStringLiteral("Google")},
        {QStringLiteral("microsoft"), QStringLiteral("Microsoft")},
        {QStringLiteral("apple"), QStringLiteral("Apple")},
    };
    // The word must follow the colon directly, apart from spaces: "Google: Connected" matches,
    // "Google: Not connected" does not.
    static const QRegularExpression connectedStatus(QStringLiteral(":\\s*Connected"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const HtmlElement security = page.getElementById(u"security");
    const QList<HtmlElement> paragraphs
        = security ? security.querySelectorAll(u"p") : QList<HtmlElement>();
    QList<NativeAccountProvider> providers;
    for (const auto &[key, label] : known) {
        const HtmlElement connect = page.getElementById(QStringLiteral("connect_%1_btn").arg(key));
        const HtmlElement disconnect
            = page.getElementById(QStringLiteral("disconnect_%1_btn").arg(key));
        QString status;
        bool hasStatus = false;
        for (const HtmlElement &paragraph : paragraphs) {
            const QString line = text(paragraph);
            if (line.startsWith(label + u':')) {
                status = line;
                hasStatus = true;
                break;
            }
        }
        // Apple is left out when the page shows neither a button nor a status line for it. Google
        // and Microsoft are added regardless, with all flags false if nothing is found.
        if (key == u"apple" && !connect && !disconnect && !hasStatus)
            continue;
        NativeAccountProvider provider;
        provider.key = key;
        provider.label = label;
        // A disconnect button proves the link even when it is disabled or there is no status line;
        // canDisconnect also needs the button to be enabled.
        provider.connected = disconnect || connectedStatus.match(status).hasMatch();
        provider.canConnect = connect && !connect.hasAttribute(u"disabled");
        provider.canDisconnect = disconnect && !disconnect.hasAttribute(u"disabled");
        providers.append(provider);
    }
    return providers;
}

// Pairs terms and values by position, so it relies on one dd for each dt. Surplus entries are
// dropped: three terms and two values give two pairs.
QList<NativeAccountDetail> detailPairs(const HtmlElement &element)
{
    QList<NativeAccountDetail> pairs;
    if (!element)
        return pairs;
    const QList<HtmlElement> terms = element.querySelectorAll(u"dt");
    const QList<HtmlElement> values = element.querySelectorAll(u"dd");
    for (qsizetype i = 0; i < terms.size() && i < values.size(); ++i)
        pairs.append({text(terms.at(i)), text(values.at(i))});
    return pairs;
}

QList<NativeAccountDevice> readDevices(const HtmlDocument &page)
{
    QList<NativeAccountDevice> devices;
    for (const HtmlElement &card : page.querySelectorAll(u".native-device-card")) {
        const HtmlElement heading = card.querySelector(u".native-device-heading h6");
        if (!heading)
            continue;
        NativeAccountDevice device;
        const HtmlElement idInput = card.querySelector(u"input[name=\"device_id\"]");
        const std::optional<QString> inputId
            = idInput ? idInput.attribute(u"value") : std::optional<QString>();
        // The input's value takes precedence. Failing that, a heading id of "native-device-42"
        // gives "42"; if neither applies, the id stays empty.
        if (inputId) {
            device.id = *inputId;
        } else if (const QString headingId = heading.id(); headingId.startsWith(kDevicePrefix)) {
            device.id = headingId.mid(kDevicePrefix.size());
        }
        device.name = text(heading);
        device.status = text(card.querySelector(u".native-device-status"));
        QStringList paragraphs;
        // Direct children are walked because a selector would also pick up paragraphs nested
        // deeper in the card. Paragraphs A, B and C give the subtitle A and the details B and C,
        // split by a blank line.
        for (const HtmlElement &child : card.children()) {
            if (child.tagName() == u"p")
                paragraphs.append(text(child));
        }
        if (!paragraphs.isEmpty())
            device.subtitle = paragraphs.first();
        if (paragraphs.size() >= 2)
            device.details = paragraphs.mid(1).join(QStringLiteral("\n\n"));
        device.facts = detailPairs(card.querySelector(u".native-device-facts"));
        device.readOnly = card.querySelector(u"form.native-device-actions").isNull();
        // The remove button shares this name, so the two accepted values are spelled out;
        // otherwise "remove" could be read as the alert action.
        const HtmlElement alertButton
            = card.querySelector(u"button[name=\"device_alert_action\"][value=\"enable\"], "
                                 u"button[name=\"device_alert_action\"][value=\"disable\"]");
        if (alertButton)
            device.alertAction = alertButton.attribute(u"value");
        device.canRemove
            = !card.querySelector(u"button[name=\"device_alert_action\"][value=\"remove\"]")
                   .isNull();
        devices.append(device);
    }
    return devices;
}

QList<NativeAccountDisclosure> readDisclosures(const HtmlElement &step)
{
    QList<NativeAccountDisclosure> disclosures;
    if (!step)
        return disclosures;
    if (const HtmlElement strong = step.querySelector(u"p.acct-del-strong"))
        disclosures.append({QStringLiteral("Permanent deletion"), text(strong)});
    for (const HtmlElement &heading : step.querySelectorAll(u"h6.acct-del-subhead")) {
        QStringList parts;
        const QList<HtmlElement> siblings = heading.parent().children();
        // Collects the paragraphs and lists after the heading and stops at any other tag, such as
        // the next subheading. A paragraph A followed by a list of b and c gives A, • b and • c,
        // with blank lines between them.
        for (qsizetype i = siblings.indexOf(heading) + 1; i < siblings.size(); ++i) {
            const HtmlElement &sibling = siblings.at(i);
            const QString tag = sibling.tagName();
            if (tag == u"p") {
                parts.append(text(sibling));
            } else if (tag == u"ul") {
                for (const HtmlElement &item : sibling.querySelectorAll(u"li"))
                    parts.append(QStringLiteral("• ") + text(item));
            } else {
                break;
            }
        }
        disclosures.append({text(heading), parts.join(QStringLiteral("\n\n"))});
    }
    return disclosures;
}

NativeAccountDeletion readDeletion(const HtmlDocument &page)
{
    NativeAccountDeletion deletion;
    const HtmlElement step = page.getElementById(u"acct_del_step_confirm");
    deletion.disclosures = readDisclosures(step);
    // The selectors cover both the tab and the confirmation step, where the same warning may
    // appear twice, so a text already listed is skipped.
    for (const HtmlElement &warning : page.querySelectorAll(
             u"#delete-account .acct-del-warning, #acct_del_step_confirm .acct-del-warning, "
             u"#acct_del_step_confirm .alert-danger")) {
        const QString line = text(warning);
        if (!line.isEmpty() && !deletion.warnings.contains(line))
            deletion.warnings.append(line);
    }
    if (const HtmlElement label = page.querySelector(u"label[for=\"acct_del_ack_pending\"]"))
        deletion.pendingLabel = text(label);
    deletion.available = !page.getElementById(u"acct_delete_form").isNull();
    deletion.identity = detailPairs(page.querySelector(u".acct-del-identity"));
    return deletion;
}

QStringList nonEmptyTexts(const QList<HtmlElement> &elements)
{
    QStringList texts;
    for (const HtmlElement &element : elements) {
        if (QString line = text(element); !line.isEmpty())
            texts.append(std::move(line));
    }
    return texts;
}

} // namespace

// Starts from a full copy, so fields that Change does not list carry over. Just an unset field
// falls back to the old value; a present but empty string clears it.
NativeAccountProfile NativeAccountProfile::copyWith(const Change &change) const
{
    NativeAccountProfile next = *this;
    next.email = change.email.value_or(email);
    next.firstName = change.firstName.value_or(firstName);
    next.lastName = change.lastName.value_or(lastName);
    next.phoneNumber = change.phoneNumber.value_or(phoneNumber);
    next.timezone = change.timezone.value_or(timezone);
    return next;
}

NativeAccountData parseNativeAccountDocument(const HtmlDocument &page, qint64 websiteUserId)
{
    // Has to come first, so that another user's page fails as a mismatch with sessionExpired set
    // even if it also lacks the form or the token.
    checkIdentity(page, QString::number(websiteUserId));
    const HtmlElement timezoneSelector = page.getElementById(u"timezone");
    // Accepts 32 or 64 letters and digits, the two lengths of a Django token. 40 characters fail,
    // and so does the empty text of a missing input.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9]{32}(?:[A-Za-z0-9]{32})?$"));
    const QString csrfToken
        = attribute(page.querySelector(u"input[name=\"csrfmiddlewaretoken\"]"), u"value");
    if (!page.getElementById(u"first_name") || !timezoneSelector
        || !token.match(csrfToken).hasMatch())
        unreadable();

    NativeAccountData data;
    data.profile = readProfile(page, timezoneSelector, data.timezones);
    data.sections = readSections(page);
    data.providers = readProviders(page);
    data.devices = readDevices(page);
    data.deletion = readDeletion(page);
    data.csrfToken = csrfToken;
    data.messages = nonEmptyTexts(page.querySelectorAll(u".alert-dismissible"));
    return data;
}

NativeAccountData parseNativeAccountDocument(const QString &html, qint64 websiteUserId)
{
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(html);
    if (!page)
        unreadable();
    return parseNativeAccountDocument(*page, websiteUserId);
}

// An alert must be both dismissible and of an error kind. parseNativeAccountDocument lists these
// texts in messages too, mixed with the other dismissible alerts.
QStringList nativeAccountErrorAlerts(const HtmlDocument &page)
{
    return nonEmptyTexts(
        page.querySelectorAll(u".alert-dismissible.alert-error, .alert-dismissible.alert-danger"));
}
