/*
 * Works out the texts shown for a tab, with the tooltip built from the same two lines the tab
 * displays.
 */
#include "app/workspace/webview_tab_texts.h"

#include <QStringList>

QString webviewTabDisplayTitle(const WebviewTabInfo &tab)
{
    return tab.title.trimmed().isEmpty() ? QStringLiteral("New tab") : tab.title;
}

QString webviewTabSecondLine(const WebviewTabInfo &tab)
{
    return tab.subtitle.value_or(tab.profileLabel);
}

QString webviewTabTooltip(const WebviewTabInfo &tab)
{
    const QString second = webviewTabSecondLine(tab);
    QStringList lines {webviewTabDisplayTitle(tab)};
    if (!second.isEmpty())
        lines.append(second);
    // Without a subtitle the second line already is the profile label, so it isn't repeated; with
    // one, the label gets its own line.
    if (!tab.profileLabel.isEmpty() && tab.profileLabel != second)
        lines.append(tab.profileLabel);
    if (tab.profileEmail && !tab.profileEmail->isEmpty() && *tab.profileEmail != tab.profileLabel)
        lines.append(*tab.profileEmail);
    return lines.join(QLatin1Char('\n'));
}
