#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// How the hub search reply, its hits' actions included, reads its values.
namespace NativeSearchJson {
// Throws LiveMapFormatException "The search reply could not be read.".
[[noreturn]] void malformed();
bool isAbsent(const QJsonValue &value);
// None when absent; else a platform id or malformed().
std::optional<QString> optionalId(const QJsonValue &value);
} // namespace NativeSearchJson

// What a hub hit lets the user do next: show it on the map, open an asset's
// history or pre-start, or open a platform page.
class NativeHubAction
{
public:
    enum class Kind { map, history, prestart, web };

    // Throws LiveMapFormatException unless the value is an object with a
    // known "kind", platform ids in "asset_id" and "client_id" where given
    // (the asset id required for history and pre-start), and for a web
    // action a "path" on the platform ("/..." and not "//...").
    static NativeHubAction fromJson(const QJsonValue &value);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &assetId() const { return m_assetId; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    const std::optional<QString> &path() const { return m_path; }

    bool operator==(const NativeHubAction &) const = default;

private:
    Kind m_kind = Kind::map;
    std::optional<QString> m_assetId;
    std::optional<QString> m_clientId;
    std::optional<QString> m_path;
};
