#pragma once

#include "app/platform_data/map_fleet_columns.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

// The fleet table's rows (assets, in the order given) and columns (column
// ids), with each cell's text made when a view asks for it, so that only
// the cells on screen cost anything.
class MapFleetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The asset's id, for any cell.
    static constexpr int AssetIdRole = Qt::UserRole + 1;

    explicit MapFleetTableModel(QObject *parent = nullptr);

    // The same assets in the same order take their newer records in place,
    // with dataChanged for the rows whose records are new; anything else
    // resets the model.
    void setAssets(QList<LiveMapAsset> assets);
    const QList<LiveMapAsset> &assets() const { return m_assets; }
    // `labels`: column id -> header label; missing ones use the fixed labels.
    void setColumns(QStringList columns, QHash<QString, QString> labels = {});
    const QStringList &columns() const { return m_columns; }
    void setLabels(QHash<QString, QString> labels);
    void setResolvers(MapFleetResolvers resolvers, MapFleetAgeFormatter age);
    void setHighlightedIds(QSet<QString> ids);
    // A small marker drawn before the status text.
    void setStatusMarker(std::function<QIcon(const LiveMapAsset &)> marker);
    void setHighlightColour(const QColor &colour) { m_highlight = colour; }

    QString label(const QString &column) const;
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool sameRows(const QList<LiveMapAsset> &assets) const;

    QList<LiveMapAsset> m_assets;
    QStringList m_columns;
    QHash<QString, QString> m_labels;
    MapFleetResolvers m_resolvers;
    MapFleetAgeFormatter m_age;
    QSet<QString> m_highlighted;
    std::function<QIcon(const LiveMapAsset &)> m_statusMarker;
    QColor m_highlight;
};

// Platform text as a tooltip that shows exactly that text: Qt would take
// text that looks like markup for rich text.
QString plainTextTooltip(const QString &text);
