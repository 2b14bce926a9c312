/*
 * Leads an operator from a picked asset to a finished checklist, and tells the caller what to do
 * next as a PrestartCheck. runNativePrestart is the entry: assets that are not offline eligible go
 * to the online entry screen, the others through the ticket and induction checks, the choice of
 * checklist and the checklist itself. Both paths loop when the checklist ends in a hand-over. The
 * steps are coroutines that wait on sheets and routes, during which the widget may be deleted or
 * the sign-in may change, so the context and stillCurrent are tested again after the waits.
 */
#include "app/prestart/home/prestart_gate.h"

#include "app/branding/brand.h"
#include "app/kiosk/pin/kiosk_session.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart/online/prestart_exit.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kGateAmber(0xFFB9770Eu);
const QColor kRed(0xFFC0392Bu);
// The result a sheet closes with when the operator picks its "Open in" button. The button pops it
// and the sheet functions compare against it, so both sides must use this constant.
const QString kOpen = QStringLiteral("open");

QString brandName()
{
    return Brand::current().displayName;
}

// A missing callback counts as current, so only a callback that answers false ends the flow.
bool stillCurrent(const PrestartGateInputs &inputs)
{
    return !(inputs.stillCurrent && inputs.stillCurrent() == false);
}

QLabel *text(PrestartTextRole role, const QString &value, int weight = 0, qreal size = 0)
{
    return prestartLabel(role, value, nullptr, weight, size);
}

struct SheetBullet
{
    QString name;
    QString suffix;
};

// What one sheet shows. The heading, body and note are laid out for every sheet; the two lists and
// the line after them take no room when they are empty.
struct SheetContent
{
    QString icon;
    QColor tone;
    QString heading;
    QString body;
    QList<SheetBullet> bullets;
    QString afterBullets;
    QList<SheetBullet> expired;
    QString note;
};

// The builder holds its own copy of the content, so it does not depend on the locals of the
// function that filled it in. The order on screen is body, bullets, expired tickets, closing line,
// note.
CVBuilder sheetBody(SheetContent content)
{
    return [content](QWidget *parent) -> QWidget * {
        auto *body = new QWidget(parent);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(20, 8, 20, 8);
        column->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        head->addWidget(new CVIconView(content.icon, content.tone, 22), 0, Qt::AlignTop);
        head->addWidget(text(&CV::heading, content.heading, 0, 18), 1);
        column->addLayout(head);
        column->addWidget(text(&CV::body, content.body));
        const auto bullets = [&](const QList<SheetBullet> &rows) {
            for (const SheetBullet &bullet : rows) {
                auto *row = new QHBoxLayout;
                // Unwrapped, so that the bullet and its name share a line.
                for (QLabel *part :
                     {text(&CV::body, QStringLiteral("•")), text(&CV::body, bullet.name, 600),
                      bullet.suffix.isEmpty() ? nullptr : text(&CV::small, bullet.suffix)}) {
                    // The list holds a null in place of the suffix label when a bullet has no
                    // suffix, as the ticket bullets do.
                    if (!part)
                        continue;
                    part->setWordWrap(false);
                    row->addWidget(part, 0, Qt::AlignVCenter);
                }
                row->addStretch(1);
                column->addLayout(row);
            }
        };
        bullets(content.bullets);
        if (!content.expired.isEmpty()) {
            column->addSpacing(14);
            column->addWidget(text(&CV::body, QStringLiteral("Your expired tickets:")));
            bullets(content.expired);
        }
        if (!content.afterBullets.isEmpty())
            column->addWidget(text(&CV::body, content.afterBullets));
        column->addWidget(text(&CV::small, content.note));
        return body;
    };
}

// The Open-in button (when offered), then the dismiss button.
CVBuilder sheetActions(bool offerOpen, QString dismiss)
{
    // Only the "Open in" button pops a value. The dismiss button pops none, which the callers read
    // as an empty string and so as not open.
    return [offerOpen, dismiss](QWidget *parent) -> QWidget * {
        auto *box = new QWidget(parent);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(20, 8, 20, 16);
        column->setSpacing(10);
        if (offerOpen) {
            auto *open = new CVButton(QStringLiteral("Open in ") + brandName(),
                                      [box] { Navigator::of(box)->maybePop(kOpen); });
            open->setObjectName(QStringLiteral("prestart-sheet-open"));
            open->setIconName(QStringLiteral("open_in_new"));
            column->addWidget(open);
        }
        auto *close = new CVButton(dismiss, [box] { Navigator::of(box)->maybePop(); });
        close->setObjectName(QStringLiteral("prestart-sheet-dismiss"));
        // Beside the "Open in" button the dismiss button takes the field colour, set through the
        // theme so that it follows a change. Alone, it keeps the button's own colour.
        if (offerOpen)
            followPrestartTheme(close, [close] { close->setColour(CV::field(close)); });
        column->addWidget(close);
        return box;
    };
}

