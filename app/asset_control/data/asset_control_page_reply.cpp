#include "app/asset_control/data/asset_control_page_reply.h"

#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_reply_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

// A page holds at most this many rows; past it the page is refused whole.
constexpr qsizetype kMaxRows = 100;
// The nesting level of a row: in "items", in the reply.
constexpr int kRowDepth = 3;

QString utf8Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Whether UTF-8 text (valid: the parser has checked it) is longer than `max`
// UTF-16 units: a unit per code point, two beyond the first plane.
bool longerThan(std::string_view utf8, qsizetype max)
{
    if (qsizetype(utf8.size()) <= max)
        return false;
    qsizetype units = 0;
    for (const char byte : utf8) {
        const auto code = quint8(byte);
        if ((code & 0xC0) != 0x80)
            units += code >= 0xF0 ? 2 : 1;
    }
    return units > max;
}

bool hasControl(std::string_view utf8)
{
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char byte) { return quint8(byte) < 32 || byte == 127; });
}

// Qt's parser refuses deeper documents, and so does the platform client's
// check: the walk stands in for that check.
constexpr int kMaxNesting = 1024;

error_code qtValue(od::value value, QJsonValue &out, int depth);

// An object at nesting level `depth` as Qt's reader holds it: a repeated
// key's last value.
error_code qtObject(od::object object, QJsonObject &out, int depth)
{
    for (auto field : object) {
        std::string_view key;
        SIMDJSON_TRY(detail::readJsonKey(field, key));
        const QString name = utf8Text(key);
        od::value member;
        SIMDJSON_TRY(field.value().get(member));
        QJsonValue held;
        SIMDJSON_TRY(qtValue(member, held, depth + 1));
        out.insert(name, held);
    }
    return SUCCESS;
}

// A value at nesting level `depth` as Qt's reader holds it: integers that
// fit 64 bits as integers, other numbers as doubles.
error_code qtValue(od::value value, QJsonValue &out, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    const bool nested = type == od::json_type::object || type == od::json_type::array;
    if (nested && depth > kMaxNesting)
        return simdjson::DEPTH_ERROR;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        QJsonObject members;
        SIMDJSON_TRY(qtObject(object, members, depth));
        out = members;
        return SUCCESS;
    }
    case od::json_type::array: {
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        QJsonArray items;
        for (auto element : array) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            QJsonValue held;
            SIMDJSON_TRY(qtValue(item, held, depth + 1));
            items.append(held);
        }
        out = items;
        return SUCCESS;
    }
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(detail::readJsonText(value, text, plain));
        out = utf8Text(text);
        return SUCCESS;
    }
    case od::json_type::number: {
        std::variant<qint64, double> number;
        SIMDJSON_TRY(detail::readJsonNumber(value, number));
        std::visit([&out](auto held) { out = held; }, number);
        return SUCCESS;
    }
    case od::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        out = truth;
        return SUCCESS;
    }
    case od::json_type::null:
        SIMDJSON_TRY(detail::readJsonNull(value));
        out = QJsonValue(QJsonValue::Null);
        return SUCCESS;
    }
    return simdjson::INCORRECT_TYPE;
}

// The snapshot's bounds checked on its text, as checkAssetControlSnapshot
// checks Qt's object: visits, depth, text, list and object sizes and keys.
// Nothing is refused here: a snapshot out of bounds is read again through
// Qt's object, which refuses it with the sentence of the first rule it
// breaks. A repeated key needs no care: Qt's object keeps its last value, so
// it holds fewer values than the text, each of them checked here, and the
// identities are the last ones too.
class SnapshotWalk
{
public:
    // `depth`: the snapshot's nesting level in the reply.
    SnapshotWalk(AssetControlSnapshotText &found, int depth)
        : m_found(found)
        , m_depth(depth)
    { }

