// The sections behind the profile's tabs: permissions, qualifications and
// driver IDs with their change paths and the scope search.
#include "tools/demo_platform/routes/account_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_support.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <variant>

namespace {

// One option of a drop-down: the value a form posts and the text a person reads. The same tables
// build the form through select and check the posted value through offers, so a row added here is
// both shown and accepted. Both texts are read as Latin-1, so they must stay within that set.
struct Choice
{
    const char *value;
    const char *label;
};

constexpr std::array<Choice, 4> kRoles {{
    {"viewer", "Viewer"},
    {"operator", "Operator"},
    {"manager", "Fleet manager"},
    {"admin", "Administrator"},
}};

// The empty first value is a real answer, not a gap: offers accepts it, and a form that lacks the
// field altogether reads as empty too, so both mean a grant without an end. The select helper
// leaves this row out and its own empty placeholder posts the same value.
constexpr std::array<Choice, 4> kLasts {{
    {"", "Until removed"},
    {"until", "Until a date and time"},
    {"24h", "For 24 hours"},
    {"7d", "For 7 days"},
}};

constexpr std::array<Choice, 5> kQualifications {{
    {"1", "First aid certificate"},
    {"2", "Forklift licence"},
    {"3", "Working at heights"},
    {"4", "Site induction"},
    {"5", "Heavy rigid licence"},
}};

// The value decides what driverIdData derives: 2 gives one raw value, 7 gives two, and 5 gives a
// pair of empty texts. A new type passes through as the card does until it gets its own branch
// there.
constexpr std::array<Choice, 3> kDriverIdTypes {{
    {"2", "iButton"},
    {"7", "Keypad code"},
    {"5", "RFID card"},
}};

// A thing a grant can apply to, identified by level and objectId together. The label and detail
// hold characters outside ASCII, such as the middle dot, so they must be read with fromUtf8, while
// level and objectId are plain enough for QLatin1String.
struct Scope
{
    const char *level;
    const char *objectId;
    const char *label;
    const char *detail;
};

// The scopes a user may be granted, as the scope search finds them.
constexpr std::array<Scope, 9> kScopes {{
    {"client", "1", "Brisbane Logistics", "Client"},
    {"client", "2", "Sydney Civil", "Client"},
    {"customer", "11", "Brisbane Projects", "Customer · Brisbane Logistics"},
    {"customer", "21", "O'Connor Earthworks", "Customer · Sydney Civil"},
    {"site", "111", "North depot", "Site · Brisbane Projects"},
    {"site", "112", "South depot", "Site · Brisbane Projects"},
    {"site", "211", "Parramatta yard", "Site · O'Connor Earthworks"},
    {"asset", "1001", "Hino 500 · BNE-101", "Asset · North depot"},
    {"asset", "1002", "Isuzu NPR · BNE-102", "Asset · South depot"},
}};

// A driver-ID tag that belongs to someone outside the fixture accounts.
const QString kTakenTag = QStringLiteral("0A1B2C3D4E5F");

const QString kGrants = QStringLiteral("/users-2/grants/");
const QString kQualificationsPath = QStringLiteral("/users-2/qualifications/");
const QString kDriverIds = QStringLiteral("/users-2/driver-ids/");

// Gives the readable text for a stored value, or an empty string when the table does not hold it,
// so a row with an unknown value still renders, only without that text.
template<std::size_t N> QString labelOf(const std::array<Choice, N> &choices, const QString &value)
{
    for (const Choice &choice : choices) {
        if (value == QLatin1String(choice.value))
            return QLatin1String(choice.label);
    }
    return {};
}

// Tells whether a posted value is one of the table's. The match is exact and case-sensitive, and a
// missing field arrives as an empty string, which passes only where the table has an empty value,
// as kLasts does.
template<std::size_t N> bool offers(const std::array<Choice, N> &choices, const QString &value)
{
    for (const Choice &choice : choices) {
        if (value == QLatin1String(choice.value))
            return true;
    }
    return false;
}

// Builds a labelled drop-down from a table. The name, label and options go into the markup as they
// are, so they must come from constants in this code and not from input.
template<std::size_t N>
QString select(const QString &name, const QString &label, const std::array<Choice, N> &choices)
{
    QString options = QStringLiteral("<option value=\"\">Choose…</option>");
    for (const Choice &choice : choices) {
        // The placeholder above already stands for the empty value, so a row with an empty value
        // is skipped; otherwise the list would hold two options that post the same thing.
        if (*choice.value)
            options += QStringLiteral("<option value=\"%1\">%2</option>")
                           .arg(QLatin1String(choice.value), QLatin1String(choice.label));
    }
    return QStringLiteral("<label>%1 <select name=\"%2\">%3</select></label>")
        .arg(label, name, options);
}

// Finds a scope by its level and id, both of which must match: client 1 exists, but site 1 does
// not. The result points into the constant table, so it stays valid for the whole run, and it is
// null for an unknown pair. saveGrant relies on that null to refuse a scope, while grantRow falls
// back to the raw id.
const Scope *scopeOf(const QString &level, const QString &objectId)
{
    for (const Scope &scope : kScopes) {
        if (level == QLatin1String(scope.level) && objectId == QLatin1String(scope.objectId))
            return &scope;
    }
    return nullptr;
}

// One argument of a row's script call, as the platform writes it.
QString scriptText(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        // A backslash goes before each quote or backslash so that the text cannot end its literal
        // early: O'Connor becomes 'O\'Connor'. A line break is written as a backslash and an n,
        // because a quoted script string may not span lines, and notes from a text area can hold
        // several.
        if (c == u'\\' || c == u'\'')
            escaped += u'\\';
        if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return u'\'' + escaped + u'\'';
}

// Writes a script call for use inside an onclick attribute. Two layers of escaping are needed:
// text arguments come already quoted by scriptText, and the whole call is then escaped for HTML.
// The browser undoes the HTML layer first, so the script sees the literals intact. Numbers and
// booleans are passed without quotes.
QString call(const QString &function, const QStringList &arguments)
{
    return escapeHtml(function + u'(' + arguments.join(QStringLiteral(", "))
                      + QStringLiteral(");"));
}

// Writes a hidden field, with only the value escaped, so the name must be a constant. An empty
// value on a row id field means a new row to changeRow, and the page's script has to fill it in to
// edit an existing one.
QString hidden(const QString &name, const QString &value = {})
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(name, escapeHtml(value));
}

