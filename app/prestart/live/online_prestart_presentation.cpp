/*
 * Turns what is known about a live pre-start into words for the operator: an icon, tone, title and
 * message for the full status, and one line for the banner. The two static of() functions gather
 * the answers of a controller or session into plain input values, and the wording functions read
 * only those, apart from a clock fallback and the local time zone in immobilised(). Both wording
 * functions are ordered chains in which the first match wins, so moving a check changes which
 * message a mixed state gets. The general rule is caution: missing or stale facts lead to amber
 * wording instead of "Ready to use".
 */
#include "app/prestart/live/online_prestart_presentation.h"

#include "app/prestart/online/current_prestart_session.h"

namespace {

using Tone = PrestartTone;
using Pending = OnlinePrestartController::PendingCommand;

// Leaves wakeHint and refusal unset; the branches that need them set them on the returned value.
OnlinePrestartPresentation shown(QString icon, Tone tone, QString title, QString message)
{
    return {std::move(icon), tone, std::move(title), std::move(message)};
}

// Whitespace counts as no text, so a reason of "  " gives way to a fixed sentence instead of
// showing an empty message.
bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// Picks between a current confirmation, a dated older one and no usable one. The green wordings
// need either fresh telemetry or a confirmation time that is plausible against the observation.
OnlinePrestartPresentation immobilised(const OnlinePrestartState &state)
{
    // An unset telemetryFresh counts as fresh; only an explicit false leads to the dated wording
    // below.
    if (state.telemetryFresh.value_or(true))
        return shown(QStringLiteral("lock"), Tone::green, QStringLiteral("Asset immobilised"),
                     QStringLiteral("The asset has confirmed immobilisation."));
    // Without an observation time the present moment is the upper limit for the confirmation time.
    const QDateTime observed = state.observedAt.value_or(QDateTime::currentDateTimeUtc());
    // A confirmation later than the observation that reports it cannot be right. Observed 10:00
    // and confirmed 10:05 gives "Status not confirmed"; confirmed 09:50, or exactly 10:00, passes
    // and is shown with its time.
    if (!state.immobilisationConfirmedAt || *state.immobilisationConfirmedAt > observed)
        return shown(QStringLiteral("help"), Tone::amber, QStringLiteral("Status not confirmed"),
                     QStringLiteral("The tracker has not supplied a valid immobilisation "
                                    "confirmation time. Keep the asset stopped and wait for an "
                                    "update."));
    // The operator reads the time in the device's own zone; the comparison above needs no
    // conversion because QDateTime compares instants.
    const QDateTime local = state.immobilisationConfirmedAt->toLocalTime();
    // The year is added as a plain number between two formatted pieces, so 5 March 2024 at 14:07
    // becomes "05/03/2024 14:07".
    const QString when = local.toString(QStringLiteral("dd/MM/"))
        + QString::number(local.date().year()) + local.toString(QStringLiteral(" HH:mm"));
    return shown(QStringLiteral("lock"), Tone::green, QStringLiteral("Last confirmed immobilised"),
                 QStringLiteral("The tracker last confirmed immobilisation at %1. The tracker is "
                                "not sending fresh updates.")
                     .arg(when));
}

// Covers the stretch between an accepted submission and the first confirmation that the asset is
// ready. Returns nothing when that stretch does not apply, and the caller goes on with its later
// checks. It works without a state and without a live connection, because the receipt alone shows
// that the pre-start was accepted.
std::optional<OnlinePrestartPresentation>
waitingForMobilisation(const OnlinePrestartStatusInput &in)
{
    const auto &state = in.state;
    // wasReadyToUse ends this stretch even if readyToUse later turns false, so an operator who has
    // already been using the asset is not told to start over. Sign-outs and error states are left
    // to the caller, which has its own wording for them.
    if (!in.receipt || !in.receipt->state.requiresLiveConfirmation || in.wasReadyToUse
        || in.readyToUse || in.pendingCommand == Pending::signOut || in.signOutUnconfirmed
        || (state && (state->signedOut || state->isError())))
        return std::nullopt;
    // Another clientUuid means the live state describes a different pre-start than the one just
    // submitted. It is compared only while fresh, since an old state may simply predate the
    // submission.
    if (in.fresh && state && state->clientUuid != in.receipt->clientUuid)
        return shown(QStringLiteral("person"), Tone::amber, QStringLiteral("Asset session changed"),
                     QStringLiteral("The live status belongs to another pre-start. Keep the asset "
                                    "stopped and reopen it to check the current session."));
    // ignitionOn may be unset; only an explicit true counts as on, so an unknown ignition gets the
    // instruction to turn it on.
    if (state && state->ignitionOn == true)
        return shown(
            QStringLiteral("sync"), Tone::amber, QStringLiteral("Waiting for mobilisation"),
            in.fresh ? QStringLiteral("The ignition is on. Keep the asset stopped while it "
                                      "confirms that it is ready to use.")
                     : QStringLiteral("Pre-start accepted. Keep the asset stopped. "
                                      "Connecting to live status to confirm that it is "
                                      "ready to use."));
    return shown(QStringLiteral("key"), Tone::amber, QStringLiteral("Turn the ignition on"),
                 in.fresh ? QStringLiteral("Pre-start accepted. Turn the ignition on, then wait "
                                           "here for the asset to confirm that it is ready to use.")
                          : QStringLiteral("Pre-start accepted. Turn the ignition on and keep the "
                                           "asset stopped. Connecting to live status; wait for "
                                           "confirmation before operating it."));
}

// Needs in.state to be set. Only COMMAND_FAILED has several wordings, chosen by which command
// failed and whether this operator can send it again; other errors show the platform's reason if
// there is one.
QString requestFailed(const OnlinePrestartStatusInput &in)
{
    const OnlinePrestartState &state = *in.state;
    // Being signed out means the failed command was the immobilise, not the start. This test must
    // precede the general COMMAND_FAILED one, which would otherwise say that the asset wasn't
    // mobilised.
    if (state.status == u"COMMAND_FAILED" && state.signedOut)
        return in.canSignOut
            ? QStringLiteral("The immobilise didn't go. Sign out again to send it "
                             "again, and keep the asset stopped.")
            : QStringLiteral("The immobilise didn't go. Keep the asset stopped and "
                             "contact your supervisor.");
    if (state.status == u"COMMAND_FAILED") {
        if (in.canResendStart)
            return QStringLiteral("The asset wasn't mobilised. Send it again, or sign out.");
        // Reached only when this device cannot resend, so the operator is pointed to the one that
        // can.
        if (state.resendStartElsewhere)
            return QStringLiteral("The asset wasn't mobilised. Send it again from the device that "
                                  "started this pre-start, or sign out.");
        return QStringLiteral(
            "The asset wasn't mobilised. Keep it stopped and contact your supervisor.");
    }
    if (!blank(state.blockReason))
        return *state.blockReason;
    return QStringLiteral(
        "The asset could not confirm the request. Keep it stopped and contact your supervisor.");
}

// Last stage of onlinePrestartPresentation(), which guarantees a fresh, set state. READY_TO_USE
// has no branch here: readiness is decided earlier from in.readyToUse, so a ready status that was
// held back there, for instance by a pending command, ends as "Status not confirmed". A status
// unknown to this code ends there too.
OnlinePrestartPresentation byStatus(const OnlinePrestartStatusInput &in)
{
    const OnlinePrestartState &state = *in.state;
    const QString &status = state.status;
    if (status == u"PRESTART_ABANDONED")
        return shown(QStringLiteral("logout"), Tone::green, QStringLiteral("Signed out of asset"),
                     QStringLiteral("This pre-start has ended. You can choose another asset."));
    if (status == u"IGNITION_ON")
        return shown(QStringLiteral("sync"), Tone::amber,
                     QStringLiteral("Waiting for mobilisation"),
                     QStringLiteral("Keep the asset stopped while it confirms mobilisation."));
    if (status == u"ENABLED_IGNITION_OFF")
        return shown(QStringLiteral("key"), Tone::amber, QStringLiteral("Turn the ignition on"),
                     QStringLiteral("Turn the ignition on, then wait here for the asset to confirm "
                                    "that it is ready to use."));
    if (status == u"IGNITION_OFF_WILL_IMMOBILISE")
        return shown(QStringLiteral("power_settings_new"), Tone::amber,
                     QStringLiteral("Ignition is off"),
                     QStringLiteral("The asset will immobilise. Wait for confirmation before "
                                    "leaving."));
    if (status == u"IGNITION_OFF_SIGN_OUT_IMMOBILISE")
        return shown(QStringLiteral("logout"), Tone::amber,
                     QStringLiteral("Sign out to immobilise"),
                     QStringLiteral("The ignition is off. Sign out of the asset to request "
                                    "immobilisation, then wait for confirmation."));
    if (status == u"IMMOBILISATION_IN_PROGRESS") {
        OnlinePrestartPresentation hint = in.wakeHintDue
            ? shown(QStringLiteral("sync"), Tone::amber,
                    QStringLiteral("Turn the ignition on, then off"),
                    QStringLiteral("The asset has not confirmed immobilisation yet. Turn the "
                                   "ignition on and then off to wake the tracker. Keep the asset "
                                   "stopped and wait for confirmation."))
            : shown(QStringLiteral("sync"), Tone::amber, QStringLiteral("Leave the ignition off"),
                    QStringLiteral("The asset is confirming immobilisation. Keep it stopped while "
                                   "you wait."));
        // Set for both wordings, so the flag marks the immobilising state itself and not whether
        // the wake-up instruction is already due.
        hint.wakeHint = true;
        return hint;
    }
    if (status == u"IMMOBILISED_PRE_START_DONE")
        return immobilised(state);
    if (status == u"NOT_REQUIRED")
        return shown(QStringLiteral("assignment_turned_in"), Tone::green,
                     QStringLiteral("Pre-start recorded"),
                     QStringLiteral("The pre-start was recorded. This asset does not require live "
                                    "mobilisation confirmation."));
    return shown(QStringLiteral("help"), Tone::amber, QStringLiteral("Status not confirmed"),
                 QStringLiteral("The asset has not confirmed that it is ready to use. Keep it "
                                "stopped and wait for an update."));
}

} // namespace

