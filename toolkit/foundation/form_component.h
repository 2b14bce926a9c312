#pragma once

#include <QString>

#include <optional>

// One name or value of application/x-www-form-urlencoded text, as a browser
// submits a form: everything but the unreserved characters percent-encoded,
// spaces as "+".
QString encodeFormComponent(const QString &text);
// The inverse of encodeFormComponent(); none for a malformed escape or bytes
// that are not UTF-8.
std::optional<QString> decodeFormComponent(const QString &encoded);