// The user's time zone, or UTC when the stored name is not one Qt knows. Grant end times are kept
// as wall-clock text without an offset, so reading, writing and showing them must all use this
// same zone.
QTimeZone zoneOf(const DemoAccountUser &user)
{
    const QTimeZone zone(user.timezone.toLatin1());
    return zone.isValid() ? zone : QTimeZone::utc();
}

// Reads a wall-clock time in the given zone, trying minutes, then seconds, then a date alone,
// which means midnight at the start of that day. Text that fits none of the three, including empty
// text, gives no value.
std::optional<QDateTime> readDateTime(const QString &text, const QTimeZone &zone)
{
    for (const char *format : {"yyyy-MM-ddTHH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime time = QDateTime::fromString(text.trimmed(), QLatin1String(format));
        if (time.isValid()) {
            // The parsed value first carries the machine's local zone. setTimeZone keeps the clock
            // reading and changes only the zone it belongs to, so 17:00 stays 17:00 for the user;
            // toTimeZone would shift the hour instead.
            time.setTimeZone(zone);
            return time;
        }
    }
    return std::nullopt;
}

// A grant without an end, or with an end that cannot be read, gives no value here and so does not
// count as expired. The comparison is between moments, so the user's zone and UTC can be mixed.
bool grantExpired(const DemoAccountGrant &grant, const QTimeZone &zone)
{
    const std::optional<QDateTime> until = readDateTime(grant.until, zone);
    return until && *until < QDateTime::currentDateTimeUtc();
}

// The expiry date itself still counts as valid: with an expiry of 2025-06-30 the row turns expired
// on 1 July, by the machine's own calendar. An empty or unreadable date does not expire.
bool qualificationExpired(const DemoAccountQualification &qualification)
{
    const QDate expiry = QDate::fromString(qualification.expiryDate, Qt::ISODate);
    return expiry.isValid() && expiry < QDate::currentDate();
}

// Takes the first ten characters, so it serves plain dates and date-times alike: 2025-11-30T17:00
// becomes 30 Nov 2025. Text that is not a date comes back unchanged.
QString readableDate(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("d MMM yyyy")) : isoDate;
}

// --- Who may read or change a section ---

struct Subject
{
    const DemoAccount *viewer = nullptr;
    const DemoAccount *account = nullptr;
};

// The shape of the refusals in this code that carry a code: an object with a single error key. The
// codes are part of the contract with the client, so changing one changes behaviour and not just
// wording.
DemoResponse jsonError(int status, const QString &code)
{
    return DemoResponse::json(QJsonObject {{QStringLiteral("error"), code}}, status);
}

// The signed-in user and the account `userId` names: the own one, or any
// for a superuser.
std::variant<Subject, DemoResponse> subjectOf(DemoState &state, const DemoRequest &request,
                                              const std::optional<QString> &userId)
{
    const DemoAccount *viewer = state.sessionAccount(request);
    if (!viewer)
        return loginRedirect(request);
    if (!userId)
        return jsonError(400, QStringLiteral("missing_user"));
    // An id that is not a number is answered just like one that names no account, with 404. A
    // missing id is a different case and has already been answered with 400.
    bool ok = false;
    const qint64 id = userId->toLongLong(&ok);
    const DemoAccount *account = ok ? state.account(id) : nullptr;
    if (!account)
        return jsonError(404, QStringLiteral("not_found"));
    // Comparing pointers is enough to recognise the own account, because sessionAccount and
    // account both hand out pointers to the accounts the state holds.
    if (account != viewer && !viewer->isSuperuser)
        return jsonError(403, QStringLiteral("denied"));
    return Subject {viewer, account};
}

// --- Section fragments ---

QString sectionRoot(const QString &className, const DemoAccountPages &pages,
                    const DemoAccount &account, const QString &content)
{
    return QStringLiteral("<div class=\"%1\" data-user-id=\"%2\">%3</div>")
        .arg(className, QString::number(pages.sectionUserId.value_or(account.websiteUserId)),
             content);
}

// Draws one grant. A scope missing from kScopes still gets a row, with its raw id as the label and
// no detail. The button hands the row's stored values to u2EditGrant, so the page can fill the
// form without another request.
QString grantRow(const DemoAccountGrant &grant, const QTimeZone &zone)
{
    const Scope *scope = scopeOf(grant.level, grant.objectId);
    const QString label = scope ? QString::fromUtf8(scope->label) : grant.objectId;
    const QString detail = scope ? QString::fromUtf8(scope->detail) : QString();
    const bool expired = grantExpired(grant, zone);
    // The end is stored as yyyy-MM-ddTHH:mm, so the clock time is the five characters from
    // position 11. The seeded 2025-11-30T17:00 reads as Ended or Until, followed by 30 Nov 2025
    // 17:00. A grant without an end shows nothing here.
    const QString when = grant.until.isEmpty()
        ? QString()
        : (expired ? QStringLiteral("Ended ") : QStringLiteral("Until "))
            + readableDate(grant.until) + u' ' + grant.until.mid(11, 5);
    // The script receives these by position, so their order is a contract with u2EditGrant. The id
    // and the expired flag are bare script values; the rest are quoted text.
    const QStringList arguments {QString::number(grant.id),  scriptText(grant.level),
                                 scriptText(grant.objectId), scriptText(label),
                                 scriptText(detail),         scriptText(grant.role),
                                 scriptText(grant.until),    expired ? u"true"_qs : u"false"_qs};
    return QStringLiteral("<div class=\"u2-ge__grant%1\"><span class=\"u2-chip__obj\">%2</span> "
                          "<span class=\"u2-chip__role\">%3</span> <span class=\"u2-chip__lvl\">%4"
                          "</span> <span class=\"u2-when\">%5</span> <button type=\"button\" "
                          "onclick=\"%6\">%7</button></div>")
        .arg(expired ? QStringLiteral(" is-expired") : QString(), escapeHtml(label),
             escapeHtml(labelOf(kRoles, grant.role)), escapeHtml(detail), escapeHtml(when),
             call(QStringLiteral("u2EditGrant"), arguments),
             expired ? QStringLiteral("Extend") : QStringLiteral("Edit"));
}