// Keeps the order of the ids and leaves out those the cache has no guide for, so the result can be
// shorter than the ids. runNativePrestart compares the two to tell an asset without guides from
// one whose guides are not on the device.
QList<GuideBundle> loadedGuides(const AssetCache &cache, const QList<qint64> &ids)
{
    QList<GuideBundle> guides;
    for (const qint64 id : ids) {
        if (std::optional<GuideBundle> guide = cache.guide(id))
            guides.append(*guide);
    }
    return guides;
}

// Builds one card for each option. The position in the options is the only link back to the
// choice, so the caller must look the result up in the same list.
QWidget *choiceBody(const CachedAsset &asset, const QList<PrestartOption> &options,
                    QWidget *context)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(text(&CV::heading, asset.name));
    column->addSpacing(16);
    column->addWidget(text(&CV::heading, QStringLiteral("Which pre-start?")));
    column->addSpacing(10);
    for (int index = 0; index < options.size(); ++index) {
        const PrestartOption &option = options.at(index);
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new CVIconView(QStringLiteral("assignment"), CV::accent(context), 24));
        auto *texts = new QVBoxLayout;
        texts->addWidget(text(&CV::heading, option.title));
        texts->addWidget(text(&CV::small, option.subtitle));
        line->addLayout(texts, 1);
        line->addWidget(new CVIconView(QStringLiteral("chevron_right"), CV::muted(context), 20));
        auto *card = new CVCard(row);
        card->setPadding({16, 16, 16, 16});
        card->setObjectName(QStringLiteral("prestart-option-") + QString::number(index));
        // Closes the route with the option's index, which chooseChecklist gets as the result of
        // its push.
        card->setOnTap([card, index] { Navigator::of(card)->maybePop(QVariant(index)); });
        if (index > 0)
            column->addSpacing(12);
        column->addWidget(card);
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// Shows the options inside the asset's overview and completes with the chosen index, or with none
// when there is no navigator or the page was left without a choice.
QCoro::Task<std::optional<int>> chooseChecklist(PrestartGateInputs inputs, CachedAsset asset,
                                                QList<PrestartOption> options)
{
    Navigator *navigator = Navigator::of(inputs.context, true);
    if (!navigator)
        co_return std::nullopt;
    AssetPrestartOverviewInputs overview;
    overview.asset = asset;
    overview.cache = inputs.cache;
    overview.historySource = inputs.historySource;
    overview.historyAllowed = true;
    overview.showRecentIssues = true;
    QPointer<QWidget> context = inputs.context;
    const auto current = inputs.stillCurrent;
    // The overview may ask this at a later time, so it holds a QPointer and a copy of the
    // callback. A deleted context counts as no longer current.
    overview.isCurrent = [context, current] { return context && !(current && current() == false); };
    overview.accessChanges = inputs.accessChanges;
    auto *host = new CVThemeHost;
    host->setChild(new AssetPrestartOverview(overview, choiceBody(asset, options, host), host));
    const QVariant chosen
        = co_await navigator->push(new Route(QStringLiteral("/prestart/asset"), host));
    // Must come before toInt, which turns an invalid result into 0 and would start the first
    // checklist when the operator only went back.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toInt();
}

// Completes with how the checklist closed.
QCoro::Task<std::optional<PrestartExit>> runChecklist(PrestartGateInputs inputs, CachedAsset asset,
                                                      std::optional<GuideBundle> guide)
{
    // Without a navigator no checklist opens and the result is empty. The caller treats that like
    // an ordinary close, not like a hand-over.
    Navigator *navigator = Navigator::of(inputs.context, true);
    if (!navigator)
        co_return std::nullopt;
    PrestartScreenInputs screen;
    screen.asset = asset;
    screen.bundle = guide;
    screen.cache = inputs.cache;
    screen.queue = inputs.queue;
    screen.supportDirectory = inputs.supportDirectory;
    screen.platformOrigin = inputs.platformOrigin;
    screen.network = inputs.network;
    screen.onRecorded = inputs.onRecorded;
    screen.assetHistoryPage
        = prestartAssetHistoryPage(inputs.cache, inputs.queue, asset, inputs.handsetHistory);
    // A kiosk's PIN-signed-in operator keeps the checklist; none on a screen
    // that nobody signed in to by PIN.
    screen.kioskOperator = KioskSession::current().signedInOperator();
    const QVariant result = co_await navigator->push(new Route(
        PrestartScreen::kRouteName, themedPrestartPage<PrestartScreen>(std::move(screen))));
    co_return prestartExitFrom(result);
}

