#pragma once

#include "app/native_account/native_account_data.h"
#include "app/native_account/native_account_section.h"
#include "app/native_account/screens/native_account_dialogs.h"
#include "app/native_hub/device_alert_enrollment.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MacosAppBar;
class NativeAccountApi;
class Navigator;
class QScrollArea;
class QVBoxLayout;

// What the screen is handed: the account's client and the services it does
// not own, reached through callbacks. Each callback completes when its work
// (or the screen it opened) is done.
struct NativeAccountScreenInputs
{
    std::shared_ptr<NativeAccountApi> api;
    // This device's push enrolment; the devices section follows it.
    ValueNotifier<std::optional<DeviceAlertEnrollment>> *deviceAlertEnrollment = nullptr;
    // Why this computer cannot take device alerts at all; none where it can.
    std::optional<QString> deviceAlertsUnavailable;
    // The privacy policy, when the brand has one.
    std::optional<QUrl> privacyPolicyUrl;
    // The training site's unsigned page, for the brand that has training
    // videos; none hides "Training videos".
    std::optional<QUrl> trainingSite;
    std::function<QCoro::Task<>()> onSetUpDeviceAlerts;
    std::function<QCoro::Task<QString>()> onTestPush;
    // A provider's connect page or a document of the account's pages.
    std::function<QCoro::Task<>(QUrl)> onOpenLink;
    std::function<QCoro::Task<>()> onAccountDeleted;
    std::function<QCoro::Task<>()> onDevicesChanged;
    NativeAccountBeforeDelete beforeDelete;
    NativeAccountSection initialSection = NativeAccountSection::profile;
};

// My account: the signed-in user's own account drawn from its profile page.
// The overview (profile, a row per section the page offers, training
// videos, privacy policy, deletion), security, devices and deletion are
// drawn here; the sections read from pages of their own show in a section
// view. One action runs at a time ("busy"); dialogs open on the screen's
// own navigator. The screen never closes itself but for its back control.
class NativeAccountScreen : public QWidget
{
    Q_OBJECT

public:
    explicit NativeAccountScreen(NativeAccountScreenInputs inputs, QWidget *parent = nullptr);
    ~NativeAccountScreen() override;

    // My account was asked for again: shown once the data offers it.
    void setInitialSection(NativeAccountSection section);
    // Another account client: the data is forgotten and loaded again.
    void setApi(std::shared_ptr<NativeAccountApi> api);

    NativeAccountSection section() const { return m_section; }
    const std::optional<NativeAccountData> &data() const { return m_data; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    Navigator *navigator() const { return m_navigator; }

    // The app bar's Refresh action.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    using Work = std::function<QCoro::Task<>()>;

    static QCoro::Task<> _load(QPointer<NativeAccountScreen> self);
    static QCoro::Task<> _runAction(QPointer<NativeAccountScreen> self, Work work);
    void _action(Work work);
    void _back();
    void _show(NativeAccountSection section);
    void _store(NativeAccountData data);
    void _snack(const QString &message);
    void _rebuild();
    void _styleAppBar();

    QWidget *_body();
    QWidget *_sectionView();
    QWidget *_drawnSection(const NativeAccountData &data);
    QWidget *_overview(const NativeAccountData &data, QWidget *parent);
    QWidget *_security(const NativeAccountData &data, QWidget *parent);
    QWidget *_devices(const NativeAccountData &data, QWidget *parent);
    QWidget *_deletion(QWidget *parent);
    QWidget *_deviceCard(const NativeAccountDevice &device, QWidget *parent);
    QWidget *_thisDevice(QWidget *parent);

    static QCoro::Task<bool> _confirm(QPointer<NativeAccountScreen> self, QString title,
                                      QString message, QString confirmLabel);
    static QCoro::Task<> _editProfile(QPointer<NativeAccountScreen> self);
    static QCoro::Task<> _password(QPointer<NativeAccountScreen> self);
    // Shows an editor, one dialog at a time, and keeps the page it saved.
    static QCoro::Task<>
    _keepEdited(QPointer<NativeAccountScreen> self,
                std::function<QCoro::Task<std::optional<NativeAccountData>>()> edit, QString done);
    static QCoro::Task<> _delete(QPointer<NativeAccountScreen> self);
    static QCoro::Task<> _disconnect(QPointer<NativeAccountScreen> self,
                                     NativeAccountProvider provider);
    static QCoro::Task<> _deviceAction(QPointer<NativeAccountScreen> self,
                                       NativeAccountDevice device, QString action);
    static QCoro::Task<> _disconnectNow(QPointer<NativeAccountScreen> self, QString key);
    static QCoro::Task<> _deviceActionNow(QPointer<NativeAccountScreen> self, QString id,
                                          QString action);
    static QCoro::Task<> _openPrivacyPolicy(QUrl url);
    static QCoro::Task<> _openTraining(QPointer<NativeAccountScreen> self);
    static QCoro::Task<> _setUpDeviceAlerts(QPointer<NativeAccountScreen> self);
    static QCoro::Task<> _testPush(QPointer<NativeAccountScreen> self);

    NativeAccountScreenInputs m_inputs;
    NativeAccountSection m_section;
    std::optional<NativeAccountData> m_data;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_busy = false;
    // The dialogs of the editors and the deletion are open.
    bool m_dialogOpen = false;
    int m_generation = 0;

    MacosAppBar *m_appBar = nullptr;
    Navigator *m_navigator = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QScrollArea> m_scroll;
    int m_scrollValue = 0;
    // Kept across redraws while its section shows.
    QPointer<QWidget> m_sectionView;
    std::optional<NativeAccountSection> m_sectionViewFor;
};
