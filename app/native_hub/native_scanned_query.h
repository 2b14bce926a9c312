#pragma once

#include <QString>

#include <optional>

// What a scanned code searches for: a pre-start sticker code in its
// canonical form ("CPS" and 1 to 9 digits, from the code itself or from a
// platform pre-start link's "pre_start_id"), else the text itself when it
// has 2 to 120 characters; none for anything else, and for any control
// character.
std::optional<QString> scannedSearchQuery(const QString &text);