    error_code walk(od::value value)
    {
        m_found.checked = true;
        return visit(value, 0, nullptr);
    }

private:
    error_code visit(od::value value, int depth, QJsonValue *identity)
    {
        if (++m_visits > 5000 || depth > 12)
            m_found.checked = false;
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        const bool nested = type == od::json_type::object || type == od::json_type::array;
        if (nested && m_depth + depth > kMaxNesting)
            return simdjson::DEPTH_ERROR;
        // Identities are scalars; anything else is left to Qt's rules.
        if (nested && identity)
            m_found.checked = false;
        switch (type) {
        case od::json_type::object: {
            od::object object;
            SIMDJSON_TRY(value.get_object().get(object));
            return visitObject(object, depth);
        }
        case od::json_type::array: {
            od::array array;
            SIMDJSON_TRY(value.get_array().get(array));
            qsizetype count = 0;
            for (auto element : array) {
                od::value item;
                SIMDJSON_TRY(element.get(item));
                SIMDJSON_TRY(visit(item, depth + 1, nullptr));
                ++count;
            }
            if (count > 1000)
                m_found.checked = false;
            return SUCCESS;
        }
        case od::json_type::string: {
            std::string_view text;
            bool plain = false;
            SIMDJSON_TRY(detail::readJsonText(value, text, plain));
            if (longerThan(text, 16000) || text.find('\0') != std::string_view::npos)
                m_found.checked = false;
            if (identity)
                *identity = utf8Text(text);
            return SUCCESS;
        }
        default:
            break;
        }
        if (!identity)
            return detail::validateJsonValue(value, m_depth + depth);
        return qtValue(value, *identity, m_depth + depth);
    }

    error_code visitObject(od::object object, int depth)
    {
        qsizetype count = 0;
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(detail::readJsonKey(field, key));
            if (longerThan(key, 200) || hasControl(key))
                m_found.checked = false;
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            SIMDJSON_TRY(visit(member, depth + 1, depth == 0 ? identitySlot(key) : nullptr));
            ++count;
        }
        if (count > 256)
            m_found.checked = false;
        return SUCCESS;
    }

    QJsonValue *identitySlot(std::string_view key)
    {
        static constexpr std::string_view kKeys[] = {"id", "client_id", "customer_id", "site_id"};
        for (std::size_t index = 0; index < std::size(kKeys); ++index) {
            if (key == kKeys[index])
                return &m_found.identity[index];
        }
        return nullptr;
    }

    AssetControlSnapshotText &m_found;
    const int m_depth;
    int m_visits = 0;
};

// A row as read from the text: its members, but for a snapshot object what
// the walk found of it.
struct Row
{
    bool object = false;
    AssetControlAssetValues values;
    std::optional<AssetControlSnapshotText> snapshot;
};

class PageWalk
{
public:
    PageWalk(const QByteArray &text, od::document &document)
        : m_text(text)
        , m_document(document)
    { }

    // A row at nesting level kRowDepth. Members a row does not read are
    // only checked.
    error_code readRow(od::value value, Row &row)
    {
        od::json_type type;
        SIMDJSON_TRY(value.type().get(type));
        row.object = type == od::json_type::object;
        if (!row.object)
            return detail::validateJsonValue(value, kRowDepth);
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(detail::readJsonKey(field, key));
            od::value member;
            SIMDJSON_TRY(field.value().get(member));
            QJsonValue *slot = row.values.slot(QByteArrayView(key.data(), qsizetype(key.size())));
            if (!slot) {
                SIMDJSON_TRY(detail::validateJsonValue(member, kRowDepth + 1));
                continue;
            }
            od::json_type memberType;
            SIMDJSON_TRY(member.type().get(memberType));
            // A repeated member counts as sent last.
            if (slot == &row.values.snapshot && memberType == od::json_type::object) {
                *slot = QJsonValue(QJsonValue::Undefined);
                SIMDJSON_TRY(readSnapshot(member, row.snapshot.emplace()));
                continue;
            }
            if (slot == &row.values.snapshot)
                row.snapshot.reset();
            SIMDJSON_TRY(qtValue(member, *slot, kRowDepth + 1));
        }
        return SUCCESS;
    }

private:
    error_code readSnapshot(od::value value, AssetControlSnapshotText &found)
    {
        const char *start = value.raw_json_token().data();
        SIMDJSON_TRY(SnapshotWalk(found, kRowDepth + 1).walk(value));
        const char *next = nullptr;
        SIMDJSON_TRY(m_document.current_location().get(next));
        while (next > start
               && (next[-1] == ' ' || next[-1] == '\t' || next[-1] == '\n' || next[-1] == '\r'))
            --next;
        found.reply = m_text;
        found.offset = start - m_text.constData();
        found.length = next - start;
        return SUCCESS;
    }

    const QByteArray &m_text;
    od::document &m_document;
};

