#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

// One member's value as Qt's JSON would hold it, with text kept as a plain
// QString: a QJsonValue of text costs several allocations, and the decoder
// takes thousands of them.
class LiveMapMemberValue
{
public:
    LiveMapMemberValue() = default;
    LiveMapMemberValue(const QJsonValue &value);
    explicit LiveMapMemberValue(QString text);

    // Missing or null.
    bool isAbsent() const;
    // The text, when the value is a string.
    const QString *text() const { return m_isText ? &m_text : nullptr; }
    QJsonValue json() const;

private:
    bool m_isText = false;
    QString m_text;
    QJsonValue m_value;
};

// The members of an asset that the fleet screens read for every asset on
// every frame (status, position, times, names), taken out of the asset's JSON
// in the pass that decodes it. The rest of the JSON is only turned into a
// QJsonObject when something asks for it.
struct LiveMapAssetMembers
{
    enum Slot {
        // Members of the asset.
        status,
        name,
        assetName,
        reference,
        assetReference,
        serialNumber,
        model,
        clientId,
        siteId,
        siteName,
        readerCapable,
        readerHasHistory,
        // Members of its "location" object.
        latitude,
        longitude,
        heading,
        speed,
        receiveTime,
        recordTime,
        recordTimeDevice,
        output1Status,
        slotCount
    };

    // Undefined where the member is missing. "status", when it is an array,
    // holds an array of its first element alone: nothing reads the rest.
    std::array<LiveMapMemberValue, slotCount> values;
    bool locationIsObject = false;
    bool locationHasIgnition = false;
    bool locationHasMovement = false;
    // "bluetooth_beacons" is a non-empty array.
    bool mayHaveBeacons = false;

    const LiveMapMemberValue &operator[](Slot slot) const { return values[slot]; }

    static std::optional<Slot> assetSlot(std::string_view key);
    static std::optional<Slot> locationSlot(std::string_view key);

    // The same members read from an asset already in Qt's form.
    static LiveMapAssetMembers of(const QJsonObject &asset);
    // Takes the "location" member (any kind) as the latest report.
    void takeLocation(const QJsonValue &location);
    // After `patch` was merged into `asset`: takes again the members it named.
    void update(const QJsonObject &asset, const QJsonObject &patch);
    // Whether takePatch() can follow `patch` without the merged asset: no
    // member it keeps is an object, which a merge would combine with the
    // asset's own.
    static bool canTakePatch(const QJsonObject &patch);
    // The members as merging `patch` into the asset leaves them.
    void takePatch(const QJsonObject &patch);
};
