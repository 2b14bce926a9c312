#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The asset editor's category picker: up to 100 categories ticked from a
// searchable list. While the editor's draft is locked it shows only a note,
// and it starts afresh from its first selection when the draft shows
// again. Pops with the selected ids, or nothing.
class AssetControlCategoryPicker : public QWidget
{
    Q_OBJECT

public:
    AssetControlCategoryPicker(QList<AssetControlCategory> categories, QSet<QString> selection,
                               ValueNotifier<bool> *unlocked, QWidget *parent = nullptr);

private:
    void showPicker();
    void fillRows();
    void updateRows();

    QList<AssetControlCategory> m_categories;
    QSet<QString> m_initial;
    QSet<QString> m_selection;
    QString m_filter;
    QPointer<ValueNotifier<bool>> m_unlocked;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_apply = nullptr;
};
