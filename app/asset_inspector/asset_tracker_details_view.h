#pragma once

#include "app/asset_inspector/asset_tracker_support.h"

#include <QWidget>

class CVIconButton;
class QGridLayout;
class QLabel;
class QProgressBar;

// The overview's "Tracker" block: a title with a refresh button, then the
// loading bar, the error, or the tracker's values (the SIM's only for
// superusers), two columns side by side where the width allows. Values are
// selectable so the user can copy them.
class AssetTrackerDetailsView : public QWidget
{
    Q_OBJECT

public:
    explicit AssetTrackerDetailsView(QWidget *parent = nullptr);

    void setSnapshot(AssetTrackerSnapshot snapshot, bool superuser);
    // The rows' labels and values as shown, in order (for tests).
    QStringList rowTexts() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRows();

    AssetTrackerSnapshot m_snapshot;
    CVIconButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_loadingText = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_rowsBox = nullptr;
    QGridLayout *m_rows = nullptr;
    QList<QWidget *> m_rowWidgets;
    bool m_twoColumns = false;
};