// Amber leaves the switch for the final return, which also gives a value outside the enum the
// cautionary colour.
QColor prestartToneColour(PrestartTone tone)
{
    switch (tone) {
    case PrestartTone::green:
        return QColor(0x1E, 0x84, 0x49);
    case PrestartTone::red:
        return QColor(0xC0, 0x39, 0x2B);
    case PrestartTone::amber:
        break;
    }
    return QColor(0xB9, 0x77, 0x0E);
}

// Fills in what the controller knows. reviewing, canOpenCurrent and wakeHintDue are not set here,
// so a caller that needs them must set them on the result before asking for a presentation.
OnlinePrestartStatusInput OnlinePrestartStatusInput::of(const OnlinePrestartController &c)
{
    OnlinePrestartStatusInput input;
    input.preparation = c.preparation();
    input.state = c.state();
    input.receipt = c.receipt();
    if (c.refusal())
        input.refusalMessage = c.refusal()->message();
    input.pendingCommand = c.pendingCommand();
    // One flag for "the state may be believed now". A connected but suspended controller is not
    // fresh, so its last state cannot produce "Ready to use".
    input.fresh = c.connected() && !c.stale() && !c.isSuspended() && !c.isDisposed();
    input.sessionChanged = c.sessionChanged();
    input.wasReadyToUse = c.wasReadyToUse();
    input.readyToUse = c.readyToUse();
    input.signOutUnconfirmed = c.signOutUnconfirmed();
    input.canTakeOver = c.canTakeOver();
    input.canSignOut = c.canSignOut();
    input.canResendStart = c.canResendStart();
    return input;
}

