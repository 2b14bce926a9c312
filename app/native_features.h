#pragma once

#include <memory>

class NativeTabRegistry;

// Every native feature the workspace can show, each registered by its own
// folder. Features without a screen yet register no builder, so the
// workspace offers them as unavailable.
std::shared_ptr<const NativeTabRegistry> nativeFeatureTabs();
