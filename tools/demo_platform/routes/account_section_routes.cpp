// The sections behind the profile's tabs: permissions, qualifications and
// driver IDs with their change paths and the scope search, the history with
// its download, pre-start answers with their media, and the documents.
#include "tools/demo_platform/routes/account_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_support.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <variant>

namespace {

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

constexpr std::array<Choice, 3> kDriverIdTypes {{
    {"2", "iButton"},
    {"7", "Keypad code"},
    {"5", "RFID card"},
}};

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
const QString kQualificationMedia = QStringLiteral("/media/account/qualifications/");
const QString kAnswerPhotos = QStringLiteral("/media/prestart/answers/");
const QString kSignatures = QStringLiteral("/media/prestart/signatures/");

template<std::size_t N> QString labelOf(const std::array<Choice, N> &choices, const QString &value)
{
    for (const Choice &choice : choices) {
        if (value == QLatin1String(choice.value))
            return QLatin1String(choice.label);
    }
    return {};
}

template<std::size_t N> bool offers(const std::array<Choice, N> &choices, const QString &value)
{
    for (const Choice &choice : choices) {
        if (value == QLatin1String(choice.value))
            return true;
    }
    return false;
}

template<std::size_t N>
QString select(const QString &name, const QString &label, const std::array<Choice, N> &choices)
{
    QString options = QStringLiteral("<option value=\"\">Choose…</option>");
    for (const Choice &choice : choices) {
        if (*choice.value)
            options += QStringLiteral("<option value=\"%1\">%2</option>")
                           .arg(QLatin1String(choice.value), QLatin1String(choice.label));
    }
    return QStringLiteral("<label>%1 <select name=\"%2\">%3</select></label>")
        .arg(label, name, options);
}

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
        if (c == u'\\' || c == u'\'')
            escaped += u'\\';
        if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return u'\'' + escaped + u'\'';
}

QString call(const QString &function, const QStringList &arguments)
{
    return escapeHtml(function + u'(' + arguments.join(QStringLiteral(", "))
                      + QStringLiteral(");"));
}

QString hidden(const QString &name, const QString &value = {})
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(name, escapeHtml(value));
}

QTimeZone zoneOf(const DemoAccountUser &user)
{
    const QTimeZone zone(user.timezone.toLatin1());
    return zone.isValid() ? zone : QTimeZone::utc();
}

std::optional<QDateTime> readDateTime(const QString &text, const QTimeZone &zone)
{
    for (const char *format : {"yyyy-MM-ddTHH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime time = QDateTime::fromString(text.trimmed(), QLatin1String(format));
        if (time.isValid()) {
            time.setTimeZone(zone);
            return time;
        }
    }
    return std::nullopt;
}

bool grantExpired(const DemoAccountGrant &grant, const QTimeZone &zone)
{
    const std::optional<QDateTime> until = readDateTime(grant.until, zone);
    return until && *until < QDateTime::currentDateTimeUtc();
}

bool qualificationExpired(const DemoAccountQualification &qualification)
{
    const QDate expiry = QDate::fromString(qualification.expiryDate, Qt::ISODate);
    return expiry.isValid() && expiry < QDate::currentDate();
}

QString readableDate(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("d MMM yyyy")) : isoDate;
}

// --- Documents ---

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendLittleEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A zip archive holding one stored (uncompressed) file.
QByteArray zipOf(const QByteArray &name, const QByteArray &content)
{
    const quint32 crc = crc32(content);
    QByteArray local = "PK\x03\x04";
    appendLittleEndian(local, 20, 2);
    appendLittleEndian(local, 0, 2);
    appendLittleEndian(local, 0, 2);
    appendLittleEndian(local, 0, 4);
    appendLittleEndian(local, crc, 4);
    appendLittleEndian(local, quint32(content.size()), 4);
    appendLittleEndian(local, quint32(content.size()), 4);
    appendLittleEndian(local, quint32(name.size()), 2);
    appendLittleEndian(local, 0, 2);
    local += name + content;
    QByteArray central = "PK\x01\x02";
    appendLittleEndian(central, 20, 2);
    appendLittleEndian(central, 20, 2);
    appendLittleEndian(central, 0, 2);
    appendLittleEndian(central, 0, 2);
    appendLittleEndian(central, 0, 4);
    appendLittleEndian(central, crc, 4);
    appendLittleEndian(central, quint32(content.size()), 4);
    appendLittleEndian(central, quint32(content.size()), 4);
    appendLittleEndian(central, quint32(name.size()), 2);
    appendLittleEndian(central, 0, 6);
    appendLittleEndian(central, 0, 4);
    appendLittleEndian(central, 0, 4);
    central += name;
    QByteArray end = "PK\x05\x06";
    appendLittleEndian(end, 0, 4);
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, quint32(central.size()), 4);
    appendLittleEndian(end, quint32(local.size()), 4);
    appendLittleEndian(end, 0, 2);
    return local + central + end;
}