// The page's own choice of scope, which fills the form's level and object.
QString scopePicker()
{
    QString options = QStringLiteral("<option value=\"\">Choose…</option>");
    for (const Scope &scope : kScopes)
        options += QStringLiteral("<option value=\"%1|%2\">%3 (%4)</option>")
                       .arg(QLatin1String(scope.level), QLatin1String(scope.objectId),
                            escapeHtml(QString::fromUtf8(scope.label)),
                            escapeHtml(QString::fromUtf8(scope.detail)));
    // The list has no name of its own, so it is not posted. Its change handler splits a value such
    // as site|111 into the hidden level and object_id fields, which saveGrant reads. Choosing the
    // placeholder splits into one empty part, hence the fallback that clears object_id as well.
    return QStringLiteral("<label>Scope <select data-scope-pick onchange=\"var v = "
                          "this.value.split('|'); this.form.elements.level.value = v[0]; "
                          "this.form.elements.object_id.value = v[1] || '';\">%1</select></label>")
        .arg(options);
}

// Renders the whole permissions section, both for a plain read and as the answer to a save or
// delete. Rows are shown to whoever may read the account; the form appears only when the user's
// sections can be edited, the same flag that changeSubject checks again on each change.
QString grantsFragment(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const DemoAccountUser &user = pages.user(account);
    const QTimeZone zone = zoneOf(user);
    QString rows;
    for (const DemoAccountGrant &grant : user.grants)
        rows += grantRow(grant, zone);
    QString form;
    // The markers are filled by number and not by place: %10 is the scope picker, which therefore
    // lands between the hidden fields and the role list although it is the last argument.
    // Inserting an argument means renumbering the markers after it.
    if (user.editsSections)
        form = QStringLiteral(
                   "<form id=\"u2-grant-form\" method=\"post\" action=\"/users-2/grant/save/\">"
                   "%1%2%3%4%5%6%10%7%8<label>Until <input type=\"datetime-local\" name=\"until\">"
                   "</label><p class=\"u2-muted u2-hint\">Times are in %9.</p>"
                   "<button type=\"submit\">Save permission</button></form>")
                   .arg(hidden(QStringLiteral("csrfmiddlewaretoken"),
                               accountCsrfToken(state, request)),
                        hidden(QStringLiteral("user_id"), QString::number(account.websiteUserId)),
                        hidden(QStringLiteral("hide_account"), QStringLiteral("1")),
                        hidden(QStringLiteral("grant_id")), hidden(QStringLiteral("level")),
                        hidden(QStringLiteral("object_id")),
                        select(QStringLiteral("role"), QStringLiteral("Role"), kRoles),
                        select(QStringLiteral("lasts"), QStringLiteral("Access lasts"), kLasts),
                        escapeHtml(user.timezone), scopePicker());
    if (rows.isEmpty())
        rows = QStringLiteral("<p class=\"u2-muted\">No permissions are granted yet.</p>");
    return sectionRoot(QStringLiteral("u2-ge"), pages, account,
                       QStringLiteral("<div class=\"u2-ge__list\" data-tz=\"%1\">%2</div><p "
                                      "class=\"u2-ge__other\">Permissions from your "
                                      "organisation's roles are not listed here.</p>%3")
                           .arg(escapeHtml(user.timezone), rows, form));
}

// Draws one qualification with its document link, expiry and notes. The Edit button passes the
// stored values to u2QualEdit by position, so their order must match what that script function
// expects.
QString qualificationRow(const DemoAccountQualification &qualification)
{
    QString link;
    // The file name appears twice and needs two encodings: percent-encoding inside the address,
    // HTML escaping in the visible text. The arguments are filled in one call on purpose, as a
    // chained second arg call would take a sequence such as %20 in an encoded name for a place
    // marker.
    if (qualification.document)
        link
            = QStringLiteral(" · <a href=\"%1%2/%3\">%4</a>")
                  .arg(DemoAccountPages::kQualificationMediaPath, QString::number(qualification.id),
                       QString::fromLatin1(
                           QUrl::toPercentEncoding(qualification.document->fileName)),
                       escapeHtml(qualification.document->fileName));
    const bool expired = qualificationExpired(qualification);
    const QString notes = qualification.notes.isEmpty()
        ? QString()
        : QStringLiteral("<div class=\"u2-qual__notes\">%1</div>")
              .arg(escapeHtml(qualification.notes));
    return QStringLiteral("<div class=\"u2-ge__grant\"><div class=\"u2-qual__name\">%1</div>%2"
                          "<div class=\"u2-qual__meta\">%3 %4%5</div>%6<button type=\"button\" "
                          "onclick=\"%7\">Edit</button></div>")
        .arg(escapeHtml(labelOf(kQualifications, qualification.qualificationId)),
             expired ? QStringLiteral(" <span class=\"badge is-expired\">Expired</span>")
                     : QString(),
             expired ? QStringLiteral("Expired") : QStringLiteral("Expires"),
             readableDate(qualification.expiryDate), link, notes,
             call(QStringLiteral("u2QualEdit"),
                  {QString::number(qualification.id), scriptText(qualification.qualificationId),
                   scriptText(qualification.expiryDate), scriptText(qualification.notes)}));
}

