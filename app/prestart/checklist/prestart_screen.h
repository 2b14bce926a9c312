#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/prestart/checklist/prestart_draft.h"
#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_photos.h"
#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart_data/store/cache_rows.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AssetCache;
class CVBanner;
class KioskChecklistLock;
class OnlinePrestartController;
class OutboundQueue;
class PinIdentifier;
class PrestartChecklist;
class PrestartChecklistFooter;
class PrestartDocumentsCard;
class PrestartDraftController;
class PrestartDraftNotice;
class PrestartMetersCard;
class PrestartObserverCard;
class PrestartOnlineSend;
class PrestartQuestionCard;
class QNetworkAccessManager;
class QProgressBar;
class QuestionImageCache;

struct PrestartScreenInputs
{
    CachedAsset asset;
    // None, or a guide without questions: the two default questions.
    std::optional<GuideBundle> bundle;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    // Drafts ("prestart_drafts") and photos ("prestart_photos") go here.
    QString supportDirectory;
    QString platformOrigin;
    std::shared_ptr<QNetworkAccessManager> network;
    // After the completed checklist was stored.
    std::function<void()> onRecorded;
    // The default questions stand for a repeat use of a valid full check.
    bool repeatUse = false;
    // The image file chooser used when the host takes no photos.
    PrestartPhotos::ChooseFile chooseFile;
    // The draft store's write unless given.
    std::function<QCoro::Task<>(PrestartDraftScope, PrestartDraft)> draftWrite;
    // Kiosk: the PIN-signed-in operator who opened the checklist, and the
    // check of the PINs its lock asks for (none: the PINs this screen holds).
    std::optional<KioskOperator> kioskOperator;
    std::shared_ptr<PinIdentifier> pinCheck;

    // Online: the asset's live pre-start, which sends the checklist at once.
    // The caller owns it; it outlives the screen.
    OnlinePrestartController *online = nullptr;
    // Online: after the platform recorded the checklist, in place of the
    // status page that `onlineStatusPage` makes.
    std::function<void()> onOnlineDone;
    std::function<QWidget *(CachedAsset, OnlinePrestartController *)> onlineStatusPage;
    // Online: the preparation's sync time (ISO-8601), capture token,
    // take-over and observers.
    std::optional<QString> guideSyncedAt;
    std::optional<QString> captureToken;
    bool takingOver = false;
    std::optional<QList<CachedObserver>> observers;
    // The asset's pre-start history, built inside `parent`; none: the
    // header offers no history.
    std::function<QWidget *(QWidget *parent)> assetHistoryPage;
};

// The pre-start checklist of one asset: header, notices, progress, the
// question cards and the meter, observer, document and signature cards, and
// the footer that tells the outcome and what is missing. Offline, every edit
// autosaves a draft and "Complete pre-start" stores it in the upload queue
// and puts the result screen in this route's place; online, it is sent live
// through the asset's controller (PrestartOnlineSend).
class PrestartScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kRouteName = QStringLiteral("/prestart/checklist");

    explicit PrestartScreen(PrestartScreenInputs inputs, QWidget *parent = nullptr);
    ~PrestartScreen() override;

    PrestartChecklist &checklist() const { return *m_checklist; }
    PrestartDraftController &drafts() const { return *m_drafts; }
    const std::optional<QString> &message() const;
    bool busy() const;
    PrestartOnlineSend *onlineSend() const { return m_online; }
    void submit();

private:
    void build();
    QWidget *header();
    void edit(const std::function<void()> &change, PrestartQuestionCard *card = nullptr);
    void refreshChrome();
    void refreshCards();
    bool inputBlocked() const;
    void choose(int index, bool yes, bool stillOperates);
    void openDocument(int index);
    void openAssetHistory();
    void loadObservers();
    // With a kiosk operator, `checklist` under the lock that follows them.
    QWidget *kioskLocked(QWidget *checklist);
    void leaveKiosk(std::optional<int> exit, bool discard);
    std::optional<qint64> kioskOperatorId() const;
    // The platform asks the kiosk operator's PIN again before it takes the
    // checklist: true once it accepted one.
    static QCoro::Task<bool> askForPinAgain(QPointer<PrestartScreen> self);
    void setUpOnline();
    void refreshOnline();
    void watchStatus();
    static QCoro::Task<bool> draftHolds(std::weak_ptr<PrestartDraftController> drafts,
                                        PrestartDraftInputs::VerifiedScope verifiedScope,
                                        QPointer<OnlinePrestartController> controller);
    static QCoro::Task<bool> draftLapsed(std::weak_ptr<PrestartDraftController> drafts,
                                         PrestartDraftInputs::VerifiedScope verifiedScope);
    void onlineRecorded();

    static QCoro::Task<> submitWith(QPointer<PrestartScreen> self);
    // The update checkpoint: nothing would be lost by closing now.
    bool canPrepareUpdate() const;
    static QCoro::Task<bool> prepareUpdate(QPointer<PrestartScreen> self);
    static QCoro::Task<std::optional<CapturedPhoto>>
    capture(QPointer<PrestartScreen> self, std::shared_ptr<PrestartPhotos> photos);
    static QCoro::Task<> takePhoto(QPointer<PrestartScreen> self, int index,
                                   std::optional<QString> replacing);
    static QCoro::Task<> openDocumentWith(QPointer<PrestartScreen> self, int index);

    PrestartScreenInputs m_inputs;
    std::shared_ptr<PrestartChecklist> m_checklist;
    std::shared_ptr<PrestartPhotos> m_photos;
    std::shared_ptr<QuestionImageCache> m_questionImages;
    std::shared_ptr<PrestartDraftController> m_drafts;
    PrestartDraftInputs::VerifiedScope m_verifiedScope;
    std::optional<QString> m_message;
    bool m_busy = false;
    bool m_capturing = false;
    bool m_recorded = false;
    bool m_cardsShowResume = false;

    CVBanner *m_messageBanner = nullptr;
    QProgressBar *m_progress = nullptr;
    PrestartDraftNotice *m_notice = nullptr;
    QWidget *m_list = nullptr;
    QList<PrestartQuestionCard *> m_questionCards;
    PrestartMetersCard *m_meters = nullptr;
    PrestartObserverCard *m_observer = nullptr;
    PrestartDocumentsCard *m_documents = nullptr;
    PrestartChecklistFooter *m_footer = nullptr;
    KioskChecklistLock *m_lock = nullptr;
    bool m_leaving = false;
    PrestartOnlineSend *m_online = nullptr;
    CVBanner *m_liveBanner = nullptr;
};
