#pragma once

#include <QString>

// The platform's own dropdown code for the menus of its navigation bar: every
// ".dropdown" of "nav.navbar" opens and closes its ".dropdown-menu" when its
// first element (the toggle) is clicked, keeps the toggle's "aria-expanded"
// in step and marks the toggle bound with data-cv-dropdown="1". A script
// element, to follow the bar.
QString navbarMenusScript();

// The bell of the navigation bar as a dropdown: the toggle
// "#bellNotificationsDropdown" with the badge "#nav-notifications-badge"
// (hidden without unread notifications) and the menu
// "#nav-notifications-menu".
QString notificationsDropdown(const QString &bellIcon, int unread);
