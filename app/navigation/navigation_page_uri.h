#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The longest page address a catalogue accepts, in characters as given.
inline constexpr int kMaxNavigationPageAddress = 8192;

// The platform page that `text` (an address as the platform wrote it,
// absolute or relative) names, resolved against `origin`; none unless it is
// a page a menu may safely open: an https page of `origin` that a tab may be
// saved with, without a fragment, whose path names no step that acts
// (sessions, actions, deleting, locking, changing the navigation's layout)
// and whose query names no such step either. Three administration pages of
// the platform are allowed although their paths look like such steps.
// Every opener of a page picked from a catalogue checks it again with this.
std::optional<QUrl> navigationPageUri(const QString &text, const QUrl &origin);

// The same check of an address already parsed, in its encoded form.
std::optional<QUrl> navigationPageUri(const QUrl &url, const QUrl &origin);
