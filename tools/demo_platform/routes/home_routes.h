#pragma once

#include <QString>

#include <optional>

// Switches for the native home's platform answers. Reached as
// DemoState::feature<DemoHomeKnobs>(); the defaults answer normally.
struct DemoHomeKnobs
{
    // "/training-link/" answers with this "url" in place of the signed link
    // on the training site.
    std::optional<QString> trainingLinkUrl;
    // Requests of "/training-link/" seen.
    int trainingLinkRequests = 0;
};