bool OnlinePrestartStatusInput::blocked() const
{
    return preparation && preparation->phase == OnlinePrestartPhase::blocked;
}

// An observed state overrules the preparation even when it carries no code, so an old block reason
// does not outlive a newer answer. Example: the preparation said active_other_asset and an
// observed state has no code; the result is empty, activeElsewhere() turns false, and since
// blocked() looks only at the preparation the screen shows "Pre-start unavailable".
std::optional<QString> OnlinePrestartStatusInput::blockCode() const
{
    if (state && (state->observedAt || state->blockCode))
        return state->blockCode;
    return preparation ? preparation->blockCode : std::nullopt;
}

// Follows the same precedence as blockCode(), so the code and the session it refers to normally
// come from the same source.
std::optional<OnlinePrestartCurrentSession> OnlinePrestartStatusInput::currentSession() const
{
    if (state && (state->observedAt || state->currentSession))
        return state->currentSession;
    return preparation ? preparation->currentSession : std::nullopt;
}

bool OnlinePrestartStatusInput::activeElsewhere() const
{
    return blocked() && blockCode() == u"active_other_asset";
}

// While reviewing, a preparation that offers a checklist means there is no longer a session to
// review. A signed-out state is excluded so that the sign-out wording can run to its end.
bool OnlinePrestartStatusInput::reviewedSessionEnded() const
{
    return reviewing && preparation && preparation->phase == OnlinePrestartPhase::checklist
        && (!state || !state->signedOut);
}

