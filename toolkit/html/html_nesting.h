#pragma once

#include <QStringView>

// Whether the elements a browser would build from `html` nest deeper than
// `depth`, judged from the tags alone without building them: a parser's
// time can grow much faster than the nesting of a hostile page, so such a
// page must be refused before it is parsed.
//
// The estimate follows end tags, void elements, raw text (scripts, styles,
// comments), self-closing tags inside SVG and MathML, and the end tags that
// HTML lets a page leave out (paragraphs, list items, options, table cells
// and rows), so that ordinary pages count about as deep as they are. Where a
// browser repairs misnested tags, the estimate may differ from its tree.
bool htmlNestsDeeperThan(QStringView html, int depth);
