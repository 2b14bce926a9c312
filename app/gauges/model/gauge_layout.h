#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A layout or layout document member of the wrong type ("order", "hidden",
// "resolved", "tiers").
class GaugeLayoutFormatException : public AppException
{
public:
    using AppException::AppException;
};

enum class GaugeSize { small, medium, large };

// "sm", "md", "lg".
QString gaugeSizeCode(GaugeSize size);
// "Small", "Medium", "Large".
QString gaugeSizeLabel(GaugeSize size);
// The size whose code is exactly `code`; small for anything else.
GaugeSize gaugeSizeFromJson(const QJsonValue &code);

struct GaugePin
{
    QString key;
    GaugeSize size = GaugeSize::small;

    // {"k": key, "s": code}.
    QJsonObject toJson() const;
    bool operator==(const GaugePin &) const = default;
};

// Which gauges an asset pins (in order, each at a size) and which it hides.
// A key is pinned at most once and never both pinned and hidden.
class GaugeLayout
{
public:
    GaugeLayout() = default;
    // Keys are taken as they are: the caller keeps them canonical and
    // unique.
    GaugeLayout(QList<GaugePin> order, QStringList hidden);

    // A value that is not an object is the empty layout. Keys are made
    // canonical; the first pin of a key wins, a pinned key is not hidden,
    // malformed elements are skipped. Throws GaugeLayoutFormatException when
    // "order" or "hidden" is present and not a list.
    static GaugeLayout fromJson(const QJsonValue &json);
    // {"v": 1, "order": [...], "hidden": [...]}.
    QJsonObject toJson() const;

    const QList<GaugePin> &order() const { return m_order; }
    // In the order the keys were hidden.
    const QStringList &hidden() const { return m_hidden; }
    bool isHidden(const QString &key) const { return m_hiddenSet.contains(key); }
    bool isPinned(const QString &key) const;
    // The size of the key's pin; small when it is not pinned.
    GaugeSize sizeFor(const QString &key) const;
    // Its place among the pins; none when it is not pinned.
    std::optional<int> pinPosition(const QString &key) const;

    // What changed against `base`, as the per-asset scope stores it: "v" 1,
    // then "order" when the pinned keys differ, "size" for pins whose size
    // is new, "hide_add" and "hide_remove".
    QJsonObject deltaFrom(const GaugeLayout &base) const;

    bool operator==(const GaugeLayout &other) const
    {
        return m_order == other.m_order && m_hidden == other.m_hidden;
    }

private:
    void index();

    QList<GaugePin> m_order;
    QStringList m_hidden;
    QSet<QString> m_hiddenSet;
    QHash<QString, int> m_pinned;
};

// An asset's layout as the platform serves it for the signed-in user: the
// layout in force, the stored layout of each tier, and the user's rights to
// write the shared tiers.
struct GaugeLayoutDocument
{
    GaugeLayout resolved;
    // Tier name to layout JSON (or null).
    QJsonObject tiers;
    bool canWriteShared = false;
    bool canWriteClient = false;
    std::optional<QString> clientName;

    // Throws GaugeLayoutFormatException for a "resolved" or "tiers" of the
    // wrong type, or a resolved layout that is malformed.
    static GaugeLayoutDocument fromJson(const QJsonObject &json);
    // The layout the personal per-asset scope is a delta against: the first
    // stored tier of "personal_default", "shared_asset", "client_default".
    GaugeLayout assetBaseline() const;
};
