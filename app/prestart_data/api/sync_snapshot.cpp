#include "app/prestart_data/api/sync_snapshot.h"

#include "toolkit/foundation/simdjson_text.h"

#include <simdjson.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace {

namespace dom = simdjson::dom;
using Type = dom::element_type;

[[noreturn]] void reject(const QString &where, const char *what)
{
    throw SnapshotFormatException((where + u' ' + QLatin1StringView(what)).toStdString());
}

QString textOf(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// One object of the document and where it is, for the error's text.
class Fields
{
public:
    Fields(dom::object object, QString where)
        : m_object(object)
        , m_where(std::move(where))
    { }

    QString where(const char *key) const
    {
        return m_where.isEmpty() ? QLatin1StringView(key) : m_where + u'.' + QLatin1StringView(key);
    }

    // The member when present and not null.
    std::optional<dom::element> value(const char *key) const
    {
        dom::element element;
        if (m_object.at_key(key).get(element) != simdjson::SUCCESS || element.is_null())
            return std::nullopt;
        return element;
    }

    bool has(const char *key) const
    {
        dom::element element;
        return m_object.at_key(key).get(element) == simdjson::SUCCESS;
    }

    std::optional<qint64> integer(const char *key) const
    {
        const auto element = value(key);
        if (!element)
            return std::nullopt;
        return integerOf(*element, where(key));
    }

    qint64 requiredInteger(const char *key) const
    {
        const auto number = integer(key);
        if (!number)
            reject(where(key), "is required");
        return *number;
    }

    std::optional<QString> text(const char *key) const
    {
        const auto element = value(key);
        if (!element)
            return std::nullopt;
        if (element->type() != Type::STRING)
            reject(where(key), "must be text");
        return textOf(std::string_view(*element));
    }

    bool boolean(const char *key, bool fallback) const
    {
        const auto element = value(key);
        if (!element)
            return fallback;
        if (element->type() != Type::BOOL)
            reject(where(key), "must be true or false");
        return bool(*element);
    }

    std::optional<double> number(const char *key) const
    {
        const auto element = value(key);
        if (!element)
            return std::nullopt;
        switch (element->type()) {
        case Type::INT64:
            return double(int64_t(*element));
        case Type::UINT64:
            return double(uint64_t(*element));
        case Type::DOUBLE:
            return double(*element);
        default:
            reject(where(key), "must be a number");
        }
    }

    // A text parsed as ISO 8601; a text that does not parse is none.
    std::optional<QDateTime> dateTime(const char *key) const
    {
        const auto raw = text(key);
        if (!raw)
            return std::nullopt;
        const QDateTime time = QDateTime::fromString(*raw, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        return time;
    }

    std::optional<Fields> object(const char *key) const
    {
        const auto element = value(key);
        if (!element)
            return std::nullopt;
        if (element->type() != Type::OBJECT)
            reject(where(key), "must be an object");
        return Fields(dom::object(*element), where(key));
    }

    // A missing or null array reads as empty.
    template<typename Read> auto objects(const char *key, Read read) const
    {
        QList<decltype(read(std::declval<Fields>()))> records;
        const auto element = value(key);
        if (!element)
            return records;
        if (element->type() != Type::ARRAY)
            reject(where(key), "must be an array");
        int index = 0;
        for (dom::element item : dom::array(*element)) {
            const QString at = where(key) + QStringLiteral("[%1]").arg(index++);
            if (item.type() != Type::OBJECT)
                reject(at, "must be an object");
            records.append(read(Fields(dom::object(item), at)));
        }
        return records;
    }

    std::optional<QList<qint64>> integersOrNone(const char *key) const
    {
        const auto element = value(key);
        if (!element)
            return std::nullopt;
        if (element->type() != Type::ARRAY)
            reject(where(key), "must be an array");
        QList<qint64> numbers;
        int index = 0;
        for (dom::element item : dom::array(*element))
            numbers.append(integerOf(item, where(key) + QStringLiteral("[%1]").arg(index++)));
        return numbers;
    }

    QList<qint64> integers(const char *key) const
    {
        return integersOrNone(key).value_or(QList<qint64>());
    }

    QStringList serials(const char *key) const
    {
        QStringList texts;
        const auto element = value(key);
        if (!element)
            return texts;
        if (element->type() != Type::ARRAY)
            reject(where(key), "must be an array");
        for (dom::element item : dom::array(*element))
            texts.append(serialText(item));
        return texts;
    }

    // The raw member, of any type, when present and not null.
    std::optional<dom::element> any(const char *key) const { return value(key); }

private:
    // As Qt's reader holds it: 7.0 is the integer 7, 2^63 no integer.
    static qint64 integerOf(dom::element element, const QString &where)
    {
        const std::optional<qint64> integer = simdjsontext::heldInteger(element);
        if (!integer)
            reject(where, "must be an integer");
        return *integer;
    }

    static QString serialText(dom::element item)
    {
        switch (item.type()) {
        case Type::STRING:
            return textOf(std::string_view(item));
        case Type::INT64:
            return QString::number(int64_t(item));
        case Type::UINT64:
            return QString::number(uint64_t(item));
        case Type::DOUBLE:
            return QString::number(double(item), 'g', 17);
        case Type::NULL_VALUE:
            return QStringLiteral("null");
        case Type::BOOL:
            return bool(item) ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return textOf(simdjson::minify(item));
        }
    }

    dom::object m_object;
    QString m_where;
};

std::optional<QString> usableImageUrl(const Fields &fields)
{
    const auto element = fields.any("image_main_url");
    if (!element || element->type() != Type::STRING)
        return std::nullopt;
    const QString text = textOf(std::string_view(*element));
    if (text.size() > 4096)
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

SnapshotAsset readAsset(const Fields &f)
{
    SnapshotAsset asset;
    asset.id = f.requiredInteger("id");
    asset.assetReference = f.text("asset_reference").value_or(QString());
    asset.assetName = f.text("asset_name").value_or(QString());
    asset.imageUrl = usableImageUrl(f);
    asset.siteName = f.text("site_name");
    asset.customerName = f.text("customer_name");
    asset.clientId = f.integer("client_id");
    if (asset.clientId)
        asset.clientLabel = QString::number(*asset.clientId);
    asset.siteId = f.integer("site_id");
    asset.customerId = f.integer("customer_id");
    asset.guideIds = f.integers("guide_ids");
    asset.serials = f.serials("serials");
    asset.trackerSerials = f.serials("tracker_serials");
    asset.qualificationIds = f.integers("qualification_ids");
    asset.includeLinkedQualifications = f.boolean("include_linked_qualifications", false);
    asset.offlineEligible = f.boolean("offline_eligible", true);
    if (const auto status = f.any("pre_start_status"); status && status->type() == Type::STRING)
        asset.preStartStatus = textOf(std::string_view(*status));
    asset.hourMeter = f.number("hour_meter");
    if (const auto meters = f.number("meters")) {
        const double whole = std::trunc(*meters);
        if (!(std::abs(whole) < 9.2e18))
            reject(f.where("meters"), "is out of range");
        asset.meters = qint64(whole);
    }
    return asset;
}

// A setting of a checklist or a question; a missing or null member keeps
// the field's default.
void readSetting(const Fields &f, const char *key, bool &field)
{
    field = f.boolean(key, field);
}

void readSetting(const Fields &f, const char *key, QString &field)
{
    field = f.text(key).value_or(field);
}

SnapshotQuestion readQuestion(const Fields &f)
{
    SnapshotQuestion question;
    question.id = f.requiredInteger("id");
    question.questionTitle = f.text("question_title").value_or(QString());
    question.order = f.integer("order").value_or(0);
    question.questionContext = f.text("question_context");
    question.questionImageUrl = f.text("question_image_url");
    visitQuestionSwitches(question,
                          [&](const char *key, bool &field) { readSetting(f, key, field); });
    question.updatedAt = f.dateTime("updated_at");
    return question;
}

SnapshotDocument readDocument(const Fields &f)
{
    SnapshotDocument document;
    document.id = f.requiredInteger("id");
    document.documentUrl = f.text("document_url").value_or(QString());
    document.documentTitle = f.text("document_title");
    document.documentContext = f.text("document_context");
    document.requiredToBeYes = f.boolean("required_to_be_yes", false);
    return document;
}

SnapshotGuide readGuide(const Fields &f)
{
    SnapshotGuide guide;
    guide.id = f.requiredInteger("id");
    guide.title = f.text("title");
    visitGuideSettings(guide, [&](const char *key, auto &field) { readSetting(f, key, field); });
    guide.questions = f.objects("questions", readQuestion);
    guide.documents = f.objects("documents", readDocument);
    return guide;
}

SnapshotQualification readQualification(const Fields &f)
{
    SnapshotQualification qualification;
    qualification.id = f.requiredInteger("id");
    qualification.name = f.text("name");
    qualification.subQualificationIds = f.integers("sub_qualification_ids");
    qualification.directSubQualificationIds = f.integersOrNone("direct_sub_qualification_ids");
    return qualification;
}

// None for an entry without a qualification id, which is dropped.
std::optional<SnapshotHeldQualification> readHeld(const Fields &f)
{
    const auto qualificationId = f.integer("qualification_id");
    if (!qualificationId)
        return std::nullopt;
    SnapshotHeldQualification held;
    held.websiteUserId = f.requiredInteger("website_user_id");
    held.qualificationId = *qualificationId;
    held.expiry = f.dateTime("expiry");
    return held;
}

SnapshotObserver readObserver(const Fields &f)
{
    return {f.requiredInteger("id"), f.text("full_name").value_or(QString())};
}

SnapshotOperator readOperator(const Fields &f)
{
    SnapshotOperator person;
    const auto websiteUserId = f.integer("website_user_id");
    person.websiteUserId = websiteUserId ? *websiteUserId : f.requiredInteger("id");
    const auto fullName = f.text("full_name");
    person.fullName = fullName ? *fullName : f.text("name").value_or(QString());
    person.pinHash = f.text("pin_hash");
    person.pinLength = f.integer("pin_length").value_or(6);
    person.lockedUntil = f.dateTime("locked_until");
    person.assetIds = f.integersOrNone("asset_ids");
    return person;
}

SnapshotInduction readInduction(const Fields &f)
{
    return {f.requiredInteger("id"), f.text("name")};
}

SnapshotInductionRequirement readRequirement(const Fields &f)
{
    SnapshotInductionRequirement requirement;
    requirement.websiteUserId = f.requiredInteger("website_user_id");
    requirement.inductionId = f.requiredInteger("induction_id");
    requirement.nextDue = f.dateTime("next_due");
    requirement.clientIds = f.integers("client_ids");
    requirement.customerIds = f.integers("customer_ids");
    requirement.siteIds = f.integers("site_ids");
    requirement.assetIds = f.integers("asset_ids");
    return requirement;
}

// The body's top-level object; a bare value is wrapped as {"data": value}.
// None for an empty body or one that is not UTF-8 JSON.
template<typename Read>
auto readBody(const QByteArray &body, Read read)
    -> std::optional<decltype(read(std::declval<Fields>()))>
{
    if (body.isEmpty())
        return std::nullopt;
    dom::parser parser;
    dom::element root;
    if (simdjsontext::parseTree(parser, body, root) != simdjson::SUCCESS)
        return std::nullopt;
    if (root.type() == Type::OBJECT)
        return read(Fields(dom::object(root), QString()));
    // {"data": value} holds none of the members a reader asks for.
    dom::parser empty;
    dom::element wrapped;
    const simdjson::padded_string nothing(std::string_view("{}"));
    if (empty.parse(nothing).get(wrapped) != simdjson::SUCCESS)
        return std::nullopt;
    return read(Fields(dom::object(wrapped), QString()));
}

SyncSnapshot readSnapshot(const Fields &f)
{
    SyncSnapshot snapshot;
    const auto serverTime = f.text("server_time");
    if (!serverTime)
        reject(f.where("server_time"), "is required");
    snapshot.serverTime = *serverTime;
    snapshot.staleSyncWarningDays = f.integer("stale_sync_warning_days").value_or(3);
    snapshot.assets = f.objects("assets", readAsset);
    snapshot.guides = f.objects("guides", readGuide);
    if (const auto qualifications = f.object("qualifications")) {
        snapshot.qualifications = qualifications->objects("available", readQualification);
        for (const auto &held : qualifications->objects("held", readHeld)) {
            if (held)
                snapshot.heldQualifications.append(*held);
        }
    }
    snapshot.observers = f.objects("observers", readObserver);
    snapshot.operators = f.objects("operators", readOperator);
    snapshot.onlineOperators = f.objects("online_operators", readOperator);
    if (const auto inductions = f.object("inductions")) {
        snapshot.inductions = inductions->objects("available", readInduction);
        snapshot.inductionRequirements = inductions->objects("required", readRequirement);
    }
    if (const auto user = f.object("user"))
        snapshot.websiteUserId = user->integer("website_user_id");
    if (const auto handset = f.object("handset")) {
        snapshot.kioskAssetNamed = handset->has("kiosk_asset_id");
        snapshot.kioskAssetId = handset->integer("kiosk_asset_id");
    }
    if (const auto capabilities = f.object("capabilities")) {
        const auto value = capabilities->any("native_live_prestarts");
        if (const std::optional<qint64> held
            = value ? simdjsontext::heldInteger(*value) : std::nullopt)
            snapshot.nativeLivePrestarts = *held;
    }
    return snapshot;
}

EligibilityResult readEligibility(const Fields &f)
{
    EligibilityResult result;
    result.id = f.requiredInteger("id");
    if (const auto asset = f.any("asset"); asset && asset->type() == Type::OBJECT)
        result.asset = readAsset(Fields(dom::object(*asset), f.where("asset")));
    result.guides = f.objects("guides", readGuide);
    f.boolean("offline_eligible", true);
    f.text("server_time");
    return result;
}

} // namespace

QString SnapshotOperator::toString() const
{
    return QStringLiteral("SnapshotOperator(%1)").arg(websiteUserId);
}

std::optional<SyncSnapshot> SyncSnapshot::fromJson(const QByteArray &body)
{
    return readBody(body, readSnapshot);
}

std::optional<EligibilityResult> EligibilityResult::fromJson(const QByteArray &body)
{
    return readBody(body, readEligibility);
}
