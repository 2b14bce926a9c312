#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A reply body as text, decoded by the character set its Content-Type
// names; without one, UTF-8 for "application/json" and Latin-1 otherwise.
// None when the character set is unknown or the body is not valid in it.
std::optional<QString> platformReplyText(const QByteArray &body, const QByteArray &contentType);

// The character set a Content-Type value names ("charset=..."), unquoted;
// none when it names none.
std::optional<QByteArray> platformReplyCharset(const QByteArray &contentType);
