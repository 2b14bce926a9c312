#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// What a platform page's navigation bar offers the window header, in this
// order. The text form of an action is its name.
enum class DesktopWebChromeAction { ai, notifications, account, navigation, feedback };

QString desktopWebChromeActionName(DesktopWebChromeAction action);
std::optional<DesktopWebChromeAction> desktopWebChromeActionFromName(QStringView name);

// What the desktop chrome script of one document last reported, validated:
// every text is cut and cleaned, every count clamped, and a message that is
// not version 1, too large or without its document id and address gives the
// empty state. A page starts with the empty state and returns to it whenever
// its chrome is cleared.
struct DesktopWebChromeState
{
    static constexpr int kMaxEntries = 32;
    static constexpr int kMaxDocumentId = 256;
    static constexpr int kMaxUrl = 4096;
    static constexpr int kMaxLabel = 160;
    static constexpr int kMaxTopColor = 128;
    static constexpr int kMaxActiveMenu = 32;
    static constexpr int kMaxCount = 999'999;

    bool ready = false;
    bool ai = false;
    bool notifications = false;
    bool account = false;
    bool navigation = false;
    bool feedback = false;
    std::optional<bool> usersPermissions;
    std::optional<bool> systemSettings;
    std::optional<bool> hasClients;
    QString clientLabel;
    QString userName;
    int notificationCount = 0;
    QString documentId;
    QString url;
    std::optional<QString> topColor;
    // The name of one of the actions, else empty.
    QString activeMenu;

    // The message a page sent to "desktopChromeChanged" (a map as the page
    // bridge delivers it). Never throws.
    static DesktopWebChromeState fromMessage(const QVariant &message);

    // The state's flag for `action`.
    bool offers(DesktopWebChromeAction action) const;
    // Ready, and at least one action is offered.
    bool hasActions() const;

    bool operator==(const DesktopWebChromeState &) const = default;
};

size_t qHash(const DesktopWebChromeState &state, size_t seed = 0);
