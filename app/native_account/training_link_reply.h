#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

// Reads the platform's signed training link: a JSON object whose "url" is a
// text naming "https" on `trainingSite`'s host, the path
// "/training/signed-in/" and no user information. Anything else gives none.
std::optional<QUrl> parseTrainingLinkUrl(const QByteArray &body, const QUrl &trainingSite);