// The path of assets that are not offline eligible. It needs an opener for the entry screen and
// then a signal; without the opener the caller is sent to the platform's page, and without a
// signal the operator gets the connection sheet and a refusal.
QCoro::Task<PrestartCheck> runOnline(PrestartGateInputs inputs, PrestartGateRequest request)
{
    if (!inputs.openOnlineEntry)
        co_return PrestartCheck::openOnline;
    bool signal = false;
    try {
        // No callback leaves the signal at false, and an exception from it ends the same way, so
        // the entry screen opens only after a clear yes.
        if (inputs.hasSignal)
            signal = co_await inputs.hasSignal();
    } catch (...) {
        signal = false;
    }
    // The context may have been deleted while the signal was checked, which leaves no widget to
    // show the sheet over.
    if (!inputs.context)
        co_return PrestartCheck::refused;
    if (!signal) {
        explainIneligible(inputs.context, request.asset);
        co_return PrestartCheck::refused;
    }
    // A new pass starts only after a hand-over. The sign-in is tested again and the next operator
    // gets a fresh inductions flag.
    while (inputs.context) {
        if (!stillCurrent(inputs))
            co_return PrestartCheck::notSignedIn;
        // Shared with the check below, because the entry screen's exit value cannot say that the
        // operator chose to open the inductions.
        auto openedInductions = std::make_shared<bool>(false);
        const QPointer<QWidget> context = inputs.context;
        const auto dueFor = inputs.inductionsDue;
        const bool offerOpen = inputs.canOpenInductions;
        std::function<QCoro::Task<bool>(CachedAsset)> inductionCheck =
            [context, dueFor, offerOpen, openedInductions](CachedAsset asset) {
                // The inner lambda captures nothing and takes all it needs as parameters.
                // Parameters are copied into the coroutine's frame, while captures would live in
                // the lambda object, which is gone once the call returns at its first wait.
                return [](QPointer<QWidget> context, QList<InductionDue> due, CachedAsset asset,
                          bool offerOpen, std::shared_ptr<bool> opened) -> QCoro::Task<bool> {
                    // With the widget gone there is nobody to warn, so the check does not hold the
                    // entry up.
                    if (!context)
                        co_return true;
                    const bool goOn = co_await warnAboutInductions(context, asset, due, offerOpen);
                    if (!goOn)
                        *opened = true;
                    co_return goOn;
                }(context, dueFor ? dueFor(asset.id) : QList<InductionDue>(), asset, offerOpen,
                                                                        openedInductions);
            };
        const OnlineEntryExit exit = co_await inputs.openOnlineEntry(
            inputs.context, request.asset, std::move(inductionCheck), request.initialTemplateId,
            request.takingOver);
        // The sign-in is tested before the exit value is read, so a result reached under an
        // account that is no longer current is dropped.
        if (!stillCurrent(inputs))
            co_return PrestartCheck::notSignedIn;
        if (exit == OnlineEntryExit::machineMoved)
            co_return PrestartCheck::machineMoved;
        // Tested before the exit value's openOnline, so choosing the inductions wins over it; a
        // moved machine wins over both.
        if (*openedInductions)
            co_return PrestartCheck::openInductions;
        if (exit == OnlineEntryExit::openOnline)
            co_return PrestartCheck::openOnline;
        // Closed and recorded both end here. Only handedOver goes round again.
        if (exit != OnlineEntryExit::handedOver)
            co_return PrestartCheck::proceed;
    }
    // Reached only when the context was deleted, since each other way out of the loop returns
    // inside it.
    co_return PrestartCheck::notSignedIn;
}

} // namespace