// A PDF of one page per line of text.
QByteArray pdfOf(const QStringList &pages)
{
    QList<QByteArray> objects;
    QByteArray kids;
    const int first = 4;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size())
                   + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages.size(); ++i) {
        QByteArray text = pages[i].toLatin1();
        text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        const QByteArray stream = "BT /F1 24 Tf 72 760 Td (" + text + ") Tj ET";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents "
                       + QByteArray::number(first + 2 * i + 1)
                       + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream
                       + "\nendstream");
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray imageOf(const QColor &colour, const char *format, int seed)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour.lighter(150));
    painter.drawEllipse(QPoint(120 + 40 * seed, 160), 90, 90);
    painter.setBrush(colour.darker(160));
    painter.drawRect(260, 60 + 20 * seed, 160, 120);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

QByteArray signatureImage()
{
    QImage image(360, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 30, 90), 4));
    QPainterPath path(QPointF(20, 80));
    path.cubicTo(60, 10, 90, 110, 140, 60);
    path.cubicTo(180, 20, 220, 100, 260, 50);
    path.cubicTo(290, 20, 320, 90, 340, 70);
    painter.drawPath(path);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray contentTypeOf(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(u".pdf"))
        return "application/pdf";
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return "image/jpeg";
    if (lower.endsWith(u".png"))
        return "image/png";
    if (lower.endsWith(u".zip"))
        return "application/zip";
    return {};
}

DemoAccountDocument fixtureDocument(const QString &fileName, const QString &title)
{
    const QByteArray type = contentTypeOf(fileName);
    QByteArray bytes;
    if (type == "application/pdf")
        bytes = pdfOf({title, title + QStringLiteral(" - page 2")});
    else if (type == "image/jpeg")
        bytes = imageOf(QColor(190, 60, 50), "JPEG", 0);
    else if (type == "image/png")
        bytes = imageOf(QColor(40, 110, 180), "PNG", 1);
    else
        bytes = zipOf("induction-notes.txt",
                      title.toUtf8()
                          + "\nSign in at the gatehouse and wear high-visibility "
                            "clothing on site.\n");
    return {fileName, type, bytes};
}

// --- Who may read or change a section ---

struct Subject
{
    const DemoAccount *viewer = nullptr;
    const DemoAccount *account = nullptr;
};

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
    bool ok = false;
    const qint64 id = userId->toLongLong(&ok);
    const DemoAccount *account = ok ? state.account(id) : nullptr;
    if (!account)
        return jsonError(404, QStringLiteral("not_found"));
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

QString grantRow(const DemoAccountGrant &grant, const QTimeZone &zone)
{
    const Scope *scope = scopeOf(grant.level, grant.objectId);
    const QString label = scope ? QString::fromUtf8(scope->label) : grant.objectId;
    const QString detail = scope ? QString::fromUtf8(scope->detail) : QString();
    const bool expired = grantExpired(grant, zone);
    const QString when = grant.until.isEmpty()
        ? QString()
        : (expired ? QStringLiteral("Ended ") : QStringLiteral("Until "))
            + readableDate(grant.until) + u' ' + grant.until.mid(11, 5);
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
    return QStringLiteral("<label>Scope <select data-scope-pick onchange=\"var v = "
                          "this.value.split('|'); this.form.elements.level.value = v[0]; "
                          "this.form.elements.object_id.value = v[1] || '';\">%1</select></label>")
        .arg(options);
}

