#pragma once

#include <QString>

class HtmlDocument;

// An account page as plain text, for reading and for sharing: the page's
// main content (its "main", else ".page-content", else the body) as blocks
// joined by blank lines. Headings, paragraphs, list items, labels and the
// like give their text; a table row gives its cells joined by " · ";
// navigation, headers, footers, buttons and scripts are left out; form
// controls read as the value they show (a check box "Yes" or "No"), hidden
// and password inputs not at all. Empty for a page without that content.
QString nativeAccountReadableDocument(const HtmlDocument &page);
// The same from the page's text; empty for a page beyond the parser's
// limits.
QString nativeAccountReadableDocument(const QString &html);