// Builds the qualifications section in the same way as the permissions. The form has to be
// multipart because it can carry a file, and changeForm reads that encoding by a separate path.
QString qualificationsFragment(DemoState &state, const DemoAccount &account,
                               const DemoRequest &request)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const DemoAccountUser &user = pages.user(account);
    QString rows;
    for (const DemoAccountQualification &qualification : user.qualifications)
        rows += qualificationRow(qualification);
    QString form;
    if (user.editsSections)
        form = QStringLiteral(
                   "<form id=\"u2-qual-form\" method=\"post\" action=\"%1\" "
                   "enctype=\"multipart/form-data\">%2%3%4%5<label>Expiry date <input "
                   "type=\"date\" name=\"expiry_date\"></label><label>Notes <textarea "
                   "name=\"notes\"></textarea></label><label>Document <input type=\"file\" "
                   "name=\"qualification_file\" accept=\".pdf,.jpg,.jpeg,.png\"></label>"
                   "<p class=\"u2-muted u2-hint\">PDF, JPEG or PNG, up to 25 MB.</p>"
                   "<button type=\"submit\">Save qualification</button></form>")
                   .arg(DemoAccountPages::kQualificationSavePath,
                        hidden(QStringLiteral("csrfmiddlewaretoken"),
                               accountCsrfToken(state, request)),
                        hidden(QStringLiteral("user_id"), QString::number(account.websiteUserId)),
                        hidden(QStringLiteral("qual_id")),
                        select(QStringLiteral("qualification_id"), QStringLiteral("Qualification"),
                               kQualifications));
    if (rows.isEmpty())
        rows = QStringLiteral("<p class=\"u2-muted\">No qualifications are recorded.</p>");
    return sectionRoot(QStringLiteral("u2-qe"), pages, account,
                       QStringLiteral("<div class=\"u2-ge__list\">%1</div>%2").arg(rows, form));
}

// Draws one driver ID. The raw values derived from the code are not shown, but they travel in the
// u2DidEdit call, so the page has what it needs to send them back with a change.
QString driverIdRow(const DemoAccountDriverId &driverId)
{
    return QStringLiteral("<div class=\"u2-ge__grant\"><div class=\"u2-qual__name\">%1</div>"
                          "<div class=\"u2-qual__meta\">%2</div><button type=\"button\" "
                          "onclick=\"%3\">Edit</button></div>")
        .arg(escapeHtml(driverId.storedCode),
             escapeHtml(labelOf(kDriverIdTypes, driverId.dataType)),
             call(QStringLiteral("u2DidEdit"),
                  {QString::number(driverId.id), scriptText(driverId.dataType),
                   scriptText(driverId.storedCode), scriptText(driverId.data),
                   scriptText(driverId.data2)}));
}

// Builds the driver ID section. Its form posts only the type and the code; the raw values are left
// out, and saveDriverId derives them itself.
QString driverIdsFragment(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const DemoAccountUser &user = pages.user(account);
    QString rows;
    for (const DemoAccountDriverId &driverId : user.driverIds)
        rows += driverIdRow(driverId);
    QString form;
    if (user.editsSections)
        form = QStringLiteral("<form id=\"u2-did-form\" method=\"post\" "
                              "action=\"/users-2/driver-id/save/\">%1%2%3%4<label>Code <input "
                              "name=\"stored_code\"></label><button type=\"submit\">Save driver "
                              "ID</button></form>")
                   .arg(hidden(QStringLiteral("csrfmiddlewaretoken"),
                               accountCsrfToken(state, request)),
                        hidden(QStringLiteral("user_id"), QString::number(account.websiteUserId)),
                        hidden(QStringLiteral("driverid_id")),
                        select(QStringLiteral("data_type"), QStringLiteral("ID type"),
                               kDriverIdTypes));
    if (rows.isEmpty())
        rows = QStringLiteral("<p class=\"u2-muted\">No driver IDs are assigned.</p>");
    return sectionRoot(QStringLiteral("u2-did"), pages, account,
                       QStringLiteral("<div class=\"u2-ge__list\">%1</div>%2").arg(rows, form));
}

using Fragment = QString (*)(DemoState &, const DemoAccount &, const DemoRequest &);

// Renders a section and applies the configured padding. Reads, saves and deletes all end here, so
// a client gets the same kind of answer each time and can swap the section in place after a
// change.
DemoResponse fragmentResponse(DemoState &state, const DemoAccount &account,
                              const DemoRequest &request, Fragment fragment)
{
    return paddedPage(DemoResponse::html(fragment(state, account, request)),
                      state.feature<DemoAccountPages>().pagePadding);
}

// The common path of the three section reads. The account comes from the user_id in the query, and
// the edit right is not asked for, so a read-only section can still be viewed.
DemoResponse section(DemoState &state, const DemoRequest &request, Fragment fragment)
{
    auto subject = subjectOf(state, request, request.queryValue(QStringLiteral("user_id")));
    if (auto *refusal = std::get_if<DemoResponse>(&subject))
        return *refusal;
    return fragmentResponse(state, *std::get<Subject>(subject).account, request, fragment);
}

// --- Changes ---

// A change's own fields: from a url-encoded form, or a multipart one whose
// file comes back in `file`.
struct ChangeForm
{
    QHash<QString, QString> fields;
    std::optional<DemoFormPart> file;
    // Counts the file parts, while file keeps just the last of them. The count is what lets
    // saveQualification refuse a form with several files.
    int files = 0;

    // A missing field and an empty one both read as an empty string here. Where the difference
    // matters, as with the CSRF token, user_id or data, has must be asked as well.
    QString value(const QString &key) const { return fields.value(key); }
    bool has(const QString &key) const { return fields.contains(key); }
};

// Brings both encodings into one shape, so the code after it need not care how the form was sent.
// When a field name comes more than once, the last value wins.
ChangeForm changeForm(const DemoRequest &request)
{
    ChangeForm form;
    if (request.contentType() == "multipart/form-data") {
        for (const DemoFormPart &part : multipartParts(request)) {
            // This one part name is treated as a file and kept as raw bytes with its own name.
            // Parts with other names are decoded as UTF-8 text, which would damage binary content.
            if (part.name == "qualification_file") {
                form.file = part;
                ++form.files;
            } else {
                form.fields.insert(QString::fromUtf8(part.name), QString::fromUtf8(part.body));
            }
        }
        return form;
    }
    for (const auto &[key, value] : request.form.queryItems(QUrl::FullyDecoded))
        form.fields.insert(key, value);
    return form;
}

