#pragma once

#include "app/prestart/online/online_prestart_controller.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

class CurrentPrestartSession;

enum class PrestartTone { green, amber, red };

QColor prestartToneColour(PrestartTone tone);

// What the status card says: a Material Icons ligature, a tone, a title and
// the instruction for the person at the machine.
struct OnlinePrestartPresentation
{
    QString icon;
    PrestartTone tone = PrestartTone::amber;
    QString title;
    QString message;
    // The immobilisation wake hint can change this presentation.
    bool wakeHint = false;
    // It shows the controller's refusal, which is then not repeated.
    bool refusal = false;

    bool operator==(const OnlinePrestartPresentation &) const = default;
};

// Everything the presentation reads, taken from the controller and the
// screen at one moment.
struct OnlinePrestartStatusInput
{
    std::optional<OnlinePrestartPreparation> preparation;
    std::optional<OnlinePrestartState> state;
    std::optional<OnlinePrestartSubmission> receipt;
    std::optional<QString> refusalMessage;
    std::optional<OnlinePrestartController::PendingCommand> pendingCommand;
    // The screen's own test: app active, session valid, connected, not stale.
    bool fresh = false;
    bool sessionChanged = false;
    bool wasReadyToUse = false;
    bool readyToUse = false;
    bool signOutUnconfirmed = false;
    bool canTakeOver = false;
    bool canSignOut = false;
    bool canResendStart = false;
    bool reviewing = false;
    // The opener can open the asset the operator is still signed in to.
    bool canOpenCurrent = false;
    bool wakeHintDue = false;

    static OnlinePrestartStatusInput of(const OnlinePrestartController &controller);

    bool blocked() const;
    std::optional<QString> blockCode() const;
    std::optional<OnlinePrestartCurrentSession> currentSession() const;
    bool activeElsewhere() const;
    bool reviewedSessionEnded() const;
};

OnlinePrestartPresentation onlinePrestartPresentation(const OnlinePrestartStatusInput &input);

// What the banner says of the session it names.
struct CurrentPrestartBannerInput
{
    bool signOutUnconfirmed = false;
    bool signOutPending = false;
    bool connected = false;
    bool stale = true;
    std::optional<OnlinePrestartState> state;

    static CurrentPrestartBannerInput of(const CurrentPrestartSession &session);
};

QString currentPrestartBannerStatus(const CurrentPrestartBannerInput &input);