// An option without a guide stands for the standard checklist. It is offered only when the asset
// has no guide ids, so ids whose guides are all absent give an empty list, which runNativePrestart
// turns away before it gets here.
QList<PrestartOption> prestartOptions(bool hasGuideIds, const QList<GuideBundle> &guides)
{
    QList<PrestartOption> options;
    if (!hasGuideIds)
        options.append({std::nullopt, QStringLiteral("Standard pre-start"),
                        QStringLiteral("2 safety questions")});
    for (const GuideBundle &guide : guides) {
        // A guide without questions is shown with 2, the same count as the standard pre-start; one
        // with 12 reads "12 questions".
        const qsizetype questions = guide.questions.isEmpty() ? 2 : guide.questions.size();
        options.append({guide, guide.guide.name.value_or(QString()),
                        QString::number(questions) + QStringLiteral(" questions")});
    }
    return options;
}

void explainIneligible(QWidget *context, const CachedAsset &asset)
{
    SheetContent content;
    content.icon = QStringLiteral("cloud_off");
    content.tone = kGateAmber;
    content.heading = QStringLiteral("Connection required\n") + asset.name;
    content.body = QStringLiteral("This asset uses its pre-start to release the immobiliser, so it "
                                  "has to be done online — the result has to reach ")
        + brandName() + QStringLiteral(" before the asset can be started.");
    content.note = QStringLiteral("Connect to the internet, then select this asset again to "
                                  "complete its pre-start and follow its live status.");
    // The task is dropped on purpose: a QCoro task runs on without its handle, so the sheet stays
    // up while the caller goes on. It offers only the dismiss button, so there is no answer to
    // wait for.
    [[maybe_unused]] QCoro::Task<QVariant> shown
        = showCVSheet(context, sheetBody(content), sheetActions(false, QStringLiteral("Got it")));
}

// Shows one of two cases: the device cannot tell who the operator is until it syncs, or the
// operator lacks tickets. Both offer the platform's page, and neither lets the pre-start go on.
QCoro::Task<bool> explainQualificationRefusal(QWidget *context, CachedAsset asset,
                                              QualificationRefusal refusal)
{
    SheetContent content;
    content.heading = asset.name;
    if (std::holds_alternative<OperatorUnknown>(refusal)) {
        content.icon = QStringLiteral("sync_problem");
        content.tone = kGateAmber;
        content.body = QStringLiteral("This asset needs tickets, and this device has to sync with ")
            + brandName() + QStringLiteral(" before it can check yours.");
        content.note
            = QStringLiteral("Connect to the internet once so it can sync, then try again.");
    } else {
        // Relies on the refusal having only two kinds. With a third, std::get would throw here.
        const QualificationsMissing &missing = std::get<QualificationsMissing>(refusal);
        content.icon = QStringLiteral("badge");
        content.tone = kRed;
        content.body = missing.anyOf
            ? QStringLiteral("You can't pre-start this asset without one of these tickets:")
            : QStringLiteral("You can't pre-start this asset without these tickets:");
        for (const QString &name : missing.missing)
            content.bullets.append({name, {}});
        for (const QString &name : missing.expired)
            content.expired.append({name, {}});
        content.note
            = QStringLiteral("If you've renewed a ticket since this device last synced, it "
                             "doesn't know yet. Sync with signal, then try again.");
    }
    const QVariant chosen = co_await showCVSheet(context, sheetBody(content),
                                                 sheetActions(true, QStringLiteral("Got it")));
    co_return chosen.toString() == kOpen;
}

// A warning and not a bar: with nothing due, or no widget to show it over, the answer is true at
// once. Otherwise only the "Open in" button gives false, and closing the sheet lets the operator
// go on.
QCoro::Task<bool> warnAboutInductions(QWidget *context, CachedAsset asset,
                                      QList<InductionDue> inductions, bool offerOpen)
{
    if (inductions.isEmpty() || !context)
        co_return true;
    SheetContent content;
    content.icon = QStringLiteral("school");
    content.tone = kGateAmber;
    content.heading = asset.name;
    content.body = QStringLiteral("This asset needs these inductions completed:");
    for (const InductionDue &due : inductions)
        content.bullets.append(
            {due.name, due.lapsed ? QStringLiteral("  Expired") : QStringLiteral("  Not done")});
    content.afterBullets = QStringLiteral("You can still do this pre-start.");
    content.note = QStringLiteral(
        "If you've completed one since this device last synced, it doesn't know yet.");
    const QVariant chosen = co_await showCVSheet(
        context, sheetBody(content), sheetActions(offerOpen, QStringLiteral("Continue")));
    co_return chosen.toString() != kOpen;
}

