#include "app/asset_control/data/asset_control_bootstrap_reply.h"

#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/simdjson_qt_value.h"
#include "toolkit/foundation/simdjson_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

struct AssetControlBootstrapReply::Tree
{
    QByteArray text;
    simdjson::dom::parser parser;
    std::optional<element> scopes;
    // Qt's reading of the whole reply, where the tree cannot hold a number
    // Qt reads (an integer beyond 64 bits).
    std::optional<QJsonObject> whole;
};

AssetControlBootstrapReply::AssetControlBootstrapReply(const QByteArray &body)
    : m_tree(std::make_unique<Tree>())
{
    // The parse refuses all that the platform client's check refuses (Qt's
    // reader takes text that is not JSON), to the same depth, so the check
    // runs only on what the parse did not take as an object: it refuses it,
    // or it is a document only Qt's reader holds (an integer beyond 64 bits)
    // or reads otherwise (a number that may underflow, which Qt refuses).
    m_tree->text = detail::paddedJsonText(body);
    element root;
    if (simdjsontext::mayUnderflow(std::string_view(body.constData(), std::size_t(body.size())))
        || m_tree->parser.parse(m_tree->text.constData(), std::size_t(body.size()), false).get(root)
        || root.type() != element_type::OBJECT) {
        detail::requireJsonObjectText(body);
        m_tree->whole = QJsonDocument::fromJson(body).object();
        m_envelope = *m_tree->whole;
        m_envelope.remove(QStringLiteral("scopes"));
        return;
    }
    const simdjson::dom::object members = root.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair member : members) {
        if (member.key == "scopes") {
            m_tree->scopes = member.value;
            continue;
        }
        m_envelope.insert(textOf(member.key), qtJsonValue(member.value));
    }
}

AssetControlBootstrapReply::~AssetControlBootstrapReply() = default;

namespace {

QList<AssetControlScope> readScopes(const std::optional<element> &scopes,
                                    const AssetControlFeatures &features)
{
    if (!scopes || scopes->type() != element_type::ARRAY)
        AssetControlJson::fail("Invalid asset control response list.");
    const simdjson::dom::array entries = scopes->get_array().value_unsafe();
    if (entries.size() > 10000)
        AssetControlJson::fail("Invalid asset control response list.");
    AssetControlBootstrapScopes read(features, qsizetype(entries.size()));
    for (const element entry : entries) {
        if (entry.type() != element_type::OBJECT)
            AssetControlJson::fail("Invalid asset control response object.");
        const simdjson::dom::object members = entry.get_object().value_unsafe();
        AssetControlScopeValues values;
        for (const simdjson::dom::key_value_pair member : members) {
            AssetControlScopeValue *slot
                = values.slot(QByteArrayView(member.key.data(), qsizetype(member.key.size())));
            if (!slot)
                continue;
            if (member.value.type() == element_type::STRING)
                slot->setText(textOf(member.value.get_string().value_unsafe()));
            else
                slot->set(qtJsonValue(member.value));
        }
        read.add(values);
    }
    return read.take();
}

} // namespace

AssetControlBootstrap AssetControlBootstrapReply::read() const
{
    if (m_tree->whole)
        return AssetControlBootstrap::fromJson(*m_tree->whole);
    const std::optional<element> &scopes = m_tree->scopes;
    return AssetControlBootstrap::fromJson(
        m_envelope,
        [&scopes](const AssetControlFeatures &features) { return readScopes(scopes, features); });
}