// Admission of a change: the session, the CSRF pair, the user the form
// names, the section's edit right and the test's refusal.
std::variant<Subject, DemoResponse> changeSubject(DemoState &state, const DemoRequest &request,
                                                  const ChangeForm &form)
{
    // The session is asked for before the token, so a signed-out user is sent to the login and
    // does not get a CSRF error.
    if (!state.sessionAccount(request))
        return loginRedirect(request);
    const QString token = QStringLiteral("csrfmiddlewaretoken");
    // An absent token is passed on as no value and an empty one as an empty string, so that the
    // check can tell the two apart.
    if (!accountPostPasses(request,
                           form.has(token) ? std::optional(form.value(token)) : std::nullopt))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    // A refusal set up by a test comes after the session and CSRF checks but before the form's
    // user is looked at. It therefore answers a change even when user_id is missing or wrong.
    if (pages.changeRefusal)
        return jsonError(pages.changeRefusal->first, pages.changeRefusal->second);
    auto subject
        = subjectOf(state, request,
                    form.has(QStringLiteral("user_id")) ? std::optional(form.value(u"user_id"_qs))
                                                        : std::nullopt);
    // Being allowed to see an account does not allow changing it. This applies to superusers too,
    // as the flag belongs to the account being changed and not to the viewer.
    if (auto *subjectOk = std::get_if<Subject>(&subject);
        subjectOk && !pages.user(*subjectOk->account).editsSections)
        return jsonError(403, QStringLiteral("denied"));
    return subject;
}

// Finds a row by the id text from a form, or gives null when the text is empty, not a number or
// unknown. The pointer leads into the list's own storage and holds only until the list grows,
// shrinks or is copied on write.
template<typename Row> Row *rowOf(QList<Row> &rows, const QString &id)
{
    bool ok = false;
    const qint64 wanted = id.toLongLong(&ok);
    for (Row &row : rows) {
        if (ok && row.id == wanted)
            return &row;
    }
    return nullptr;
}

template<typename Row> bool removeRow(QList<Row> &rows, const QString &id)
{
    const Row *row = rowOf(rows, id);
    if (!row)
        return false;
    // The position is the distance from the start of the list. That works because rowOf has
    // already walked the list as a writable one, which detaches it from any shared copy, so
    // constData points at the same storage as the row.
    rows.removeAt(row - rows.constData());
    return true;
}

// A change the platform admitted: its form, and whose sections it changes.
struct Change
{
    ChangeForm form;
    Subject subject;
};

// Parses the form once and runs the admission checks on it, so that saves and deletes share the
// same gate. The form can be moved into the result because the admitted subject holds only account
// pointers and nothing from the form.
std::variant<Change, DemoResponse> admittedChange(DemoState &state, const DemoRequest &request)
{
    ChangeForm form = changeForm(request);
    auto admitted = changeSubject(state, request, form);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    return Change {std::move(form), std::get<Subject>(admitted)};
}

// A change to one of the rows of a section: whose rows, and the row it edits
// (none: a new one).
template<typename Row> struct RowChange
{
    ChangeForm form;
    Subject subject;
    DemoAccountUser *user = nullptr;
    Row *existing = nullptr;
};

// The signature each save function must have. It is a plain function pointer, so a save cannot
// capture anything and gets all it needs through its arguments.
template<typename Row>
using RowSave = DemoResponse (*)(DemoState &, const DemoRequest &, const RowChange<Row> &);

// Admits the change and finds the row its `idKey` names (a 404 with
// `missing` when that row is not there), then lets `save` make it.
template<typename Row>
DemoResponse changeRow(DemoState &state, const DemoRequest &request,
                       QList<Row> DemoAccountUser::*rows, const QString &idKey,
                       const QString &missing, RowSave<Row> save)
{
    auto admitted = admittedChange(state, request);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    // Held by reference so that the form can be moved on to the save below without a copy. The id
    // is taken out of it first for the same reason.
    Change &change = std::get<Change>(admitted);
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    // Every account's rows are made first (driver IDs compare tags across
    // them), as making one later would move the rows held here.
    for (const DemoAccount &other : state.accounts())
        pages.user(other);
    DemoAccountUser &user = pages.user(*change.subject.account);
    const QString id = change.form.value(idKey);
    Row *existing = rowOf(user.*rows, id);
    // An empty or absent id means a new row. An id that was sent but matches nothing is refused,
    // so that an edit of a row deleted in the meantime does not quietly create a new one. The
    // search covers only this user's list, so another account's row id also gives 404.
    if (!id.isEmpty() && !existing)
        return jsonError(404, missing);
    return save(state, request,
                RowChange<Row> {std::move(change.form), change.subject, &user, existing});
}

// A saved row takes the place of the one it edits, or comes new with the
// next id; the answer is the section as it now stands.
template<typename Row>
DemoResponse storeRow(DemoState &state, const DemoRequest &request, const RowChange<Row> &change,
                      QList<Row> DemoAccountUser::*rows, Row row, Fragment fragment)
{
    // Callers pass 0 as the id because the real one is set here. An edit keeps its id and its
    // place in the list; the shared counter moves on only for a new row. Calling this must be a
    // save's last step, since from here on the change is stored.
    row.id = change.existing ? change.existing->id : state.feature<DemoAccountPages>().nextRowId++;
    if (change.existing)
        *change.existing = row;
    else
        (change.user->*rows).append(row);
    return fragmentResponse(state, *change.subject.account, request, fragment);
}

