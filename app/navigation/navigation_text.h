#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

// Text rules shared by the catalogue's readers. They follow the page
// script's JavaScript exactly (its white space, its trimming, its cuts in
// UTF-16 units), so that both readers give one catalogue for one page.
namespace navigation_text {

// JavaScript's white space and line terminators, as `\s` and trim() see them.
bool isJsSpace(QChar c);
QString jsTrim(QStringView text);
// Splits on runs of white space, leaving out empty parts.
QStringList jsSplit(QStringView text);
// The first `length` UTF-16 units.
QString cut(const QString &text, qsizetype length);
// An element's text as a label: white space runs made one space, trimmed,
// cut to 180.
QString textOf(const QString &text);

// The address as a navigation page of `origin`, or none.
std::optional<QUrl> platformPageUri(const QUrl &url, const QUrl &origin);

} // namespace navigation_text
