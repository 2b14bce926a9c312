#pragma once

#include "app/prestart/prestart_tab.h"
#include "app/storage/account_scope.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class LiveMapApi;
class NativePrestartAnswersApi;
class PrestartAnswersScreen;

struct NativePrestartWorkspaceInputs
{
    NativePrestartTabRequest request;
    // A platform client pinned to the first session it reads.
    std::function<std::unique_ptr<LiveMapApi>()> createApi;
    // Who is signed in; none: the platform's profile page says.
    std::function<QCoro::Task<AccountScope>()> verifyAccount;
    std::function<void()> onClose;
    std::function<void()> onSessionExpired;
};

// A platform pre-start as a native tab: the signed-in account verified,
// the record fetched and shown on the answers page with its protected
// photos.
class NativePrestartWorkspace : public QWidget
{
    Q_OBJECT

public:
    explicit NativePrestartWorkspace(NativePrestartWorkspaceInputs inputs,
                                     QWidget *parent = nullptr);
    ~NativePrestartWorkspace() override;

    PrestartAnswersScreen *answers() const { return m_answers; }
    const std::optional<QString> &message() const { return m_message; }
    bool loading() const { return m_loading; }
    void load();

    // "You no longer have access to this pre-start." and the others.
    static QString failureText(const std::exception_ptr &error);

private:
    static QCoro::Task<> loadWith(QPointer<NativePrestartWorkspace> self, int generation);
    static QCoro::Task<QByteArray> mediaWith(QPointer<NativePrestartWorkspace> self, int generation,
                                             std::shared_ptr<NativePrestartAnswersApi> answers,
                                             QString path);
    static QCoro::Task<> recheck(QPointer<NativePrestartWorkspace> self, int generation);
    void failed(const std::exception_ptr &error);
    void show();

    NativePrestartWorkspaceInputs m_inputs;
    std::unique_ptr<LiveMapApi> m_api;
    std::optional<QJsonObject> m_record;
    std::shared_ptr<NativePrestartAnswersApi> m_answersApi;
    std::optional<qint64> m_websiteUserId;
    std::optional<QString> m_message;
    bool m_loading = true;
    bool m_expiryReported = false;
    bool m_rechecking = false;
    int m_generation = 0;
    QWidget *m_page = nullptr;
    PrestartAnswersScreen *m_answers = nullptr;
};
