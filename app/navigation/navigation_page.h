#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// One page of the platform's navigation that the user may open: an app's
// page, a favourite link or the all-apps page. Its address has passed
// navigationPageUri(); its texts are plain text, trimmed.
struct NavigationPage
{
    static constexpr int kMaxTitle = 300;
    static constexpr int kMaxIcon = 200;
    static constexpr int kMaxSection = 300;
    static constexpr int kMaxBadge = 40;

    QString title;
    QUrl url;
    // Font Awesome classes separated by single spaces; empty when none.
    QString icon;
    // Heading of the menu section the page sits under.
    std::optional<QString> section;
    // Short text beside the title, such as a count.
    std::optional<QString> badge;
    // The page the platform page was showing.
    bool active = false;

    friend bool operator==(const NavigationPage &, const NavigationPage &) = default;
};
