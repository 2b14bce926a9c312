#pragma once

#include "app/widgets/cv_theme.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class CVProgressIndicator;
class QLabel;
class QAbstractButton;
class WebviewPage;

// The dialog a profile-preference request lives in: "Loading profile
// options…" while its load routine runs, "Could not load your profile
// options. Please try again." with "Try again" when it failed, and the
// hidden page the routine may ask for (built on request, 1 x 1, never seen).
// It closes itself once the routine completes; "Cancel" closes it at any
// time, and whatever the routine awaits then finds it gone.
class ProfilePreferencesLoader : public QWidget
{
    Q_OBJECT

public:
    // Called with the dialog and the show-page callback; completes when the
    // whole request is done, throws when it failed.
    using Load = std::function<QCoro::Task<>(QPointer<ProfilePreferencesLoader> dialog,
                                             std::function<void()> showPage)>;
    using PageBuilder = std::function<WebviewPage *(QWidget *parent)>;

    static inline const QString kLoadingText = QStringLiteral("Loading profile options…");
    static inline const QString kFailedText
        = QStringLiteral("Could not load your profile options. Please try again.");

    ProfilePreferencesLoader(QString title, PageBuilder page, Load load, QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool pageShown() const { return m_pageShown; }
    // The hidden page, once shown.
    WebviewPage *page() const { return m_page; }
    // The alert shows only while no picker lies over it.
    void setAlertVisible(bool visible);
    // Closes the dialog (its route) with no result.
    void close();

    // Runs the load routine again (after a failure, "Try again").
    QCoro::Task<> runLoad();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showPage();

    QString m_title;
    PageBuilder m_pageBuilder;
    Load m_load;
    bool m_loading = false;
    bool m_failed = false;
    bool m_pageShown = false;
    bool m_started = false;
    QPointer<WebviewPage> m_page;
    QWidget *m_pageBox = nullptr;
    QWidget *m_alert = nullptr;
    QLabel *m_text = nullptr;
    CVProgressIndicator *m_spinner = nullptr;
    QAbstractButton *m_retry = nullptr;
};
