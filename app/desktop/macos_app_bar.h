#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class ChromeScopeDependency;
class MacosDragRegion;
class MacosInteractiveRegion;
class QHBoxLayout;
class QToolButton;
class QVariantAnimation;

// The header bar of native screens. At the top of a window it fills the
// title band: room for the window buttons, the leading control (or a back
// button while the navigator can go back), the title, which drags the
// window, the actions, and the trailing inset, which drags too. Inside a
// content form it is an ordinary 52-point top bar.
class MacosAppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLeadingSlotWidth = 40;
    static constexpr int kTitleSpacing = 12;
    static constexpr int kIconSize = 20;
    static constexpr int kBarHeight = 52;

    explicit MacosAppBar(QString title = {}, QWidget *parent = nullptr);
    ~MacosAppBar() override;

    // The bar takes the widgets it is given; a new one replaces (and deletes)
    // the one before.
    void setLeading(QWidget *leading);
    void setTitle(const QString &title);
    void setTitleWidget(QWidget *title);
    void setActions(const QList<QWidget *> &actions);

    // Unset: the theme's surface and on-surface colours, no tint, flat.
    void setBackgroundColour(std::optional<QColor> colour);
    void setForegroundColour(std::optional<QColor> colour);
    void setSurfaceTintColour(std::optional<QColor> colour);
    void setElevation(std::optional<double> elevation);
    void setCentreTitle(bool centre);
    // Off: no back button even while the navigator can go back (a screen
    // that closes only its own way).
    void setImpliesBack(bool implies);

    QString title() const;
    QWidget *leadingSlot() const;
    MacosDragRegion *titleRegion() const { return m_titleRegion; }
    MacosInteractiveRegion *actionsRegion() const { return m_actionsRegion; }
    MacosDragRegion *trailingRegion() const { return m_trailingRegion; }
    // The back button shown in place of a missing leading control.
    QToolButton *backButton() const { return m_backButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void updateColours();
    QColor resolvedBackground() const;
    QColor resolvedForeground() const;

    std::unique_ptr<ChromeScopeDependency> m_dependency;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_leadingSpace = nullptr;
    MacosInteractiveRegion *m_leadingRegion = nullptr;
    QWidget *m_leadingHolder = nullptr;
    QPointer<QWidget> m_leading;
    QToolButton *m_backButton = nullptr;
    MacosDragRegion *m_titleRegion = nullptr;
    QWidget *m_titleLabel = nullptr;
    QPointer<QWidget> m_titleWidget;
    MacosInteractiveRegion *m_actionsRegion = nullptr;
    QWidget *m_actionsHolder = nullptr;
    MacosDragRegion *m_trailingRegion = nullptr;
    std::optional<QColor> m_backgroundColour;
    std::optional<QColor> m_foregroundColour;
    std::optional<QColor> m_surfaceTintColour;
    std::optional<double> m_elevation;
    bool m_centreTitle = false;
    bool m_impliesBack = true;
    QColor m_paintedBackground;
    QVariantAnimation *m_backgroundAnimation = nullptr;
};
