#pragma once

// The saved-tab address rule lives with the saved tab records, below the
// pages, so that layers beneath the web pages can check addresses too.
#include "app/saved_tabs/records/saveable_tab_url.h"
