#pragma once

#include "app/asset_inspector/cameras/native_dashcam_api.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// A fresh request token: a lower-case UUID version 4.
QString newDashcamRequestToken();

// The capture form's content and rules, without widgets. The request token
// stays the same while the content does, so that sending the same form
// again after an unclear failure lets the platform recognise the repeat;
// every edit makes a new one.
class DashcamCaptureFormModel
{
public:
    // Opens (or re-opens) the form for `type`: the filtered camera when the
    // library offers it, else the library's first; the start text is `now`
    // as "YYYY-MM-DDTHH:MM:SS" and the duration the library's default.
    void open(DashcamMediaType type, const DashcamLibrary &library,
              std::optional<DashcamSource> filterSource, HistoryInstant now);
    void close();

    // None while the form is closed.
    const std::optional<DashcamMediaType> &captureType() const { return m_captureType; }
    DashcamSource source() const { return m_source; }
    void chooseSource(DashcamSource source);
    const QString &startText() const { return m_startText; }
    void setStartText(const QString &text);
    const QString &durationText() const { return m_durationText; }
    void setDurationText(const QString &text);
    const std::optional<QString> &requestToken() const { return m_requestToken; }
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error) { m_error = std::move(error); }

    // The draft of the open form, checked against `library` and `now`; none
    // with error() set to the form's message when the content is not usable.
    std::optional<DashcamCaptureDraft> draft(const DashcamLibrary &library, HistoryInstant now);

private:
    std::optional<DashcamMediaType> m_captureType;
    DashcamSource m_source = DashcamSource::front;
    QString m_startText;
    QString m_durationText = QStringLiteral("5");
    std::optional<QString> m_requestToken;
    std::optional<QString> m_error;
};

// The requests to list: the library's, overlaid by those that submissions
// returned (by id), newest request first.
QList<DashcamCaptureRequest>
dashcamRequests(const std::optional<DashcamLibrary> &library,
                const QHash<QString, DashcamCaptureRequest> &submitted);

// The request buttons ("Snapshot", "Request clip") and, while open, the
// capture form card. It checks the form itself and asks its owner to send a
// draft through submitRequested; the owner reports back with
// setSubmitting(), finishSubmission() or failSubmission().
class DashcamCaptureForm : public QWidget
{
    Q_OBJECT

public:
    explicit DashcamCaptureForm(QWidget *parent = nullptr);

    // The library shown (none: nothing to request) and the camera filter in
    // force. A library that does not allow requests hides the buttons and
    // closes the form.
    void setLibrary(const std::optional<DashcamLibrary> &library,
                    std::optional<DashcamSource> filterSource);
    // A submission is running: every control but the form's text is inert.
    void setSubmitting(bool submitting);
    bool submitting() const { return m_submitting; }
    // Closes the form after a request was accepted.
    void finishSubmission();
    // Keeps the form and its token, and shows `message`.
    void failSubmission(const QString &message);
    // Closes the form and forgets its content.
    void reset();

    const DashcamCaptureFormModel &model() const { return m_model; }

    // Opens the form as the request buttons do.
    void openCapture(DashcamMediaType type);
    // Checks the form as the submit button does; emits submitRequested
    // with the draft when it is usable.
    void submit();

Q_SIGNALS:
    // The form was opened: the owner drops its notice.
    void opened();
    void submitRequested(const DashcamCaptureDraft &draft);

private:
    void rebuild();
    QWidget *buildCard();

    DashcamCaptureFormModel m_model;
    std::optional<DashcamLibrary> m_library;
    std::optional<DashcamSource> m_filterSource;
    bool m_submitting = false;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QAbstractButton> m_photoButton;
    QPointer<QAbstractButton> m_videoButton;
    QPointer<QWidget> m_buttons;
    QPointer<QWidget> m_card;
};