QString grantsFragment(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const DemoAccountUser &user = pages.user(account);
    const QTimeZone zone = zoneOf(user);
    QString rows;
    for (const DemoAccountGrant &grant : user.grants)
        rows += grantRow(grant, zone);
    QString form;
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

QString qualificationRow(const DemoAccountQualification &qualification)
{
    QString link;
    if (qualification.document)
        link = QStringLiteral(" · <a href=\"%1%2/%3\">%4</a>")
                   .arg(kQualificationMedia, QString::number(qualification.id),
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

DemoResponse fragmentResponse(DemoState &state, const DemoAccount &account,
                              const DemoRequest &request, Fragment fragment)
{
    return paddedPage(DemoResponse::html(fragment(state, account, request)),
                      state.feature<DemoAccountPages>().pagePadding);
}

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
    int files = 0;

    QString value(const QString &key) const { return fields.value(key); }
    bool has(const QString &key) const { return fields.contains(key); }
};

ChangeForm changeForm(const DemoRequest &request)
{
    ChangeForm form;
    if (request.contentType() == "multipart/form-data") {
        for (const DemoFormPart &part : multipartParts(request)) {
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
    if (!state.sessionAccount(request))
        return loginRedirect(request);
    const QString token = QStringLiteral("csrfmiddlewaretoken");
    if (!accountPostPasses(request,
                           form.has(token) ? std::optional(form.value(token)) : std::nullopt))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    if (pages.changeRefusal)
        return jsonError(pages.changeRefusal->first, pages.changeRefusal->second);
    auto subject
        = subjectOf(state, request,
                    form.has(QStringLiteral("user_id")) ? std::optional(form.value(u"user_id"_qs))
                                                        : std::nullopt);
    if (auto *subjectOk = std::get_if<Subject>(&subject);
        subjectOk && !pages.user(*subjectOk->account).editsSections)
        return jsonError(403, QStringLiteral("denied"));
    return subject;
}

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
    rows.removeAt(row - rows.constData());
    return true;
}

DemoResponse saveGrant(DemoState &state, const DemoRequest &request)
{
    const ChangeForm form = changeForm(request);
    auto admitted = changeSubject(state, request, form);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const Subject subject = std::get<Subject>(admitted);
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    DemoAccountUser &user = pages.user(*subject.account);
    const QString grantId = form.value(u"grant_id"_qs);
    DemoAccountGrant *existing = rowOf(user.grants, grantId);
    if (!grantId.isEmpty() && !existing)
        return jsonError(404, QStringLiteral("grant_not_found"));
    const QString role = form.value(u"role"_qs);
    if (!offers(kRoles, role))
        return jsonError(400, QStringLiteral("invalid_role"));
    if (role == u"admin" && !subject.viewer->isSuperuser)
        return jsonError(403, QStringLiteral("denied_grant"));
    const QString level = form.value(u"level"_qs);
    const QString objectId = form.value(u"object_id"_qs);
    if (!scopeOf(level, objectId))
        return jsonError(403, QStringLiteral("denied_object"));
    const QString lasts = form.value(u"lasts"_qs);
    if (!offers(kLasts, lasts))
        return jsonError(400, QStringLiteral("invalid_lasts"));
    const QTimeZone zone = zoneOf(user);
    QString until;
    if (lasts == u"until") {
        const std::optional<QDateTime> time = readDateTime(form.value(u"until"_qs), zone);
        if (!time)
            return jsonError(400, QStringLiteral("invalid_date"));
        until = time->toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    } else if (!lasts.isEmpty()) {
        const qint64 hours = lasts == u"24h" ? 24 : 24 * 7;
        until = QDateTime::currentDateTimeUtc()
                    .addSecs(hours * 3600)
                    .toTimeZone(zone)
                    .toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    }
    for (const DemoAccountGrant &other : std::as_const(user.grants)) {
        if (&other != existing && other.level == level && other.objectId == objectId)
            return jsonError(409, QStringLiteral("duplicate_grant"));
    }
    DemoAccountGrant grant {existing ? existing->id : pages.nextRowId++, level, objectId, role,
                            until};
    if (existing)
        *existing = grant;
    else
        user.grants.append(grant);
    return fragmentResponse(state, *subject.account, request, grantsFragment);
}

QString fileNameError(const DemoFormPart &file)
{
    if (contentTypeOf(QString::fromUtf8(file.fileName)).isEmpty()
        || contentTypeOf(QString::fromUtf8(file.fileName)) == "application/zip")
        return QStringLiteral("invalid_file_type");
    return {};
}

DemoResponse saveQualification(DemoState &state, const DemoRequest &request)
{
    const ChangeForm form = changeForm(request);
    auto admitted = changeSubject(state, request, form);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const Subject subject = std::get<Subject>(admitted);
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    DemoAccountUser &user = pages.user(*subject.account);
    const QString qualId = form.value(u"qual_id"_qs);
    DemoAccountQualification *existing = rowOf(user.qualifications, qualId);
    if (!qualId.isEmpty() && !existing)
        return jsonError(404, QStringLiteral("not_found"));
    const QString qualificationId = form.value(u"qualification_id"_qs);
    if (!offers(kQualifications, qualificationId))
        return jsonError(400, QStringLiteral("invalid_qualification"));
    QString expiry = form.value(u"expiry_date"_qs).trimmed();
    if (expiry.isEmpty())
        expiry = QDate::currentDate().addMonths(12).toString(Qt::ISODate);
    else if (!QDate::fromString(expiry.left(10), Qt::ISODate).isValid())
        return jsonError(400, QStringLiteral("invalid_expiry"));
    if (form.files > 1)
        return jsonError(400, QStringLiteral("one_file_only"));
    std::optional<DemoAccountDocument> document = existing ? existing->document : std::nullopt;
    if (form.file) {
        if (form.file->body.size() > DemoAccountPages::kMaxUploadBytes)
            return jsonError(413, QStringLiteral("file_too_large"));
        if (const QString error = fileNameError(*form.file); !error.isEmpty())
            return jsonError(400, error);
        const QString name = QString::fromUtf8(form.file->fileName);
        pages.uploads.append({name, form.file->body.size()});
        document = DemoAccountDocument {name, contentTypeOf(name), form.file->body};
    }
    DemoAccountQualification qualification {existing ? existing->id : pages.nextRowId++,
                                            qualificationId, expiry.left(10),
                                            form.value(u"notes"_qs).trimmed(), document};
    if (existing)
        *existing = qualification;
    else
        user.qualifications.append(qualification);
    return fragmentResponse(state, *subject.account, request, qualificationsFragment);
}

// The raw iButton and Wiegand values the platform stores beside a code.
std::optional<QPair<QString, QString>> driverIdData(const QString &type, const QString &code)
{
    if (type == u"2") {
        QString digits = code;
        digits.remove(QRegularExpression(QStringLiteral("\\s")));
        static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
        if (!hex.match(digits).hasMatch())
            return std::nullopt;
        return QPair {QString::fromLatin1(QByteArray::fromHex(digits.toLatin1()).toBase64()),
                      QString()};
    }
    if (type != u"7")
        return QPair {QString(), QString()};
    static const QRegularExpression keypad(QStringLiteral("^[0-9]{1,10}$"));
    if (!keypad.match(code).hasMatch())
        return std::nullopt;
    const quint32 value = quint32(code.toULongLong() & 0xFFFFFF);
    const quint32 high = value >> 12;
    const quint32 low = value & 0xFFF;
    const quint32 leading = qPopulationCount(high) % 2;
    const quint32 trailing = qPopulationCount(low) % 2 == 0 ? 1 : 0;
    const quint32 frame = (leading << 31) | (high << 19) | (low << 7) | (trailing << 6);
    QByteArray wiegand(1, char(26));
    for (int shift = 24; shift >= 0; shift -= 8)
        wiegand.append(char((frame >> shift) & 0xFF));
    QByteArray bcd(1, char(4 * code.size()));
    for (qsizetype i = 0; i < code.size(); i += 2) {
        const int first = code[i].digitValue();
        const int second = i + 1 < code.size() ? code[i + 1].digitValue() : 0;
        bcd.append(char((first << 4) | second));
    }
    return QPair {QString::fromLatin1(wiegand.toBase64()), QString::fromLatin1(bcd.toBase64())};
}

QString tagOf(const QString &code)
{
    QString tag = code.toUpper();
    tag.remove(QRegularExpression(QStringLiteral("\\s")));
    return tag;
}

DemoResponse saveDriverId(DemoState &state, const DemoRequest &request)
{
    const ChangeForm form = changeForm(request);
    auto admitted = changeSubject(state, request, form);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const Subject subject = std::get<Subject>(admitted);
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    // Every account's tags are compared below: made first, as making one
    // later would move the rows held here.
    for (const DemoAccount &other : state.accounts())
        pages.user(other);
    DemoAccountUser &user = pages.user(*subject.account);
    const QString rowId = form.value(u"driverid_id"_qs);
    DemoAccountDriverId *existing = rowOf(user.driverIds, rowId);
    if (!rowId.isEmpty() && !existing)
        return jsonError(404, QStringLiteral("not_found"));
    const QString type = form.value(u"data_type"_qs);
    const QString code = form.value(u"stored_code"_qs).trimmed();
    if (!offers(kDriverIdTypes, type))
        return jsonError(400, QStringLiteral("invalid_type"));
    const std::optional<QPair<QString, QString>> derived = driverIdData(type, code);
    if (code.isEmpty() || !derived)
        return jsonError(400, QStringLiteral("invalid_code"));
    // A client that sends the raw values must derive them as the platform
    // does; the page's own form leaves them to the platform.
    if (form.has(u"data"_qs)
        && (derived->first != form.value(u"data"_qs)
            || derived->second != form.value(u"data_2"_qs)))
        return jsonError(400, QStringLiteral("invalid_data"));
    bool taken = tagOf(code) == kTakenTag;
    for (const DemoAccount &other : state.accounts()) {
        for (const DemoAccountDriverId &each : pages.user(other).driverIds)
            taken = taken || (&each != existing && tagOf(each.storedCode) == tagOf(code));
    }
    if (taken)
        return jsonError(409, QStringLiteral("duplicate_tag"));
    DemoAccountDriverId driverId {existing ? existing->id : pages.nextRowId++, type, code,
                                  derived->first, derived->second};
    if (existing)
        *existing = driverId;
    else
        user.driverIds.append(driverId);
    return fragmentResponse(state, *subject.account, request, driverIdsFragment);
}

DemoResponse deleteRow(DemoState &state, const DemoRequest &request, const QString &idKey)
{
    const ChangeForm form = changeForm(request);
    auto admitted = changeSubject(state, request, form);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<Subject>(admitted).account;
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
    return removeRow(user.driverIds, id)
        ? fragmentResponse(state, account, request, driverIdsFragment)
        : jsonError(404, QStringLiteral("not_found"));
}

DemoResponse scopeSearch(DemoState &state, const DemoRequest &request)
{
    if (!state.sessionAccount(request))
        return loginRedirect(request);
    const QString query = request.queryValue(QStringLiteral("q")).value_or(QString()).trimmed();
    QString options;
    for (const Scope &scope : kScopes) {
        const QString label = QString::fromUtf8(scope.label);
        const QString detail = QString::fromUtf8(scope.detail);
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

// --- History, answers and media ---

struct Prestart
{
    qint64 id;
    const char *when;
    const char *asset;
    const char *check;
    const char *result;
};

// A user's pre-starts: ids are the user id times 100 plus 1 to 3.
QList<Prestart> prestartsOf(qint64 websiteUserId)
{
    const qint64 base = websiteUserId * 100;
    return {
        {base + 1, "18 Dec 2026 06:42", "Hino 500 · BNE-101", "Daily truck check", "Passed"},
        {base + 2, "17 Dec 2026 06:35", "Hino 500 · BNE-101", "Daily truck check",
         "Failed: left indicator"},
        {base + 3, "12 Dec 2026 14:10", "CAT 320 Excavator · BNE-301", "Plant check", "Passed"},
    };
}

std::optional<Prestart> prestart(qint64 id)
{
    for (const Prestart &each : prestartsOf(id / 100)) {
        if (each.id == id)
            return each;
    }
    return std::nullopt;
}

QString answersPath(qint64 id)
{
    return QStringLiteral("%1?pre_start_history_id=%2&return_to=%3")
        .arg(DemoAccountPages::kAnswersPath, QString::number(id),
             QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("/profile/?tab=history"))));
}

QString prestartTable(qint64 websiteUserId)
{
    QString rows;
    for (const Prestart &each : prestartsOf(websiteUserId))
        rows += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td><a href=\"%1\">View</a></td></tr>")
                    .arg(escapeHtml(answersPath(each.id)), QString::fromUtf8(each.when),
                         QString::fromUtf8(each.asset), QString::fromUtf8(each.check),
                         QString::fromUtf8(each.result));
    return QStringLiteral("<table class=\"data\"><thead><tr><th>Date</th><th>Asset</th><th>Check"
                          "</th><th>Result</th><th>Actions</th></tr></thead><tbody>%1</tbody>"
                          "</table>")
        .arg(rows);
}

QString driverIdTable(const DemoAccountUser &user)
{
    QString rows;
    for (const DemoAccountDriverId &driverId : user.driverIds)
        rows += QStringLiteral("<tr><td>%1</td><td>Hino 500 · BNE-101</td><td>16 Dec 2026 07:02"
                               "</td></tr>")
                    .arg(escapeHtml(driverId.storedCode));
    return QStringLiteral("<table class=\"data\"><thead><tr><th>Driver ID</th><th>Asset</th>"
                          "<th>Used</th></tr></thead><tbody>%1</tbody></table>")
        .arg(rows);
}

// What "Download pre-start history" saves: a page of its own, with the
// platform's page chrome around the table.
DemoResponse historyDownload(const DemoAccount &account)
{
    const QString page
        = QStringLiteral(
              "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Pre-start "
              "history"
              "</title><style>body{background:#fff;font-family:sans-serif}</style>"
              "<script>window.print && void 0;</script></head><body><header>Corvessen</header>"
              "<nav class=\"navbar\"><a href=\"/\">Home</a></nav><main><h1>Pre-start history of "
              "%1</h1>"
              "<form><input type=\"hidden\" name=\"website_user_id\" value=\"%2\">"
              "<input type=\"password\" name=\"secret\" value=\"not shown\">"
              "<label>Include failed checks <input type=\"checkbox\" name=\"failed\" "
              "checked></label>"
              "<label>Include archived checks <input type=\"checkbox\" name=\"archived\"></label>"
              "<label>Period <select name=\"period\"><option>Last 30 days</option>"
              "<option selected>Last 90 days</option></select></label>"
              "<button type=\"submit\">Refresh</button></form>%3</main><footer>Printed from the "
              "platform</footer></body></html>")
              .arg(escapeHtml(account.name), QString::number(account.websiteUserId),
                   prestartTable(account.websiteUserId));
    DemoResponse response = DemoResponse::html(page);
    response.setHeader("Content-Disposition",
                       "attachment; filename=\"pre-start-history-"
                           + QByteArray::number(account.websiteUserId) + ".html\"");
    return response;
}

DemoResponse history(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *viewer = state.sessionAccount(request);
    if (!viewer)
        return loginRedirect(request);
    const QString asked = request.queryValue(QStringLiteral("website_user_id")).value_or(QString());
    const DemoAccount *subject = state.account(asked.toLongLong());
    if (!subject || (subject != viewer && !viewer->isSuperuser))
        return DemoResponse::html(
            framedPage(QStringLiteral("History"),
                       QStringLiteral("<p class=\"empty\">No history to show.</p>")));
    if (request.queryValue(QStringLiteral("action")) == u"download")
        return historyDownload(*subject);
    const DemoAccountUser &user = state.feature<DemoAccountPages>().user(*subject);
    const QString content
        = QStringLiteral(
              "<div class=\"alert alert-info\">Pre-start checks and driver ID use of the last 90 "
              "days.</div><p><a href=\"mailto:support@corvessen.test\">Ask about this history</a>"
              "</p><div id=\"nav-pre-start\"><h2>Pre-starts</h2><p><a class=\"btn\" "
              "href=\"%1?website_user_id=%2&amp;action=download\">Download pre-start history</a>"
              "</p>%3</div><div id=\"nav-driver-id\"><h2>Driver ID use</h2>%4</div>")
              .arg(DemoAccountPages::kHistoryPath, QString::number(subject->websiteUserId),
                   prestartTable(subject->websiteUserId), driverIdTable(user));
    return paddedPage(DemoResponse::html(framedPage(QStringLiteral("History"), content)),
                      state.feature<DemoAccountPages>().pagePadding);
}

DemoResponse answers(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *viewer = state.sessionAccount(request);
    if (!viewer)
        return loginRedirect(request);
    const qint64 id = request.queryValue(QStringLiteral("pre_start_history_id"))
                          .value_or(QString())
                          .toLongLong();
    const std::optional<Prestart> record = prestart(id);
    if (!record || (id / 100 != viewer->websiteUserId && !viewer->isSuperuser))
        return DemoResponse::error(404, QStringLiteral("No such pre-start."));
    const QString number = QString::number(id);
    const QString content
        = QStringLiteral(
              "<h1>%1</h1><dl><dt>Asset</dt><dd>%2</dd><dt>Completed</dt><dd>%3</dd><dt>Result</dt>"
              "<dd>%4</dd></dl>"
              "<div class=\"question\"><h3>Tyres and wheels</h3><div class=\"question-body\">"
              "<p>No damage, pressures checked.</p><img class=\"answer-photo\" src=\"%5%6-1.jpg\" "
              "alt=\"Front tyre\"></div></div>"
              "<div class=\"question\"><h3>Lights and indicators</h3><div class=\"question-body\">"
              "<p>All working.</p><img class=\"answer-photo\" src=\"%5%6-2.jpg\" alt=\"Rear "
              "lights\"></div></div>"
              "<div class=\"question\"><h3>Fit for work</h3><div class=\"question-body\"><p>Yes"
              "</p></div></div>"
              "<div class=\"signature\"><h3>Operator signature</h3><img alt=\"Signature Image\" "
              "src=\"%7%6.png\"></div>")
              .arg(QString::fromUtf8(record->check), QString::fromUtf8(record->asset),
                   QString::fromUtf8(record->when), QString::fromUtf8(record->result),
                   kAnswerPhotos, number, kSignatures);
    DemoResponse response
        = DemoResponse::html(framedPage(QString::fromUtf8(record->check), content));
    response.setHeader("Content-Disposition",
                       "inline; filename=\"pre-start-" + number.toLatin1() + ".html\"");
    return response;
}

// Signs the media addresses that a redirect sends to another origin.
struct MediaSigningKey
{
    QByteArray key;
};

QByteArray mediaSignature(DemoState &state, const QString &path)
{
    QByteArray &key = state.routeState<MediaSigningKey>().key;
    if (key.isEmpty()) {
        key.resize(32);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    }
    return QMessageAuthenticationCode::hash(path.toUtf8(), key, QCryptographicHash::Sha256).toHex();
}

// Whether the request may read a file of `owner`: with the owner's (or a
// superuser's) session, or with the signed address a redirect handed out.
bool mayRead(DemoState &state, const DemoRequest &request, qint64 owner)
{
    if (const DemoAccount *viewer = state.sessionAccount(request))
        return viewer->websiteUserId == owner || viewer->isSuperuser;
    const QByteArray signature
        = request.queryValue(QStringLiteral("signature")).value_or(QString()).toLatin1();
    return !signature.isEmpty()
        && constantTimeEquals(signature, mediaSignature(state, request.path));
}

// The test's redirects of a document, before it is answered.
std::optional<DemoResponse> documentRedirect(DemoState &state, const DemoRequest &request)
{
    const DemoAccountPages &pages = state.feature<DemoAccountPages>();
    switch (pages.documentRedirect) {
    case DemoDocumentRedirect::none:
        return std::nullopt;
    case DemoDocumentRedirect::toStatic:
        return DemoResponse::redirect(QStringLiteral("/static/") + request.path.mid(7));
    case DemoDocumentRedirect::toLocalhost: {
        if (request.queryValue(QStringLiteral("signature")))
            return std::nullopt;
        const QString port = QString::fromLatin1(request.header("host")).section(u':', 1);
        return DemoResponse::redirect(
            QStringLiteral("https://localhost:%1%2?signature=%3")
                .arg(port, QString::fromLatin1(QUrl::toPercentEncoding(request.path, "/")),
                     QString::fromLatin1(mediaSignature(state, request.path))));
    }
    case DemoDocumentRedirect::fourDeep: {
        const int hop = request.queryValue(QStringLiteral("hop")).value_or(QString()).toInt();
        if (hop >= 4)
            return std::nullopt;
        return DemoResponse::redirect(
            QString::fromLatin1(QUrl::toPercentEncoding(request.path, "/"))
            + QStringLiteral("?hop=%1").arg(hop + 1));
    }
    }
    return std::nullopt;
}

DemoResponse fileResponse(DemoState &state, const DemoAccountDocument &document)
{
    DemoResponse response;
    response.setHeader("Content-Type", document.contentType);
    const QByteArray encoded = QUrl::toPercentEncoding(document.fileName);
    QByteArray fallback = document.fileName.toLatin1();
    fallback.replace('"', '_');
    response.setHeader("Content-Disposition",
                       "inline; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded);
    switch (state.feature<DemoAccountPages>().documentOversize) {
    case DemoDocumentOversize::none:
        response.body = document.bytes;
        break;
    case DemoDocumentOversize::declared:
        response.stream = DemoBodyStream {
            {QByteArray(64 * 1024, 'x')}, std::chrono::milliseconds(0), qint64(52'428'801)};
        break;
    case DemoDocumentOversize::streamed: {
        const QByteArray mebibyte(1024 * 1024, 'x');
        response.stream = DemoBodyStream {QList<QByteArray>(51, mebibyte),
                                          std::chrono::milliseconds(0), std::nullopt};
        break;
    }
    }
    return response;
}

DemoResponse qualificationDocument(DemoState &state, const DemoRequest &request)
{
    const qint64 id = request.pathParameter(QStringLiteral("id")).toLongLong();
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    for (const DemoAccount &account : state.accounts()) {
        for (const DemoAccountQualification &qualification : pages.user(account).qualifications) {
            if (qualification.id != id || !qualification.document
                || qualification.document->fileName
                    != request.pathParameter(QStringLiteral("name")))
                continue;
            if (!mayRead(state, request, account.websiteUserId))
                return DemoResponse::error(403);
            if (auto moved = documentRedirect(state, request))
                return *moved;
            return fileResponse(state, *qualification.document);
        }
    }
    return DemoResponse::error(404);
}

DemoResponse prestartMedia(DemoState &state, const DemoRequest &request, bool signature)
{
    static const QRegularExpression photo(QStringLiteral("^([1-9][0-9]*)-([12])\\.jpg$"));
    static const QRegularExpression signed_(QStringLiteral("^([1-9][0-9]*)\\.png$"));
    const QRegularExpressionMatch match
        = (signature ? signed_ : photo).match(request.pathParameter(QStringLiteral("name")));
    const qint64 id = match.captured(1).toLongLong();
    if (!match.hasMatch() || !prestart(id))
        return DemoResponse::error(404);
    if (!mayRead(state, request, id / 100))
        return DemoResponse::error(403);
    if (auto moved = documentRedirect(state, request))
        return *moved;
    static const QByteArray signatureBytes = signatureImage();
    static const QByteArray firstPhoto = imageOf(QColor(70, 90, 60), "JPEG", 0);
    static const QByteArray secondPhoto = imageOf(QColor(150, 120, 40), "JPEG", 2);
    if (signature)
        return fileResponse(
            state, {request.pathParameter(QStringLiteral("name")), "image/png", signatureBytes});
    return fileResponse(state,
                        {request.pathParameter(QStringLiteral("name")), "image/jpeg",
                         match.captured(2) == u"1" ? firstPhoto : secondPhoto});
}

} // namespace

void seedAccountSections(DemoAccountUser &user, const DemoAccount &account)
{
    const qint64 base = account.websiteUserId * 100;
    // The viewer administers nothing, so its sections are read-only.
    user.editsSections = account.websiteUserId != 102;
    user.grants = {
        {base + 1, QStringLiteral("client"), QStringLiteral("1"), QStringLiteral("manager"), {}},
        {base + 2, QStringLiteral("site"), QStringLiteral("111"), QStringLiteral("operator"),
         QStringLiteral("2025-11-30T17:00")},
    };
    user.qualifications = {
        {base + 11, QStringLiteral("2"), QStringLiteral("2027-03-31"),
         QStringLiteral("LF class, assessed at the North depot."),
         fixtureDocument(QStringLiteral("forklift-licence.pdf"),
                         QStringLiteral("Forklift licence"))},
        {base + 12,
         QStringLiteral("1"),
         QStringLiteral("2025-06-30"),
         {},
         fixtureDocument(QStringLiteral("first-aid.jpg"), QStringLiteral("First aid"))},
        {base + 13,
         QStringLiteral("3"),
         QStringLiteral("2027-09-01"),
         {},
         fixtureDocument(QStringLiteral("heights-card.png"), QStringLiteral("Working at heights"))},
        {base + 14, QStringLiteral("4"), QStringLiteral("2026-12-31"),
         QStringLiteral("Induction pack for the Brisbane sites."),
         fixtureDocument(QStringLiteral("induction-pack.zip"), QStringLiteral("Site induction"))},
    };
    const QString tag
        = QStringLiteral("01A2B3C4%1").arg(account.websiteUserId, 4, 16, QChar(u'0')).toUpper();
    const QString code = QString::number(base + 45);
    const auto ibutton = driverIdData(QStringLiteral("2"), tag);
    const auto keypad = driverIdData(QStringLiteral("7"), code);
    user.driverIds = {
        {base + 21, QStringLiteral("2"), tag, ibutton->first, ibutton->second},
        {base + 22, QStringLiteral("7"), code, keypad->first, keypad->second},
    };
}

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
               [&state](const DemoRequest &request) { return saveGrant(state, request); });
    router.add("POST", DemoAccountPages::kQualificationSavePath,
               [&state](const DemoRequest &request) { return saveQualification(state, request); });
    router.add("POST", QStringLiteral("/users-2/driver-id/save/"),
               [&state](const DemoRequest &request) { return saveDriverId(state, request); });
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
                   return deleteRow(state, request, QStringLiteral("driverid_id"));
               });
    router.add("GET", DemoAccountPages::kHistoryPath,
               [&state](const DemoRequest &request) { return history(state, request); });
    router.add("GET", DemoAccountPages::kAnswersPath,
               [&state](const DemoRequest &request) { return answers(state, request); });
    router.add(
        "GET", kQualificationMedia + QStringLiteral("<id>/<name>"),
        [&state](const DemoRequest &request) { return qualificationDocument(state, request); });
    router.add(
        "GET", kAnswerPhotos + QStringLiteral("<name>"),
        [&state](const DemoRequest &request) { return prestartMedia(state, request, false); });
    router.add("GET", kSignatures + QStringLiteral("<name>"), [&state](const DemoRequest &request) {
        return prestartMedia(state, request, true);
    });
}
