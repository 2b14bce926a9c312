#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/live_map/actions/map_assignment_picker.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// Saves the chosen category ids for every selected asset.
using MapCategoryApply = std::function<QCoro::Task<>(QStringList categoryIds)>;

// The categories every selected asset shall have: one checkbox per category
// (those the search matches), the count ticked, "Clear all categories", and
// Apply, which hands the ticked ids in the order they were ticked to the
// caller's save and closes with them once it succeeded.
class MapCategoryPicker : public MapAssignmentPicker
{
    Q_OBJECT

public:
    MapCategoryPicker(ValueNotifier<bool> *active, int assetCount,
                      QList<AssetControlCategory> categories, MapCategoryApply onApply,
                      QStringList initialIds, QWidget *parent = nullptr);

    static QString title(int assetCount);
    static QString explanation(int assetCount);
    // The message of an asset-control failure and what the user can do.
    static QString saveErrorOf(const AssetControlException &error);

    const QStringList &selected() const { return _selected; }
    void setTicked(const QString &categoryId, bool ticked);

protected:
    void fillRows(QVBoxLayout *rows, const QStringList &terms) override;
    QCoro::Task<> save() override;
    QString saveError(const AssetControlException &error) const override;
    QString unconfirmedError() const override;
    void refresh() override;

private:
    int m_assetCount;
    QList<AssetControlCategory> m_categories;
    MapCategoryApply m_onApply;
    QStringList _selected;
    QLabel *m_count = nullptr;
    QPushButton *m_clearAll = nullptr;
    QLabel *m_uncategorised = nullptr;
};

// Shows the picker over `context`'s window; completes with the applied ids
// after a successful save, and with none after Cancel or when the dialog
// closed itself because `active` turned false.
QCoro::Task<std::optional<QStringList>>
showMapCategoryPicker(QWidget *context, ValueNotifier<bool> *active, int assetCount,
                      QList<AssetControlCategory> categories, MapCategoryApply onApply,
                      QStringList assignedIds);
