/*
 * Offers the permitted sites as radio buttons and saves a single choice. The constructor sorts the
 * sites and preselects the shared one, fillRows() draws those that match the search, and a row
 * switched on calls choose(), which stores the id and refreshes the dialog. save() hands that id
 * to the caller's function. showMapSitePicker() opens the dialog, waits until it closes and
 * returns the id only if it was accepted.
 */
#include "app/live_map/actions/map_site_picker.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

MapSitePicker::MapSitePicker(ValueNotifier<bool> *active, int assetCount, MapSiteApply onApply,
                             std::optional<QString> currentSiteId, QList<AssetControlSite> sites,
                             QWidget *parent)
    : MapAssignmentPicker(active,
                          {u"map-site"_s, u"Search client, customer or site"_s,
                           u"Clear site search"_s, u"Saving site assignment"_s, 600},
                          parent)
    , m_onApply(std::move(onApply))
    , m_sites(std::move(sites))
{
    // Case is ignored, and sites whose labels compare equal keep the order they were given in.
    // fillRows() relies on this order and does not sort again.
    std::stable_sort(m_sites.begin(), m_sites.end(),
                     [](const AssetControlSite &a, const AssetControlSite &b) {
                         return a.label().toLower() < b.label().toLower();
                     });
    const bool offered = currentSiteId
        && std::any_of(m_sites.begin(), m_sites.end(), [&currentSiteId](const AssetControlSite &s) {
                             return s.id == *currentSiteId;
                         });
    // A current site missing from the list is not preselected: it would have no row to show it,
    // yet choiceMade() would already be true.
    if (offered)
        _selected = currentSiteId;
    build(title(assetCount), explanation(assetCount));
}

QString MapSitePicker::title(int assetCount)
{
    return u"Set site for %1 "_s.arg(assetCount) + (assetCount == 1 ? u"asset"_s : u"assets"_s);
}

QString MapSitePicker::explanation(int assetCount)
{
    if (assetCount == 1)
        return u"Choose the allocated site for this asset."_s;
    return u"This site will replace the allocated site on all %1 selected assets."_s.arg(
        assetCount);
}

QString MapSitePicker::saveErrorOf(const AssetControlException &error)
{
    QString hint;
    // The first match wins. Conflicts have no branch of their own and get the last hint, which
    // tells the user to load the latest allocations.
    if (error.sessionExpired())
        hint = u"Sign in again before changing sites."_s;
    else if (error.accountChanged())
        hint = u"Close and reopen site assignment for your current account."_s;
    else if (error.statusCode() == 403)
        hint = u"Close and reopen site assignment to check your current permissions."_s;
    else
        hint = u"Close and reopen site assignment to load the latest allocations before trying "
               u"again."_s;
    return withHint(error.message(), hint);
}

QString MapSitePicker::saveError(const AssetControlException &error) const
{
    return saveErrorOf(error);
}

QString MapSitePicker::unconfirmedError() const
{
    return u"The save could not be confirmed. Close and reopen site assignment to check the "
           u"latest allocations before trying again. Your selection is kept in this dialog."_s;
}

void MapSitePicker::choose(const QString &siteId)
{
    _selected = siteId;
    refresh();
}

void MapSitePicker::fillRows(QVBoxLayout *rows, const QStringList &terms)
{
    QWidget *list = rows->parentWidget();
    // Owned by the list, like the rows it groups, so it is deleted together with them.
    auto *group = new QButtonGroup(list);
    int listed = 0;
    for (const AssetControlSite &site : std::as_const(m_sites)) {
        if (!matches(site.label(), terms))
            continue;
        auto *row = new QRadioButton(site.label(), list);
        row->setObjectName(u"map-site-"_s + site.id);
        group->addButton(row);
        // Done before the connection, so showing the existing choice does not call choose(). If
        // the search hides the chosen site, no row is on but _selected still holds it.
        row->setChecked(_selected == site.id);
        const QString id = site.id;
        connect(row, &QRadioButton::toggled, this, [this, id](bool on) {
            // Changing the choice toggles two rows, one off and one on. Only the row switched on
            // carries the new id.
            if (on)
                choose(id);
        });
        rows->addWidget(row);
        ++listed;
    }
    if (listed > 0)
        return;
    rows->addWidget(new QLabel(m_sites.isEmpty() ? u"No sites are available for these assets."_s
                                                 : u"No sites match your search."_s,
                               list));
}

QCoro::Task<> MapSitePicker::save()
{
    // Requires a choice to be present, which choiceMade() reports to the base class.
    const QString siteId = *_selected;
    co_await m_onApply(siteId);
}

QCoro::Task<std::optional<QString>> showMapSitePicker(QWidget *context, ValueNotifier<bool> *active,
                                                      int assetCount, MapSiteApply onApply,
                                                      std::optional<QString> currentSiteId,
                                                      QList<AssetControlSite> sites)
{
    QPointer<MapSitePicker> picker
        = new MapSitePicker(active, assetCount, std::move(onApply), std::move(currentSiteId),
                            std::move(sites), context ? context->window() : nullptr);
    const std::shared_ptr<Latch<>> closed = picker->closed();
    picker->open();
    co_await Latch<>::wait(closed);
    std::optional<QString> chosen;
    // The picker may have been destroyed with its parent window during the wait; the QPointer is
    // then null and no site is returned.
    if (picker && picker->result() == QDialog::Accepted)
        chosen = picker->selected();
    if (picker)
        picker->deleteLater();
    co_return chosen;
}