// Tickets come first because they can refuse the pre-start, while inductions only warn. An
// operator refused for a ticket does not see the inductions sheet.
QCoro::Task<PrestartCheck> checkBeforePrestart(PrestartGateInputs inputs, CachedAsset asset)
{
    const QDateTime now = inputs.now ? inputs.now() : QDateTime::currentDateTimeUtc();
    std::optional<QualificationRefusal> refusal;
    if (inputs.cache->requiresQualifications(asset.id)) {
        const std::optional<SyncMetaRow> meta = inputs.cache->meta();
        // Without sync data the user id is passed as none. The clock is read once at the start, so
        // the time spent in a sheet does not change the result.
        refusal = qualificationRefusal(
            inputs.cache->qualificationContext(asset.id, meta ? meta->websiteUserId : std::nullopt),
            inputs.cache->qualificationNames(), now);
    }
    if (refusal) {
        // A refusal stands even when there is no widget left to explain it on.
        if (!inputs.context)
            co_return PrestartCheck::refused;
        const bool open = co_await explainQualificationRefusal(inputs.context, asset, *refusal);
        co_return open ? PrestartCheck::openOnline : PrestartCheck::refused;
    }
    // Here the tickets are in order, so a lost context skips only the warning. runNativePrestart
    // tests the context itself before it opens anything.
    if (!inputs.context)
        co_return PrestartCheck::proceed;
    const QList<InductionDue> due
        = inputs.inductionsDue ? inputs.inductionsDue(asset.id) : QList<InductionDue>();
    const bool goOn
        = co_await warnAboutInductions(inputs.context, asset, due, inputs.canOpenInductions);
    co_return goOn ? PrestartCheck::proceed : PrestartCheck::openInductions;
}

QCoro::Task<PrestartCheck> runNativePrestart(PrestartGateInputs inputs, PrestartGateRequest request)
{
    if (!stillCurrent(inputs))
        co_return PrestartCheck::notSignedIn;
    if (!request.asset.offlineEligible)
        co_return co_await runOnline(inputs, request);
    // A hand-over to another operator runs every check again.
    for (;;) {
        // Repeated on each pass because the last checklist may have been open for a long time.
        if (!inputs.context || !stillCurrent(inputs))
            co_return PrestartCheck::notSignedIn;
        const PrestartCheck clearance = co_await checkBeforePrestart(inputs, request.asset);
        // A sign-in that ended while a sheet was open overrides whatever the checks answered.
        if (!stillCurrent(inputs))
            co_return PrestartCheck::notSignedIn;
        if (clearance != PrestartCheck::proceed)
            co_return clearance;
        if (!inputs.context)
            co_return PrestartCheck::notSignedIn;
        const QList<qint64> ids = inputs.cache->guideIdsFor(request.asset.id);
        const QList<GuideBundle> guides = loadedGuides(*inputs.cache, ids);
        // A guide asked for by a link must be among those loaded. An asset with no guides fails
        // this too, so the link leads to the platform's page and not to the standard checklist.
        if (request.initialTemplateId
            && std::none_of(guides.begin(), guides.end(), [&](const GuideBundle &guide) {
                   return guide.guide.id == *request.initialTemplateId;
               }))
            co_return PrestartCheck::openOnline;
        // Guides are assigned but none is on the device, so the platform's page is used and no
        // empty choice is shown. With 2 of 3 loaded, the choice goes ahead with those 2.
        if (!ids.isEmpty() && guides.isEmpty())
            co_return PrestartCheck::openOnline;
        const QList<PrestartOption> options = prestartOptions(!ids.isEmpty(), guides);
        const std::optional<int> chosen = co_await chooseChecklist(inputs, request.asset, options);
        if (!inputs.context || !stillCurrent(inputs))
            co_return PrestartCheck::notSignedIn;
        // Leaving the choice ends the gate with proceed, which from this function means that
        // nothing more is asked of the caller. The range test guards the lookup below.
        if (!chosen || *chosen < 0 || *chosen >= options.size())
            co_return PrestartCheck::proceed;
        const std::optional<PrestartExit> exit
            = co_await runChecklist(inputs, request.asset, options.at(*chosen).guide);
        if (exit == PrestartExit::machineMoved)
            co_return PrestartCheck::machineMoved;
        // An empty exit differs from handedOver and so ends the gate as well. After a hand-over
        // the loop starts again with the tickets, since they belong to the operator and not to the
        // asset.
        if (exit != PrestartExit::handedOver)
            co_return PrestartCheck::proceed;
    }
}
