#pragma once

#include "app/native_hub/native_search_result.h"

#include <QString>

// The second line of an account search hit: its own subtitle, else the
// names that place it; for a client, customer or site its asset count
// first.
QString nativeSearchSubtitle(const NativeSearchResult &result);

// The identifier line of a hit: reference, registration, serial, IMEI,
// tracker and ICCID that neither the title nor the subtitle already shows,
// each once, then its categories.
QString nativeSearchIdentifiers(const NativeSearchResult &result);

// The heading of a group of hits of `type`.
QString nativeSearchGroupTitle(const QString &type);
