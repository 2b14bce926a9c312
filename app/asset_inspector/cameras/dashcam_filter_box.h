#pragma once

#include <QComboBox>

// A filter drop-down of the camera library. Its first choice is the
// no-filter one, which the menu spells out ("All media") and the closed
// field reads as "All". The menu takes the map panels' menu colour of the
// theme in force when it opens.
class DashcamFilterBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