// The checks run from facts that hold without a live connection, through freshness, to the live
// status. A new check that reads in.state without testing it belongs below the one for a missing
// state.
OnlinePrestartPresentation onlinePrestartPresentation(const OnlinePrestartStatusInput &in)
{
    const bool receiptFailed = in.receipt && in.receipt->failed();
    if (in.reviewedSessionEnded())
        return shown(QStringLiteral("check_circle"), Tone::green,
                     QStringLiteral("Asset session ended"),
                     QStringLiteral("You are no longer signed in to this asset. Close this screen "
                                    "to return to your pre-start."));
    if (receiptFailed)
        return shown(QStringLiteral("dangerous"), Tone::red,
                     QStringLiteral("Faulty \u2014 do not operate"),
                     QStringLiteral("This asset failed its pre-start. Tag it out and tell your "
                                    "supervisor."));
    // An abandoned pre-start is let through, so that a later check can report the sign-out instead
    // of a recorded pre-start.
    if (in.receipt && !in.receipt->state.requiresLiveConfirmation
        && (!in.state || in.state->status != u"PRESTART_ABANDONED"))
        return shown(QStringLiteral("assignment_turned_in"), Tone::green,
                     QStringLiteral("Pre-start recorded"),
                     QStringLiteral("The platform has accepted this pre-start. It does not change "
                                    "the asset\u2019s mobilisation status."));
    if (in.sessionChanged)
        return shown(QStringLiteral("person"), Tone::amber, QStringLiteral("Asset session changed"),
                     QStringLiteral("The live status belongs to another pre-start. Keep the asset "
                                    "stopped. Refresh the status, or close this screen and reopen "
                                    "the asset to review its current session."));
    // Must come before the general blocked case, which is also true here and would hide the way
    // back to the current asset.
    if (in.activeElsewhere()) {
        const auto session = in.currentSession();
        return shown(
            QStringLiteral("person"), Tone::amber,
            QStringLiteral("Still signed in to another asset"),
            session && session->canOpen && in.canOpenCurrent
                ? QStringLiteral("Open your current asset to check its live status and "
                                 "finish using it before starting this pre-start.")
                : QStringLiteral("Finish using your current asset before starting this "
                                 "pre-start. Ask your supervisor if you cannot access it."));
    }
    // The preparation's reason is preferred, then the state's, then the fixed sentence; blank ones
    // are skipped.
    if (in.blocked()) {
        QString reason = QStringLiteral("This asset cannot be pre-started right now.");
        if (!blank(in.preparation->blockReason))
            reason = *in.preparation->blockReason;
        else if (in.state && !blank(in.state->blockReason))
            reason = *in.state->blockReason;
        return shown(QStringLiteral("block"), Tone::red, QStringLiteral("Pre-start unavailable"),
                     reason);
    }
    if (in.refusalMessage) {
        OnlinePrestartPresentation refused
            = shown(QStringLiteral("block"), Tone::red, QStringLiteral("Live status refused"),
                    *in.refusalMessage + QStringLiteral(" Keep the asset stopped."));
        refused.refusal = true;
        return refused;
    }
    // Comes before the freshness check so that a just-accepted pre-start keeps its ignition
    // instruction while the connection is still being made.
    if (auto waiting = waitingForMobilisation(in))
        return *waiting;
    if (!in.fresh)
        return shown(QStringLiteral("sensors_off"), Tone::amber,
                     QStringLiteral("Live confirmation unavailable"),
                     QStringLiteral("Keep the asset stopped. Reconnecting automatically; its last "
                                    "status does not confirm that it is ready to use."));
    // From here on in.state is set, which requestFailed() and byStatus() rely on when they
    // dereference it.
    if (!in.state)
        return shown(QStringLiteral("sync"), Tone::amber, QStringLiteral("Checking asset status"),
                     QStringLiteral("Waiting for a live response from the asset."));
    // Precedes the readiness check, so an asset that is ready for another operator is not
    // presented as ready for this one.
    if (in.preparation && in.preparation->phase == OnlinePrestartPhase::takeOver)
        return shown(QStringLiteral("person"), Tone::amber, QStringLiteral("Asset in use"),
                     in.canTakeOver ? QStringLiteral("Another operator is signed in. Take over to "
                                                     "complete your own pre-start before using the "
                                                     "asset.")
                                    : QStringLiteral("An operator is already signed in to this "
                                                     "asset."));
    // Any pending command withholds "Ready to use", because the asset's status may be about to
    // change.
    if (in.readyToUse && !in.pendingCommand && !receiptFailed)
        return shown(QStringLiteral("check_circle"), Tone::green, QStringLiteral("Ready to use"),
                     QStringLiteral("The asset has confirmed that it is ready to use."));
    // An error outranks a pending sign-out, so a failed immobilise is reported instead of leaving
    // the operator waiting.
    if (in.state->isError())
        return shown(QStringLiteral("error"), Tone::red, QStringLiteral("Asset request failed"),
                     requestFailed(in));
    if (in.pendingCommand == Pending::signOut || in.signOutUnconfirmed)
        return shown(QStringLiteral("sync"), Tone::amber,
                     QStringLiteral("Waiting for sign-out confirmation"),
                     QStringLiteral("Sign-out requested. Keep the asset stopped while it confirms "
                                    "immobilisation."));
    if (in.state->canAbandon && in.state->signedOut)
        return shown(QStringLiteral("logout"), Tone::amber, QStringLiteral("Finish signing out"),
                     QStringLiteral("Sign out to end this pre-start and choose another asset."));
    return byStatus(in);
}

