#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>

// A page of assets read from its text with simdjson: each row's snapshot,
// most of the page's bytes, is checked on the text and kept as text, to be
// made a Qt object on first use; the rest of the page is read through Qt's
// values by the page's own rules.
class AssetControlPageReply
{
public:
    // Throws LiveMapException, as the platform client does, unless `body`
    // is one JSON object.
    explicit AssetControlPageReply(const QByteArray &body);
    ~AssetControlPageReply();
    AssetControlPageReply(const AssetControlPageReply &) = delete;
    AssetControlPageReply &operator=(const AssetControlPageReply &) = delete;

    // Every member of the reply but "items", for the envelope's checks.
    const QJsonObject &envelope() const { return m_envelope; }
    // AssetControlPage::fromJson of the whole reply; throws its
    // AssetControlFormatException.
    AssetControlPage read() const;

private:
    struct Rows;
    std::unique_ptr<Rows> m_rows;
    QJsonObject m_envelope;
};
