#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

// What a page last reported to the workspace: drawn by the header and the
// tab strips, and the source of the address a tab is saved with.
struct WebviewPageStatus
{
    QString title = QStringLiteral("Platform");
    bool loading = true;
    // White while an error is shown.
    QColor topColor = Qt::black;
    bool hasError = false;
    std::optional<QUrl> url;
    // The document committed, finished loading without an error or a session
    // event, and was reached with a GET: its address may be saved.
    bool restorable = false;
    bool canGoBack = false;

    bool isDark() const
    {
        if (hasError)
            return false;
        return 0.2126 * linear(topColor.redF()) + 0.7152 * linear(topColor.greenF())
            + 0.0722 * linear(topColor.blueF())
            < 0.5;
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
    return qHashMulti(seed, status.title, status.loading, status.topColor.rgba(), status.hasError,
                      status.url.value_or(QUrl()), status.restorable, status.canGoBack);
}
