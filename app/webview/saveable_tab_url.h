#pragma once

#include <QUrl>

// The longest address a tab may be saved with, in encoded form.
inline constexpr int kMaxSaveableTabUrl = 8192;

// Whether a tab's address may be kept for reopening it: a platform page of
// `origin` whose path and query name no sign-in, token, session or
// account-changing step. Such addresses must not be replayed or stored.
bool isSaveableTabUrl(const QUrl &url, const QUrl &origin);
