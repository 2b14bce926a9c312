#pragma once

#include "app/widgets/cv_theme.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

// The top colour of the workspace itself: native tabs wear it, and so does a
// page until it reports a colour of its own, so that a loading tab does not
// flash the header dark.
inline QColor workspaceTopColour(CVTheme theme)
{
    return QColor::fromRgba(theme == CVTheme::light ? 0xFFF4F6F8 : 0xFF232323);
}

// What a page last reported to the workspace: drawn by the header and the
// tab strips, and the source of the address a tab is saved with.
struct WebviewPageStatus
{
    QString title = QStringLiteral("Platform");
    bool loading = true;
    // None until the page reports one; white while an error is shown.
    std::optional<QColor> topColor;
    bool hasError = false;
    std::optional<QUrl> url;
    // The document committed, finished loading without an error or a session
    // event, and was reached with a GET: its address may be saved.
    bool restorable = false;
    bool canGoBack = false;

    // False without a top colour: give the status the workspace's first.
    bool isDark() const
    {
        if (hasError || !topColor)
            return false;
        return 0.2126 * linear(topColor->redF()) + 0.7152 * linear(topColor->greenF())
            + 0.0722 * linear(topColor->blueF())
            < 0.5;
    }

    // This status as the workspace draws it in `theme`.
    WebviewPageStatus inWorkspace(CVTheme theme) const
    {
        WebviewPageStatus drawn = *this;
        if (!drawn.topColor)
            drawn.topColor = workspaceTopColour(theme);
        return drawn;
    }

    bool operator==(const WebviewPageStatus &) const = default;

private:
    static double linear(double channel)
    {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    }
};

inline size_t qHash(const WebviewPageStatus &status, size_t seed = 0)
{
    return qHashMulti(seed, status.title, status.loading, status.topColor.value_or(QColor()).rgba(),
                      status.hasError, status.url.value_or(QUrl()), status.restorable,
                      status.canGoBack);
}
