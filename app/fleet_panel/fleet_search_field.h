#pragma once

#include <QWidget>

class CVIconButton;
class FleetSearchFilterRow;
class QLineEdit;

// The fleet panel's search field: one line of at most 120 characters with
// its hint, a leading search icon, and a trailing button that clears the
// text or closes the search. With the filter row (`showFilter`) it also
// holds the row of the search filter in force below it.
class FleetSearchField : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 120;

    explicit FleetSearchField(bool showFilter = true, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    // Null without `showFilter`.
    FleetSearchFilterRow *filterRow() const { return m_filterRow; }
    // While the fleet list is open an empty field offers "Close search".
    void setFleetListOpen(bool open);

Q_SIGNALS:
    // The field's text changed, by the user or by the screen.
    void textChanged(const QString &text);
    void clearRequested();
    void closeRequested();
    // A press on the field opens the search (without the asset list).
    void openRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTrailing();

    QLineEdit *m_edit;
    CVIconButton *m_trailing;
    FleetSearchFilterRow *m_filterRow = nullptr;
    bool m_fleetListOpen = false;
};