// Checks a grant and stores it. The order of the checks decides which error a form with several
// faults gets: role, right to grant it, scope, duration, end time, then duplicate. Nothing is
// stored until all have passed.
DemoResponse saveGrant(DemoState &state, const DemoRequest &request,
                       const RowChange<DemoAccountGrant> &change)
{
    const auto &[form, subject, user, existing] = change;
    const QString role = form.value(u"role"_qs);
    if (!offers(kRoles, role))
        return jsonError(400, QStringLiteral("invalid_role"));
    // Only a superuser may hand out the administrator role. The check looks at the viewer, so it
    // holds for grants to their own account as well.
    if (role == u"admin" && !subject.viewer->isSuperuser)
        return jsonError(403, QStringLiteral("denied_grant"));
    const QString level = form.value(u"level"_qs);
    const QString objectId = form.value(u"object_id"_qs);
    // Level and object id arrive as separate fields, so each could be valid while the pair is not.
    // An unknown pair, or none chosen, is answered as a denial with 403 and not as a malformed
    // request.
    if (!scopeOf(level, objectId))
        return jsonError(403, QStringLiteral("denied_object"));
    const QString lasts = form.value(u"lasts"_qs);
    if (!offers(kLasts, lasts))
        return jsonError(400, QStringLiteral("invalid_lasts"));
    const QTimeZone zone = zoneOf(*user);
    QString until;
    if (lasts == u"until") {
        const std::optional<QDateTime> time = readDateTime(form.value(u"until"_qs), zone);
        if (!time)
            return jsonError(400, QStringLiteral("invalid_date"));
        // Rewritten into the one stored form, whichever way it was entered: 2026-03-05 becomes
        // 2026-03-05T00:00, and seconds are dropped. grantRow depends on this when it cuts out the
        // clock time by position.
        until = time->toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    } else if (!lasts.isEmpty()) {
        // Only 24h and 7d can reach this point, as the other two values are handled before and
        // unknown ones were refused. 7d gives 168 hours, or 604800 seconds. They are added in UTC,
        // so the span is exact even across a daylight saving change, and the result is then
        // written in the user's clock time.
        const qint64 hours = lasts == u"24h" ? 24 : 24 * 7;
        until = QDateTime::currentDateTimeUtc()
                    .addSecs(hours * 3600)
                    .toTimeZone(zone)
                    .toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    }
    // One user may hold a scope only once, whatever the role or the end. The row being edited is
    // recognised by its address, so saving it with the same scope is not a clash with itself.
    // Going through as_const keeps the list from detaching, which would move the rows and break
    // that comparison.
    for (const DemoAccountGrant &other : std::as_const(user->grants)) {
        if (&other != existing && other.level == level && other.objectId == objectId)
            return jsonError(409, QStringLiteral("duplicate_grant"));
    }
    return storeRow(state, request, change, &DemoAccountUser::grants,
                    DemoAccountGrant {0, level, objectId, role, until}, grantsFragment);
}

// Judges an upload by its name alone and returns an error code, or an empty string when the name
// is accepted. A zip has a known document type but is still refused here, so the types that can be
// served are wider than those that can be uploaded.
QString fileNameError(const DemoFormPart &file)
{
    if (accountDocumentType(QString::fromUtf8(file.fileName)).isEmpty()
        || accountDocumentType(QString::fromUtf8(file.fileName)) == "application/zip")
        return QStringLiteral("invalid_file_type");
    return {};
}

// Checks a qualification and stores it, with its document when one was sent. The same kind may be
// recorded more than once for a user, since no duplicate check is made here.
DemoResponse saveQualification(DemoState &state, const DemoRequest &request,
                               const RowChange<DemoAccountQualification> &change)
{
    const ChangeForm &form = change.form;
    DemoAccountQualification *existing = change.existing;
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const QString qualificationId = form.value(u"qualification_id"_qs);
    if (!offers(kQualifications, qualificationId))
        return jsonError(400, QStringLiteral("invalid_qualification"));
    QString expiry = form.value(u"expiry_date"_qs).trimmed();
    // Without a date the qualification runs for twelve months from today. addMonths moves to the
    // last valid day when needed, so 29 February 2028 gives 28 February 2029. A given date is
    // judged by its first ten characters, and just those are stored.
    if (expiry.isEmpty())
        expiry = QDate::currentDate().addMonths(12).toString(Qt::ISODate);
    else if (!QDate::fromString(expiry.left(10), Qt::ISODate).isValid())
        return jsonError(400, QStringLiteral("invalid_expiry"));
    if (form.files > 1)
        return jsonError(400, QStringLiteral("one_file_only"));
    // Starts from the document already stored, so an edit that sends no file keeps it. A new row
    // without a file simply has none, and a new file replaces the old one.
    std::optional<DemoAccountDocument> document = existing ? existing->document : std::nullopt;
    if (form.file) {
        // A file of exactly the limit passes. The size is checked before the type, so an oversized
        // file of the wrong kind is answered with 413.
        if (form.file->body.size() > DemoAccountPages::kMaxUploadBytes)
            return jsonError(413, QStringLiteral("file_too_large"));
        if (const QString error = fileNameError(*form.file); !error.isEmpty())
            return jsonError(400, error);
        const QString name = QString::fromUtf8(form.file->fileName);
        // Recorded only after the last check that can refuse the request, so each entry stands for
        // an upload that was accepted and is about to be stored.
        pages.uploads.append({name, form.file->body.size()});
        document = DemoAccountDocument {name, accountDocumentType(name), form.file->body};
    }
    return storeRow(state, request, change, &DemoAccountUser::qualifications,
                    DemoAccountQualification {0, qualificationId, expiry.left(10),
                                              form.value(u"notes"_qs).trimmed(), document},
                    qualificationsFragment);
}