od::parser &threadParser()
{
    thread_local od::parser parser;
    return parser;
}

} // namespace

struct AssetControlPageReply::Rows
{
    // "items" when it is no list.
    QJsonValue other {QJsonValue::Undefined};
    bool list = false;
    qsizetype count = 0;
    std::vector<Row> rows;
    // Qt's reading of the whole reply, where the walk cannot read it.
    std::optional<QJsonObject> whole;

    error_code read(const QByteArray &text, qsizetype size, QJsonObject &envelope);
};

error_code AssetControlPageReply::Rows::read(const QByteArray &text, qsizetype size,
                                             QJsonObject &envelope)
{
    od::document document;
    SIMDJSON_TRY(threadParser()
                     .iterate(text.constData(), std::size_t(size), std::size_t(text.capacity()))
                     .get(document));
    od::object root;
    SIMDJSON_TRY(document.get_object().get(root));
    PageWalk walk(text, document);
    for (auto field : root) {
        std::string_view key;
        SIMDJSON_TRY(detail::readJsonKey(field, key));
        const QString name = utf8Text(key);
        od::value member;
        SIMDJSON_TRY(field.value().get(member));
        if (key != "items") {
            QJsonValue held;
            SIMDJSON_TRY(qtValue(member, held, 2));
            envelope.insert(name, held);
            continue;
        }
        // A repeated "items" counts as sent last.
        rows.clear();
        count = 0;
        other = QJsonValue(QJsonValue::Undefined);
        od::json_type type;
        SIMDJSON_TRY(member.type().get(type));
        list = type == od::json_type::array;
        if (!list) {
            SIMDJSON_TRY(qtValue(member, other, 2));
            continue;
        }
        od::array items;
        SIMDJSON_TRY(member.get_array().get(items));
        for (auto element : items) {
            od::value item;
            SIMDJSON_TRY(element.get(item));
            if (++count > kMaxRows) {
                SIMDJSON_TRY(detail::validateJsonValue(item, kRowDepth));
                continue;
            }
            SIMDJSON_TRY(walk.readRow(item, rows.emplace_back()));
        }
    }
    // Nothing may follow the object.
    const char *trailing = nullptr;
    return document.current_location().get(trailing) ? SUCCESS : simdjson::TRAILING_CONTENT;
}

AssetControlPageReply::AssetControlPageReply(const QByteArray &body)
    : m_rows(std::make_unique<Rows>())
{
    // The walk reads every token as the platform client's check does (Qt's
    // reader takes text that is not JSON), so the check runs only on what
    // the walk could not read: it refuses it, or it is a document only
    // Qt's reader holds (an integer beyond 64 bits).
    const QByteArray text = detail::paddedJsonText(body);
    if (m_rows->read(text, body.size(), m_envelope) == SUCCESS)
        return;
    detail::requireJsonObjectText(body);
    m_rows = std::make_unique<Rows>();
    m_envelope = {};
    m_rows->whole = QJsonDocument::fromJson(body).object();
    m_envelope = *m_rows->whole;
    m_envelope.remove(QStringLiteral("items"));
}

AssetControlPageReply::~AssetControlPageReply() = default;

AssetControlPage AssetControlPageReply::read() const
{
    if (m_rows->whole)
        return AssetControlPage::fromJson(*m_rows->whole);
    const Rows &rows = *m_rows;
    return AssetControlPage::fromJson(m_envelope, [&rows] {
        if (!rows.list)
            AssetControlJson::list(rows.other, kMaxRows);
        if (rows.count > kMaxRows)
            AssetControlJson::fail("Invalid asset control response list.");
        AssetControlPageItems items(qsizetype(rows.rows.size()));
        for (const Row &row : rows.rows) {
            if (!row.object)
                AssetControlJson::fail("Invalid asset control response object.");
            items.add(
                AssetControlAsset::fromJson(row.values, row.snapshot ? &*row.snapshot : nullptr));
        }
        return items.take();
    });
}
