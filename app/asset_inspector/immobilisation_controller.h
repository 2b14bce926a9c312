#pragma once

#include "app/platform_data/live_map_context.h"
#include "app/platform_data/live_map_immobilisation.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LiveMapApi;

// The immobilisation sheet's state: the page as last read, one read or
// command at a time, no command while the last one is unconfirmed (the
// status must be read again first), and both commands gone for good after
// a permission refusal. Lives exactly as long as its sheet.
class ImmobilisationController : public QObject
{
    Q_OBJECT

public:
    ImmobilisationController(LiveMapApi &api, LiveMapImmobilisation state,
                             std::function<void(const LiveMapImmobilisation &)> onChanged,
                             LiveMapContext context = {}, QObject *parent = nullptr);
    ~ImmobilisationController() override;

    const LiveMapImmobilisation &state() const { return m_state; }
    bool busy() const { return m_busy; }
    bool confirming() const { return m_confirming; }
    bool needsRefresh() const { return m_needsRefresh; }
    const std::optional<QString> &error() const { return m_error; }
    bool commandsEnabled() const { return !m_busy && !m_confirming && !m_needsRefresh; }

    // Closes the sheet and tells the opener that the session expired.
    std::function<void()> close;

    QCoro::Task<> refresh();
    QCoro::Task<> _run(std::optional<LiveMapImmobilisationAction> action);
    bool beginConfirmation();
    void endConfirmation();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void _revokeControl();

    QPointer<LiveMapApi> m_api;
    LiveMapImmobilisation m_state;
    std::function<void(const LiveMapImmobilisation &)> m_onChanged;
    // The asset's client scope of every read and command.
    LiveMapContext m_context;
    bool m_busy = false;
    bool m_confirming = false;
    bool m_disposed = false;
    bool m_needsRefresh = false;
    std::optional<QString> m_error;
};
