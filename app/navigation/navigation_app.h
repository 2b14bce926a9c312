#pragma once

#include "app/navigation/navigation_page.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One platform app the user may open, with its pages in the platform's
// order, one per address.
struct NavigationApp
{
    static constexpr int kMaxId = 200;
    static constexpr int kMaxName = 200;
    static constexpr int kMaxIcon = 200;
    static constexpr int kMaxPages = 400;
    static constexpr int kMaxGroup = 200;
    static constexpr int kMaxGroupKey = 80;

    // Unique within its catalogue.
    QString id;
    QString name;
    // Font Awesome classes separated by single spaces; empty when none.
    QString icon;
    // The app's landing address.
    QUrl url;
    QList<NavigationPage> pages;
    // Label and key (for example "fleet") of the platform package the app
    // belongs to.
    std::optional<QString> group;
    std::optional<QString> groupKey;
    // The app is its group's overview entry.
    bool isOverview = false;
    // The app is the one the platform page was showing.
    bool isCurrent = false;

    // The app's own entry in a menu. It is active only while no other page
    // of the app is, so that the app stops being highlighted as soon as one
    // of its other pages is the page on show.
    NavigationPage landingPage() const;

    friend bool operator==(const NavigationApp &, const NavigationApp &) = default;
};
