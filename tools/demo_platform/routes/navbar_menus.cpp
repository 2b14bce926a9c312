/*
 * Supplies the markup and the browser code for dropdown menus in the navigation bar. The script
 * binds the dropdowns it finds when it runs, so it has to come after the bar in the page. The bell
 * is one such dropdown: its link is the first element, which the script takes as the toggle.
 */
#include "tools/demo_platform/routes/navbar_menus.h"

namespace {

// A click reads the toggle's state before the other menus are closed, then flips it; a click
// outside the dropdowns closes them all. Toggles already marked as bound are skipped, as a second
// handler would undo the first.
const QString kScript = QStringLiteral(R"JS(<script>
(function () {
    'use strict';
    function menuOf(toggle) {
        var dropdown = toggle.closest('.dropdown');
        return dropdown && dropdown.querySelector('.dropdown-menu');
    }
    function setOpen(toggle, open) {
        var menu = menuOf(toggle);
        toggle.closest('.dropdown').classList.toggle('show', open);
        if (menu)
            menu.style.display = open ? 'block' : '';
        toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    }
    function closeAll(except) {
        var open = document.querySelectorAll('nav.navbar [data-cv-dropdown="1"][aria-expanded="true"]');
        for (var i = 0; i < open.length; i++) {
            if (open[i] !== except)
                setOpen(open[i], false);
        }
    }
    var dropdowns = document.querySelectorAll('nav.navbar .dropdown');
    for (var i = 0; i < dropdowns.length; i++) {
        var toggle = dropdowns[i].firstElementChild;
        if (!toggle || !menuOf(toggle) || toggle.getAttribute('data-cv-dropdown') === '1')
            continue;
        toggle.setAttribute('aria-expanded', 'false');
        toggle.addEventListener('click', function (event) {
            event.preventDefault();
            var open = this.getAttribute('aria-expanded') !== 'true';
            closeAll(this);
            setOpen(this, open);
        });
        toggle.setAttribute('data-cv-dropdown', '1');
    }
    document.addEventListener('click', function (event) {
        if (!event.target.closest || !event.target.closest('nav.navbar .dropdown'))
            closeAll(null);
    });
})();
</script>)JS");

} // namespace

QString navbarMenusScript()
{
    return kScript;
}

// bellIcon is inserted as markup, unescaped. Once the script is bound, a click opens the menu
// instead of following the link.
QString notificationsDropdown(const QString &bellIcon, int unread)
{
    // Without unread notifications the badge stays in the page, empty and hidden, so its id can
    // still be found.
    const QString badge = unread > 0
        ? QStringLiteral("<span class=\"badge\" id=\"nav-notifications-badge\">%1</span>")
              .arg(unread)
        : QStringLiteral(
            "<span class=\"badge\" id=\"nav-notifications-badge\" style=\"display:none\"></span>");
    return QStringLiteral(
               "<div class=\"dropdown\"><a id=\"bellNotificationsDropdown\" class=\"icon-btn\" "
               "href=\"/native-hub/notifications/\" title=\"Notifications\" "
               "aria-label=\"Notifications\">%1%2</a>"
               "<div class=\"dropdown-menu\" id=\"nav-notifications-menu\">"
               "<a class=\"dropdown-item\" href=\"/native-hub/notifications/\">"
               "All notifications</a></div></div>")
        .arg(bellIcon, badge);
}