// The raw iButton and Wiegand values the platform stores beside a code.
std::optional<QPair<QString, QString>> driverIdData(const QString &type, const QString &code)
{
    // An iButton code is hex in whole bytes. Spaces are dropped first, then the bytes are encoded
    // as base64: 0A 1B becomes the bytes 0A and 1B, and Chs= in the result. An odd number of
    // digits, another character or an empty code gives no value.
    if (type == u"2") {
        QString digits = code;
        digits.remove(QRegularExpression(QStringLiteral("\\s")));
        static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
        if (!hex.match(digits).hasMatch())
            return std::nullopt;
        return QPair<QString, QString> {
            QString::fromLatin1(QByteArray::fromHex(digits.toLatin1()).toBase64()), QString()};
    }
    // A type without raw values returns a pair of empty texts, which is a success. That differs
    // from no value, which means the code is invalid, so this branch accepts whatever code it
    // gets.
    if (type != u"7")
        return QPair<QString, QString> {QString(), QString()};
    static const QRegularExpression keypad(QStringLiteral("^[0-9]{1,10}$"));
    if (!keypad.match(code).hasMatch())
        return std::nullopt;
    // Ten digits can exceed 32 bits, so the code is read as 64 bits before it is cut to the lowest
    // 24. Code 16777217 therefore gives the same frame as code 1; the full digits survive only in
    // the second value below.
    const quint32 value = quint32(code.toULongLong() & 0xFFFFFF);
    const quint32 high = value >> 12;
    const quint32 low = value & 0xFFF;
    // Two parity bits frame the number: the leading one makes the count of ones in the upper half
    // even, the trailing one makes it odd in the lower half. For 1234 the halves are 0 and 0x4D2,
    // the latter with five ones, so both parity bits are 0.
    const quint32 leading = qPopulationCount(high) % 2;
    const quint32 trailing = qPopulationCount(low) % 2 == 0 ? 1 : 0;
    // The 26 bits are packed from the top of a 32-bit word: parity at bit 31, the halves at 30 to
    // 19 and 18 to 7, parity at bit 6, and six zero bits of padding. Code 1234 gives 0x00026900.
    const quint32 frame = (leading << 31) | (high << 19) | (low << 7) | (trailing << 6);
    // The first byte states how many bits count, and four frame bytes follow, highest first. For
    // 1234 the bytes are 1A 00 02 69 00 before the base64 step.
    QByteArray wiegand(1, char(26));
    for (int shift = 24; shift >= 0; shift -= 8)
        wiegand.append(char((frame >> shift) & 0xFF));
    // The digits are packed two to a byte, behind a byte with their length in bits. 1234 gives 10
    // 12 34. With an odd count the last half byte is zero, so 123 gives 0C 12 30, and the length
    // of 12 bits shows that the final zero is not a digit.
    QByteArray bcd(1, char(4 * code.size()));
    for (qsizetype i = 0; i < code.size(); i += 2) {
        const int first = code[i].digitValue();
        const int second = i + 1 < code.size() ? code[i + 1].digitValue() : 0;
        bcd.append(char((first << 4) | second));
    }
    return QPair<QString, QString> {QString::fromLatin1(wiegand.toBase64()),
                                    QString::fromLatin1(bcd.toBase64())};
}

// The form in which codes are compared, so that 0a 1b and 0A1B count as the same tag. It serves
// comparison only; the stored code keeps the spelling it was entered with.
QString tagOf(const QString &code)
{
    QString tag = code.toUpper();
    tag.remove(QRegularExpression(QStringLiteral("\\s")));
    return tag;
}

DemoResponse saveDriverId(DemoState &state, const DemoRequest &request,
                          const RowChange<DemoAccountDriverId> &change)
{
    const ChangeForm &form = change.form;
    DemoAccountDriverId *existing = change.existing;
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const QString type = form.value(u"data_type"_qs);
    const QString code = form.value(u"stored_code"_qs).trimmed();
    if (!offers(kDriverIdTypes, type))
        return jsonError(400, QStringLiteral("invalid_type"));
    const std::optional<QPair<QString, QString>> derived = driverIdData(type, code);
    // The empty check is needed besides the derivation, because the card type accepts whatever
    // code it is given and would let an empty one through.
    if (code.isEmpty() || !derived)
        return jsonError(400, QStringLiteral("invalid_code"));
    // A client that sends the raw values must derive them as the platform
    // does; the page's own form leaves them to the platform.
    if (form.has(u"data"_qs)
        && (derived->first != form.value(u"data"_qs)
            || derived->second != form.value(u"data_2"_qs)))
        return jsonError(400, QStringLiteral("invalid_data"));
    bool taken = tagOf(code) == kTakenTag;
    // A tag must be unique over all accounts and across types, since the type plays no part in the
    // comparison. The row being edited is skipped by its address. That address stays good here
    // only because changeRow has made every account's rows beforehand, so asking for them adds
    // nothing.
    for (const DemoAccount &other : state.accounts()) {
        for (const DemoAccountDriverId &each : pages.user(other).driverIds)
            taken = taken || (&each != existing && tagOf(each.storedCode) == tagOf(code));
    }
    if (taken)
        return jsonError(409, QStringLiteral("duplicate_tag"));
    return storeRow(state, request, change, &DemoAccountUser::driverIds,
                    DemoAccountDriverId {0, type, code, derived->first, derived->second},
                    driverIdsFragment);
}

// Deletes one row from the section that idKey stands for and answers with what is left. It passes
// the same admission as a save. An empty, malformed or unknown id finds no row and gives a 404.
DemoResponse deleteRow(DemoState &state, const DemoRequest &request, const QString &idKey)
{
    auto admitted = admittedChange(state, request);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    // These names refer into the admitted change and are not copies, so admitted has to live until
    // the end of the function.
    const auto &[form, subject] = std::get<Change>(admitted);
    const DemoAccount &account = *subject.account;
    DemoAccountUser &user = state.feature<DemoAccountPages>().user(account);
    const QString id = form.value(idKey);
    if (idKey == u"grant_id")
        return removeRow(user.grants, id)
            ? fragmentResponse(state, account, request, grantsFragment)
            : jsonError(404, QStringLiteral("grant_not_found"));
    if (idKey == u"qual_id")
        return removeRow(user.qualifications, id)
            ? fragmentResponse(state, account, request, qualificationsFragment)
            : jsonError(404, QStringLiteral("not_found"));
    // Reached for each key other than the two above, so a further section needs its own branch
    // before this line or its deletes would act on the driver IDs.
    return removeRow(user.driverIds, id)
        ? fragmentResponse(state, account, request, driverIdsFragment)
        : jsonError(404, QStringLiteral("not_found"));
}

// Lists the scopes whose label or detail contains the query, ignoring case. It needs a session but
// no particular right, as the choice is checked again when the grant is saved.
DemoResponse scopeSearch(DemoState &state, const DemoRequest &request)
{
    if (!state.sessionAccount(request))
        return loginRedirect(request);
    const QString query = request.queryValue(QStringLiteral("q")).value_or(QString()).trimmed();
    QString options;
    for (const Scope &scope : kScopes) {
        const QString label = QString::fromUtf8(scope.label);
        const QString detail = QString::fromUtf8(scope.detail);
        // The detail names the parent, so searching for a customer also finds its sites: brisbane
        // matches a client, a customer and the two depots under that customer. An empty query is
        // contained in every text and lists all scopes.
        if (!label.contains(query, Qt::CaseInsensitive)
            && !detail.contains(query, Qt::CaseInsensitive))
            continue;
        options += QStringLiteral("<button type=\"button\" class=\"u2-scope-opt\" onclick=\"%1\">"
                                  "<strong>%2</strong><small>%3</small></button>")
                       .arg(call(QStringLiteral("u2PickScope"),
                                 {scriptText(QLatin1String(scope.level)),
                                  scriptText(QLatin1String(scope.objectId)), scriptText(label),
                                  scriptText(detail)}),
                            escapeHtml(label), escapeHtml(detail));
    }
    if (options.isEmpty())
        options = QStringLiteral("<p class=\"u2-muted\">No matches.</p>");
    return DemoResponse::html(
        QStringLiteral("<div class=\"u2-scope-results\">%1</div>").arg(options));
}

} // namespace

