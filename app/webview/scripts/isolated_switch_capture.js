// Platform "Sign in as" links open an isolated user session instead of
// switching the account in place: their clicks (middle clicks included) are
// taken before the page sees them and sent to "openIsolatedUser".
(function () {
    'use strict';
    if (window.__corvessenIsolatedSwitchCapture)
        return;
    window.__corvessenIsolatedSwitchCapture = true;

    var switchPath = '/super_user_switch_login/';
    var maxChecks = 100;

    function labelOf(link) {
        var data = link.dataset || {};
        if (data.userName)
            return data.userName;
        if (data.userEmail)
            return data.userEmail;
        var match = /Sign in as (.+?)\? You will/.exec(link.getAttribute('onclick') || '');
        return match ? match[1] : '';
    }

    // The bridge may not be up yet this early in the document.
    function send(message, check) {
        var bridge = window.__corvessenBridge;
        if (bridge && typeof bridge.call === 'function') {
            bridge.call('openIsolatedUser', message);
            return;
        }
        if (check >= maxChecks)
            return;
        setTimeout(function () { send(message, check + 1); }, 50);
    }

    function capture(event) {
        var target = event.target;
        var start = target instanceof Element ? target : target && target.parentElement;
        var link = start ? start.closest('a[href]') : null;
        if (!link)
            return;
        var url;
        try {
            url = new URL(link.getAttribute('href'), window.location.href);
        } catch (error) {
            return;
        }
        if (url.origin !== window.location.origin || url.pathname !== switchPath)
            return;
        event.preventDefault();
        event.stopImmediatePropagation();
        send({url: url.href, label: labelOf(link)}, 1);
    }

    document.addEventListener('click', capture, true);
    document.addEventListener('auxclick', capture, true);
})();
