/*
 * Shows one of two things in the same widgets: the search filter in force or the scope of an asset
 * set. The last call to showFilter() or showAssetSet() wins, and m_assetSet remembers which it
 * was, so the close button can pick its signal when clicked. The row does not clear itself; it
 * waits for the next call.
 */
#include "app/fleet_panel/fleet_search_filter_row.h"

#include "app/fleet_panel/fleet_search_scope.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

FleetSearchFilterRow::FleetSearchFilterRow(QWidget *parent)
    : QWidget(parent)
    , m_icon(new CVIconButton(u"filter_alt"_s, QString(), QSize(20, 20), 16))
    , m_text(new QLabel)
    , m_close(new CVIconButton(u"close"_s, QString(), QSize(18, 18), 14))
{
    // Disabled, the icon is a picture only and sends no clicks.
    m_icon->setEnabled(false);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(CV::small(this).font(font()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 4);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &CVIconButton::clicked, this, [this] {
        if (m_assetSet)
            Q_EMIT returnToLiveMapRequested();
        else
            Q_EMIT clearFilterRequested();
    });
    hide();
}

// The height limit follows the font: at a line spacing of 16 and two lines, the text stops at 32.
void FleetSearchFilterRow::showRow(const QString &key, const QString &icon, const QString &text,
                                   const QString &closeTip, int maxLines)
{
    setObjectName(key);
    m_icon->setIconName(icon);
    m_text->setText(text);
    // Long names stop at `maxLines` lines instead of growing the header.
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * maxLines);
    m_close->setLabel(closeTip);
    const QColor muted = CV::muted(this);
    m_icon->setColour(muted);
    m_close->setColour(muted);
    show();
}

void FleetSearchFilterRow::showFilter(const std::optional<MapFleetSearchFilter> &filter)
{
    // Reset before the early return, so a missing filter also ends the asset-set mode.
    m_assetSet = false;
    if (!filter) {
        hide();
        return;
    }
    // Takes back the name showAssetSet() gives this button, which would otherwise still match
    // while a filter is shown.
    m_close->setObjectName(QString());
    showRow(u"map-fleet-search-filter"_s, u"filter_alt"_s, FleetSearchScope::filterRowText(*filter),
            u"Clear map search filter"_s, 2);
}

void FleetSearchFilterRow::showAssetSet(const QString &scopeLabel, int available, int withLocation,
                                        int unavailable)
{
    m_assetSet = true;
    m_close->setObjectName(u"map-clear-asset-selection"_s);
    showRow(u"map-asset-selection-scope"_s, u"map"_s,
            FleetSearchScope::assetSetScopeText(scopeLabel, available, withLocation, unavailable),
            u"Return to Live Map"_s, 3);
}

QString FleetSearchFilterRow::text() const
{
    // isHidden() asks about this row alone: inside a hidden parent, a shown row still returns its
    // text.
    return isHidden() ? QString() : m_text->text();
}
