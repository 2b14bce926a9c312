#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The AI panel page's state as the app accepts it: the validated copy of a
// state message of the page script. A message that is not version 1, too
// large, or without its document id and address gives the empty snapshot;
// the app starts with it and returns to it at every load.
struct AiSidebarBridgeSnapshot
{
    static constexpr int kMaxEntries = 32;
    static constexpr int kMaxDocumentId = 256;
    static constexpr int kMaxUrl = 4096;
    static constexpr int kMaxAgent = 64;

    bool ready = false;
    bool available = false;
    bool open = false;
    bool docked = false;
    // Already clamped to the sidebar's width range.
    std::optional<qreal> savedWidth;
    bool reviewExpanded = false;
    QString agent;
    QString documentId;
    QString url;

    // A state message as the page bridge delivers it (JSON as variants).
    // Never throws.
    static AiSidebarBridgeSnapshot fromMessage(const QVariant &message);

    bool operator==(const AiSidebarBridgeSnapshot &) const = default;
};

size_t qHash(const AiSidebarBridgeSnapshot &snapshot, size_t seed = 0) noexcept;
