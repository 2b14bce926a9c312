#pragma once

#include "app/asset_inspector/immobilisation_controller.h"
#include "app/platform_data/live_map_asset.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The immobilisation sheet's content: the asset's status, last command and
// command log as the platform's page shows them, and the immobilise and
// mobilise commands the page offers, each confirmed first. Thin over
// ImmobilisationController.
class ImmobilisationSheet : public QWidget
{
    Q_OBJECT

public:
    ImmobilisationSheet(ImmobilisationController &controller, const LiveMapAsset &asset,
                        QWidget *parent = nullptr);

    QCoro::Task<> _confirm(LiveMapImmobilisationAction action);

private:
    void refreshView();

    QPointer<ImmobilisationController> m_controller;
    LiveMapAsset m_asset;
    QPushButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_lastCommand = nullptr;
    QVBoxLayout *m_log = nullptr;
    QList<QWidget *> m_logWidgets;
    QLabel *m_hint = nullptr;
    QLabel *m_unavailable = nullptr;
    QPushButton *m_mobilise = nullptr;
    QPushButton *m_immobilise = nullptr;
};

// Opens the immobilisation sheet of `asset` over `parentContext` with the
// opener's current `state` (nothing is read on opening) and completes when
// it closes. New states go to `onChanged`; an expired session closes the
// sheet and then calls `onSessionExpired`. `clientScope` carries the
// asset's client.
QCoro::Task<> showImmobilisationSheet(LiveMapApi &api, LiveMapAsset asset, QWidget *parentContext,
                                      LiveMapImmobilisation state,
                                      std::function<void(const LiveMapImmobilisation &)> onChanged,
                                      std::function<void()> onSessionExpired,
                                      LiveMapContext clientScope = {});