// The values are matched by position, so their order must follow the members of
// CurrentPrestartBannerInput.
CurrentPrestartBannerInput CurrentPrestartBannerInput::of(const CurrentPrestartSession &session)
{
    return {session.signOutUnconfirmed(), session.signOutPending(), session.connected(),
            session.stale(), session.state()};
}

// A shorter counterpart of onlinePrestartPresentation() with no receipt or preparation to consult.
// Sign-out progress is tested before the connection, so it stays visible while live status is
// down.
QString currentPrestartBannerStatus(const CurrentPrestartBannerInput &in)
{
    if (in.signOutUnconfirmed)
        return QStringLiteral("Sign-out not confirmed \u2014 wait for status");
    if (in.signOutPending)
        return QStringLiteral("Waiting for sign-out confirmation");
    if (!in.connected || in.stale)
        return QStringLiteral("Live status unavailable");
    if (!in.state)
        return QStringLiteral("Status not confirmed");
    const OnlinePrestartState &s = *in.state;
    if (s.canAbandon && s.signedOut)
        return QStringLiteral("Sign out to finish this pre-start");
    // Tested before READY_TO_USE, so a state that can still be abandoned and needs live
    // confirmation reads as waiting even if its status says ready. An unset ignition asks for it
    // to be turned on.
    if (s.canAbandon && s.requiresLiveConfirmation && !s.isError())
        return s.ignitionOn == true ? QStringLiteral("Waiting for mobilisation")
                                    : QStringLiteral("Turn the ignition on");
    if (s.status == u"READY_TO_USE")
        return QStringLiteral("Ready to use");
    // Here the default is reversed: the status already says the ignition is on, so only an
    // explicit false contradicts it and an unset value reads as waiting.
    if (s.status == u"IGNITION_ON")
        return s.ignitionOn == false ? QStringLiteral("Turn the ignition on")
                                     : QStringLiteral("Waiting for mobilisation");
    if (s.status == u"ENABLED_IGNITION_OFF")
        return QStringLiteral("Turn the ignition on");
    if (s.status == u"IGNITION_OFF_WILL_IMMOBILISE")
        return s.signedOut ? QStringLiteral("Waiting for immobilisation")
                           : QStringLiteral("Ignition is off");
    if (s.status == u"IGNITION_OFF_SIGN_OUT_IMMOBILISE")
        return QStringLiteral("Sign out to immobilise");
    if (s.status == u"IMMOBILISATION_IN_PROGRESS")
        return QStringLiteral("Waiting for immobilisation");
    // As on the full status, unset telemetryFresh counts as fresh.
    if (s.status == u"IMMOBILISED_PRE_START_DONE")
        return s.telemetryFresh == false ? QStringLiteral("Last confirmed immobilised")
                                         : QStringLiteral("Asset immobilised");
    // Follows the named statuses, so an error state that matched one of them keeps that wording.
    if (s.isError())
        return QStringLiteral("Asset request failed");
    if (s.status == u"NOT_REQUIRED")
        return QStringLiteral("Pre-start recorded");
    // Also the answer for PRESTART_ABANDONED, which has no wording of its own in the banner, and
    // for unknown statuses.
    return QStringLiteral("Status not confirmed");
}
