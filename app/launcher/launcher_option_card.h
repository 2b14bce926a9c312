#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CVCard;

// One card of the home: what it opens and what it says.
struct LauncherOption
{
    QString icon;
    QString title;
    QString subtitle;
    std::function<void()> action;
    std::optional<QString> footnote;
    std::optional<QString> errorBadge;
    std::optional<QString> firstWarning;
    std::optional<QString> secondWarning;
};

// The card of an option: one button (its accessible name is the title, its
// description the texts below it) with the icon and a chevron, the title,
// the subtitle, the badges (error red, warnings amber) and the footnote.
CVCard *launcherOptionCard(const LauncherOption &option, QWidget *parent = nullptr);

// Cards in one column, or two when the width allows (see
// launcherGridColumns): a row of two is as tall as its taller card, and an
// odd last card takes the whole row. Rows and columns are 12 apart.
class LauncherOptionsGrid : public QWidget
{
    Q_OBJECT
public:
    explicit LauncherOptionsGrid(QWidget *parent = nullptr);

    // Replaces the cards.
    void setOptions(const QList<LauncherOption> &options);
    const QList<CVCard *> &cards() const { return m_cards; }
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the cards for `width`; returns the height they take.
    int placeCards(int width, bool apply) const;

    QList<CVCard *> m_cards;
};
