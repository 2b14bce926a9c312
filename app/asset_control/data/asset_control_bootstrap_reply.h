#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>

// A bootstrap reply read from its text with simdjson: its thousands of
// scopes are read by the bootstrap's own rules without Qt's objects, which
// cost more than the rest of the reading together.
class AssetControlBootstrapReply
{
public:
    // Throws LiveMapException, as the platform client does, unless `body`
    // is one JSON object.
    explicit AssetControlBootstrapReply(const QByteArray &body);
    ~AssetControlBootstrapReply();
    AssetControlBootstrapReply(const AssetControlBootstrapReply &) = delete;
    AssetControlBootstrapReply &operator=(const AssetControlBootstrapReply &) = delete;

    // Every member of the reply but "scopes", for the envelope's checks.
    const QJsonObject &envelope() const { return m_envelope; }
    // AssetControlBootstrap::fromJson of the whole reply; throws its
    // AssetControlFormatException.
    AssetControlBootstrap read() const;

private:
    struct Tree;
    std::unique_ptr<Tree> m_tree;
    QJsonObject m_envelope;
};