// Fills an account with its starting rows. Everything derives from the account's id, so the data
// is the same on each run and differs between accounts.
void seedAccountSections(DemoAccountUser &user, const DemoAccount &account)
{
    // Leaves each account a block of a hundred ids. Account 102 gets 10200 as its base and rows
    // 10201 to 10222, so rows of different accounts do not share an id as long as the offsets stay
    // below 100.
    const qint64 base = account.websiteUserId * 100;
    // The viewer administers nothing, so its sections are read-only.
    user.editsSections = account.websiteUserId != 102;
    // One grant without an end and one with a fixed end. Whether the second shows as ended depends
    // on the current time, as grantExpired compares it with the clock.
    user.grants = {
        {base + 1, QStringLiteral("client"), QStringLiteral("1"), QStringLiteral("manager"), {}},
        {base + 2, QStringLiteral("site"), QStringLiteral("111"), QStringLiteral("operator"),
         QStringLiteral("2025-11-30T17:00")},
    };
    // The rows cover different kinds of document, with and without notes. They are set directly
    // and do not go through the checks in saveQualification, so a zip can stand here though an
    // upload of one is refused. The dates are fixed, so rows turn expired as time passes.
    user.qualifications = {
        {base + 11, QStringLiteral("2"), QStringLiteral("2027-03-31"),
         QStringLiteral("LF class, assessed at the North depot."),
         accountFixtureDocument(QStringLiteral("forklift-licence.pdf"),
                                QStringLiteral("Forklift licence"))},
        {base + 12,
         QStringLiteral("1"),
         QStringLiteral("2025-06-30"),
         {},
         accountFixtureDocument(QStringLiteral("first-aid.jpg"), QStringLiteral("First aid"))},
        {base + 13,
         QStringLiteral("3"),
         QStringLiteral("2027-09-01"),
         {},
         accountFixtureDocument(QStringLiteral("heights-card.png"),
                                QStringLiteral("Working at heights"))},
        {base + 14, QStringLiteral("4"), QStringLiteral("2026-12-31"),
         QStringLiteral("Induction pack for the Brisbane sites."),
         accountFixtureDocument(QStringLiteral("induction-pack.zip"),
                                QStringLiteral("Site induction"))},
    };
    // The account id is written as four hex digits, padded with zeros: 102 is 66 in hex, which
    // gives 01A2B3C40066. The tag thus differs per account, as the duplicate check expects, and
    // has an even number of digits, as driverIdData demands.
    const QString tag
        = QStringLiteral("01A2B3C4%1").arg(account.websiteUserId, 4, 16, QChar(u'0')).toUpper();
    const QString code = QString::number(base + 45);
    // Both results are read below without a check, so the inputs must be ones driverIdData
    // accepts: whole hex bytes for the tag, and one to ten digits for the code, such as 10245 for
    // account 102.
    const auto ibutton = driverIdData(QStringLiteral("2"), tag);
    const auto keypad = driverIdData(QStringLiteral("7"), code);
    user.driverIds = {
        {base + 21, QStringLiteral("2"), tag, ibutton->first, ibutton->second},
        {base + 22, QStringLiteral("7"), code, keypad->first, keypad->second},
    };
}

// Connects the paths to their handlers. The handlers keep a reference to the state, so it must
// outlive the router. Reads take the user from the query, changes from the form.
void registerAccountSectionRoutes(Router &router, DemoState &state)
{
    router.add("GET", kGrants, [&state](const DemoRequest &request) {
        return section(state, request, grantsFragment);
    });
    router.add("GET", kQualificationsPath, [&state](const DemoRequest &request) {
        return section(state, request, qualificationsFragment);
    });
    router.add("GET", kDriverIds, [&state](const DemoRequest &request) {
        return section(state, request, driverIdsFragment);
    });
    router.add("GET", QStringLiteral("/users-2/scope-search/"),
               [&state](const DemoRequest &request) { return scopeSearch(state, request); });
    router.add("POST", QStringLiteral("/users-2/grant/save/"),
               [&state](const DemoRequest &request) {
                   // The id key must equal the hidden field's name in the section's form. A
                   // mismatch would read as an empty id, and each edit would then add a new row.
                   // The row type is deduced from the list and the save function, which therefore
                   // have to agree.
                   return changeRow(state, request, &DemoAccountUser::grants, u"grant_id"_qs,
                                    u"grant_not_found"_qs, saveGrant);
               });
    router.add("POST", DemoAccountPages::kQualificationSavePath,
               [&state](const DemoRequest &request) {
                   return changeRow(state, request, &DemoAccountUser::qualifications, u"qual_id"_qs,
                                    u"not_found"_qs, saveQualification);
               });
    router.add("POST", QStringLiteral("/users-2/driver-id/save/"),
               [&state](const DemoRequest &request) {
                   return changeRow(state, request, &DemoAccountUser::driverIds, u"driverid_id"_qs,
                                    u"not_found"_qs, saveDriverId);
               });
    router.add("POST", QStringLiteral("/users-2/grant/delete/"),
               [&state](const DemoRequest &request) {
                   return deleteRow(state, request, QStringLiteral("grant_id"));
               });
    router.add("POST", QStringLiteral("/users-2/qualification/delete/"),
               [&state](const DemoRequest &request) {
                   return deleteRow(state, request, QStringLiteral("qual_id"));
               });
    router.add("POST", QStringLiteral("/users-2/driver-id/delete/"),
               [&state](const DemoRequest &request) {
                   // This key has no branch of its own in deleteRow and takes its final path,
                   // which works on the driver IDs.
                   return deleteRow(state, request, QStringLiteral("driverid_id"));
               });
}
