/*
 * Declares the cover shown over the AI panel's page. The owner sets the callbacks and passes state
 * in through present(), setMode() and setTheme(); the layer keeps a copy and redraws from it, and
 * it reports clicks without changing its own state.
 */
#pragma once

#include "app/ai_sidebar/ai_sidebar_preferences.h"
#include "app/widgets/cv_theme.h"

#include <QWidget>

#include <functional>

class CVButton;
class CVIconButton;
class CVProgressIndicator;
class QLabel;

// What covers the AI panel's page while it loads, fails or offers no
// assistant: the native header (title, dock and close buttons) over a
// centred message.
class AiSidebarStatusLayer : public QWidget
{
    Q_OBJECT

public:
    enum class Content { loading, error, notEnabled };

    explicit AiSidebarStatusLayer(QWidget *parent = nullptr);

    // Sets everything at once; setMode() and setTheme() change one value and leave the content and
    // error as last presented.
    void present(Content content, const QString &error, AiSidebarMode mode, CVTheme theme,
                 bool offersModeToggle);
    void setMode(AiSidebarMode mode);
    void setTheme(CVTheme theme);

    Content content() const { return m_content; }
    QString message() const;

    // Called on a click of the matching button; an empty one makes that click do nothing.
    std::function<void()> onRetry;
    std::function<void()> onClose;
    std::function<void()> onToggleMode;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    Content m_content = Content::loading;
    QString m_error;
    AiSidebarMode m_mode = AiSidebarMode::overlay;
    CVTheme m_theme = CVTheme::light;
    bool m_offersModeToggle = false;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_title = nullptr;
    CVIconButton *m_dock = nullptr;
    CVIconButton *m_close = nullptr;
    QWidget *m_separator = nullptr;
    QLabel *m_icon = nullptr;
    CVProgressIndicator *m_progress = nullptr;
    QLabel *m_text = nullptr;
    CVButton *m_retry = nullptr;
};
