#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A platform link to a web pre-start that the native pre-start flow may run
// instead: which pre-start or asset it names, with which template, and
// whether it takes over a pre-start already running on another device.
class PrestartLink
{
public:
    // Upper case, blanks removed: "CPS" and digits, or digits only.
    std::optional<QString> prestartId;
    std::optional<qint64> assetId;
    std::optional<qint64> templateId;
    bool takeOver = false;

    // The link `uri` makes when it is an https address of `expectedHost` on
    // `expectedPort` (the platform origin's), without user information, whose path is one of the
    // web pre-start pages and whose query is well formed (each known key at
    // most once, valid ids, no "no_login", no action but "take_over") and
    // names a pre-start or an asset; none otherwise.
    static std::optional<PrestartLink> fromUri(const QUrl &uri, const QString &expectedHost,
                                               int expectedPort = 443);

    bool operator==(const PrestartLink &) const = default;
};
