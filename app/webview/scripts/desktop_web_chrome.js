// The desktop chrome of a workspace tab's platform page: hides the
// platform's own navigation bar, keeps its menus working as floating panels
// and reports what the bar offers (version 1 of "desktopChromeChanged"), so
// that the window header can show native buttons for it. Installs
// window.__corvessenDesktopChrome once per document; evaluates to whether it
// is installed (false off the platform origin or in a frame).
(function (platformOrigin) {
    'use strict';
    var origin;
    try {
        origin = new URL(platformOrigin).origin;
        if (window.top !== window || window.location.origin !== origin)
            return false;
    } catch (error) {
        return false;
    }
    if (window.__corvessenDesktopChrome)
        return true;

    var STYLE_ID = 'corvessen-desktop-web-chrome-style';
    var ACTIONS = ['ai', 'notifications', 'account', 'navigation', 'feedback'];
    var SIDEBAR_PARTS = '.cv-sb, .cv-sb-backdrop, .cv-sb__backdrop, #cv_mobile_drawer, '
        + '.cv-mob-backdrop, .cv-sb-mobile-toggle, [data-cv-mobile-drawer-open]';
    var MARKS = ['data-cv-desktop-menu', 'data-cv-desktop-nav-layout', 'data-cv-desktop-chrome',
        'data-cv-desktop-navigation'];
    var documentId = 'desktop-' + Date.now().toString(36) + '-'
        + Math.random().toString(36).slice(2);
    var options = {enabled: false, active: false, hideSidebar: false, documentToken: ''};
    var markedBar = null;
    var lastBar = null;
    var applied = false;
    var lastSent = null;
    var lastLayout = null;
    var updateScheduled = false;

    var STYLE = [
        'nav.navbar[data-cv-desktop-chrome="1"]{height:0!important;min-height:0!important;',
        'padding:0!important;margin:0!important;border:0!important;box-shadow:none!important;',
        'visibility:hidden!important;overflow:visible!important}',
        'nav.navbar[data-cv-desktop-chrome="1"] [data-cv-desktop-menu="1"]{position:fixed!important;',
        'top:8px!important;right:12px!important;left:auto!important;bottom:auto!important;',
        'width:320px!important;max-width:calc(100vw - 24px)!important;',
        'max-height:calc(100vh - 24px)!important;overflow:auto!important;z-index:1035!important;',
        'visibility:visible!important;transform:none!important;margin:0!important}',
        'nav.navbar[data-cv-desktop-chrome="1"] #nav-notifications-menu[data-cv-desktop-menu="1"]{',
        'width:400px!important}',
        'nav.navbar[data-cv-desktop-chrome="1"] #navbarNav{display:none!important}',
        'nav.navbar[data-cv-desktop-chrome="1"][data-cv-desktop-navigation="1"] #navbarNav{',
        'display:block!important;position:fixed!important;top:8px!important;right:12px!important;',
        'left:auto!important;width:300px!important;max-width:calc(100vw - 24px)!important;',
        'max-height:calc(100vh - 24px)!important;overflow:auto!important;z-index:1035!important;',
        'visibility:visible!important;padding:8px!important;border-radius:10px!important;',
        'background:#ffffff!important;color:#1c2430!important;',
        'box-shadow:0 8px 24px rgba(20,24,48,.25)!important}',
        'html[data-theme="dark"] nav.navbar[data-cv-desktop-navigation="1"] #navbarNav{',
        'background:#1f2329!important;color:#e8eaed!important}',
        'html[data-theme="glass"] nav.navbar[data-cv-desktop-navigation="1"] #navbarNav{',
        'background:rgba(28,30,38,.72)!important;color:#ffffff!important;',
        'backdrop-filter:blur(18px)!important;-webkit-backdrop-filter:blur(18px)!important}',
        'nav.navbar[data-cv-desktop-navigation="1"] #navbarNav ul{display:flex!important;',
        'flex-direction:column!important}',
        'nav.navbar[data-cv-desktop-navigation="1"] #navbarNav a{color:inherit!important;',
        'display:block!important;padding:8px 12px!important;border:0!important}',
        '[data-cv-desktop-apps="1"]{display:block;width:100%;text-align:left;font:inherit;',
        'color:inherit;background:transparent;border:0;border-radius:6px;padding:8px 12px;',
        'cursor:pointer}',
        '[data-cv-desktop-apps="1"]:hover{background:rgba(127,127,127,.15)}',
        '[data-cv-desktop-nav-layout="1"]{display:none!important}',
        'html[data-cv-desktop-sidebar="1"] .cv-sb,html[data-cv-desktop-sidebar="1"] .cv-sb-backdrop,',
        'html[data-cv-desktop-sidebar="1"] .cv-sb__backdrop,',
        'html[data-cv-desktop-sidebar="1"] #cv_mobile_drawer,',
        'html[data-cv-desktop-sidebar="1"] .cv-mob-backdrop,',
        'html[data-cv-desktop-sidebar="1"] .cv-sb-mobile-toggle,',
        'html[data-cv-desktop-sidebar="1"] [data-cv-mobile-drawer-open]{display:none!important}',
        'html[data-cv-desktop-sidebar="1"][data-nav="sidebar"]{--cv-sb-w:0px!important}',
        'html[data-cv-desktop-sidebar="1"][data-nav="sidebar"] body{padding-left:0!important;',
        'margin-left:0!important}',
        'html[data-cv-desktop-map="1"] .page.map-page{display:flex!important;',
        'flex-direction:column!important;height:100vh!important}'
    ].join('');

    // --- Finding the bar's parts -----------------------------------------

    function allowedDocument() {
        if (window.location.origin !== origin)
            return false;
        if (/(^|\/)(login|logout|sign-in|signin|kiosk)([\/?-]|$)/i.test(window.location.pathname))
            return false;
        return !document.querySelector('.page.map-page.print_page_style');
    }

    function bound(toggle) {
        return !!toggle && toggle.getAttribute('data-cv-dropdown') === '1';
    }

    function menuOf(toggle) {
        var dropdown = toggle && toggle.closest('.dropdown');
        if (!dropdown)
            return null;
        for (var i = 0; i < dropdown.children.length; i++) {
            if (dropdown.children[i].classList.contains('dropdown-menu'))
                return dropdown.children[i];
        }
        return dropdown.querySelector('.dropdown-menu');
    }

    function findParts() {
        if (!allowedDocument() || document.readyState === 'loading')
            return null;
        var account = document.getElementById('userDropdown');
        var bell = document.getElementById('bellNotificationsDropdown');
        var bar = account && account.closest('nav.navbar');
        if (!bar || !bell || !bar.contains(bell) || !bound(account) || !bound(bell))
            return null;
        var accountMenu = menuOf(account);
        var bellMenu = menuOf(bell);
        if (!accountMenu || !bellMenu)
            return null;
        var parts = {
            bar: bar,
            account: {toggle: account, menu: accountMenu},
            notifications: {toggle: bell, menu: bellMenu},
            ai: null,
            feedback: null,
            apps: null,
            links: document.getElementById('navbarNav')
        };
        var aiToggle = bar.querySelector('#ai-chat-toggle');
        if (aiToggle && document.getElementById('ai-chat-panel'))
            parts.ai = {toggle: aiToggle};
        if (document.getElementById('feedbackModal')) {
            var feedback = accountMenu.querySelector(
                '[data-bs-toggle="modal"][data-bs-target="#feedbackModal"],'
                + '[data-toggle="modal"][data-target="#feedbackModal"]');
            if (feedback)
                parts.feedback = {toggle: feedback};
        }
        var apps = document.getElementById('appSwitcherDropdown');
        var appsMenu = bound(apps) ? menuOf(apps) : null;
        if (appsMenu)
            parts.apps = {toggle: apps, menu: appsMenu};
        return parts;
    }

    function visible(element) {
        if (!element || !element.getClientRects().length)
            return false;
        var style = getComputedStyle(element);
        return style.visibility !== 'hidden' && style.display !== 'none';
    }

    function sidebarHidden() {
        return options.enabled && options.hideSidebar;
    }

    function hasNavigation(parts) {
        if (!parts || sidebarHidden() || visible(document.querySelector('.cv-sb')))
            return false;
        return !!parts.apps || !!(parts.links && parts.links.querySelector('a[href]'));
    }

    // --- What the bar shows ----------------------------------------------

    function transparent(colour) {
        return colour === 'transparent' || /^rgba\([^)]*,\s*0(\.0*)?\s*\)$/.test(colour);
    }

    function colourOf(element) {
        if (!(element instanceof Element))
            return null;
        var style = getComputedStyle(element);
        if (style.backgroundImage && style.backgroundImage.indexOf('gradient(') !== -1) {
            var stop = /rgba?\([^)]*\)/.exec(style.backgroundImage);
            if (stop && !transparent(stop[0]))
                return stop[0];
        }
        var colour = style.backgroundColor;
        if (!colour || transparent(colour))
            return null;
        return colour;
    }

    function barElement() {
        return (lastBar && lastBar.isConnected) ? lastBar : document.querySelector('nav.navbar');
    }

    function topColour() {
        var colour = colourOf(barElement()) || colourOf(document.body) || colourOf(document.documentElement);
        if (colour)
            return colour;
        var theme = document.documentElement && document.documentElement.getAttribute('data-theme');
        return theme === 'dark' || theme === 'glass' ? 'rgb(0, 0, 0)' : 'rgb(255, 255, 255)';
    }

    function displayed(element) {
        for (var node = element; node && node !== document; node = node.parentElement) {
            if (getComputedStyle(node).display === 'none')
                return false;
        }
        return !!element;
    }

    function notificationCount() {
        var badge = document.getElementById('nav-notifications-badge');
        if (!badge || !displayed(badge))
            return 0;
        var text = (badge.textContent || '').trim();
        var count = parseInt(text, 10);
        if (isNaN(count))
            count = 0;
        if (text.charAt(text.length - 1) === '+')
            count += 1;
        return Math.max(0, Math.min(count, 9999));
    }

    function chosenClient(parts) {
        var select = parts.account.menu.querySelector('#client-selector-dropdown');
        if (!select || select.disabled || !select.options)
            return null;
        var offered = Array.prototype.filter.call(select.options, function (option) {
            var group = option.parentElement;
            var inGroup = group && group.tagName === 'OPTGROUP';
            return !option.disabled && !option.hidden
                && !(inGroup && (group.disabled || group.hidden));
        });
        if (!offered.length)
            return null;
        var chosen = offered.filter(function (option) { return option.selected; })[0]
            || offered.filter(function (option) { return option.hasAttribute('selected'); })[0]
            || offered[0];
        return (chosen.text || '').trim();
    }

    function linksTo(menu, path) {
        var links = menu.querySelectorAll('a[href]');
        for (var i = 0; i < links.length; i++) {
            try {
                var url = new URL(links[i].getAttribute('href'), window.location.href);
                if (url.origin === origin && url.pathname === path)
                    return true;
            } catch (error) {
                // Not an address: not a link to the page.
            }
        }
        return false;
    }

    function userName() {
        var toggle = document.getElementById('userDropdown');
        if (!toggle)
            return '';
        var span = toggle.querySelector('span');
        var text = span ? (span.textContent || '').trim() : '';
        return text || (toggle.textContent || '').trim();
    }

    function message(parts) {
        var ready = !!parts;
        var client = ready ? chosenClient(parts) : null;
        return {
            version: 1,
            documentId: documentId,
            documentToken: options.documentToken,
            url: window.location.href,
            ready: ready,
            ai: ready && !!parts.ai,
            notifications: ready,
            account: ready,
            navigation: ready && hasNavigation(parts),
            feedback: ready && !!parts.feedback,
            usersPermissions: ready && linksTo(parts.account.menu, '/users-2/'),
            systemSettings: ready && linksTo(parts.account.menu, '/settings/'),
            hasClients: ready && client !== null,
            clientLabel: client || '',
            userName: userName(),
            notificationCount: notificationCount(),
            topColor: topColour()
        };
    }

    // --- Marks -------------------------------------------------------------

    function ensureStyle() {
        if (document.getElementById(STYLE_ID))
            return;
        var style = document.createElement('style');
        style.id = STYLE_ID;
        style.textContent = STYLE;
        (document.head || document.documentElement).appendChild(style);
    }

    function navigationOpen(bar) {
        return !!bar && bar.getAttribute('data-cv-desktop-navigation') === '1';
    }

    function closeNavigation() {
        if (markedBar)
            markedBar.removeAttribute('data-cv-desktop-navigation');
    }

    function closeMenus(parts) {
        closeNavigation();
        var bar = parts ? parts.bar : markedBar;
        if (!bar)
            return;
        var toggles = bar.querySelectorAll('[data-cv-dropdown="1"][aria-expanded="true"]');
        for (var i = 0; i < toggles.length; i++)
            toggles[i].click();
    }

    function closeAiDrawer() {
        var panel = document.getElementById('ai-chat-panel');
        var close = document.getElementById('ai-chat-close');
        if (panel && close && panel.classList.contains('open'))
            close.click();
    }

    function appsButton(parts) {
        var existing = parts.links.querySelector('[data-cv-desktop-apps="1"]');
        if (existing)
            return;
        var button = document.createElement('button');
        button.type = 'button';
        button.setAttribute('data-cv-desktop-apps', '1');
        button.textContent = 'All apps\u2026';
        button.addEventListener('click', function (event) {
            event.preventDefault();
            var current = findParts();
            closeMenus(current);
            if (current && current.apps)
                current.apps.toggle.click();
        });
        parts.links.insertBefore(button, parts.links.firstChild);
    }

    function markNavigationLayout() {
        var controls = document.querySelectorAll(
            '.nav-layout-row, .app-switcher-navlayout, .cv-sb [data-nav-layout="top"]');
        for (var i = 0; i < controls.length; i++)
            (controls[i].closest('li') || controls[i]).setAttribute('data-cv-desktop-nav-layout', '1');
    }

    function unmark(bar) {
        if (!bar)
            return;
        MARKS.forEach(function (name) { bar.removeAttribute(name); });
        var inside = bar.querySelectorAll('[data-cv-desktop-menu]');
        for (var i = 0; i < inside.length; i++)
            inside[i].removeAttribute('data-cv-desktop-menu');
    }

    function unmarkAll() {
        unmark(markedBar);
        markedBar = null;
        MARKS.forEach(function (name) {
            var marked = document.querySelectorAll('[' + name + ']');
            for (var i = 0; i < marked.length; i++)
                marked[i].removeAttribute(name);
        });
        var buttons = document.querySelectorAll('[data-cv-desktop-apps]');
        for (var j = 0; j < buttons.length; j++)
            buttons[j].remove();
        if (document.documentElement) {
            document.documentElement.removeAttribute('data-cv-desktop-sidebar');
            document.documentElement.removeAttribute('data-cv-desktop-map');
        }
    }

    function apply(parts) {
        ensureStyle();
        [parts.account.menu, parts.notifications.menu, parts.apps && parts.apps.menu]
            .forEach(function (menu) {
                if (menu)
                    menu.setAttribute('data-cv-desktop-menu', '1');
            });
        if (parts.links && parts.apps)
            appsButton(parts);
        markNavigationLayout();
        parts.bar.setAttribute('data-cv-desktop-chrome', '1');
        markedBar = parts.bar;
        var root = document.documentElement;
        if (sidebarHidden())
            root.setAttribute('data-cv-desktop-sidebar', '1');
        else
            root.removeAttribute('data-cv-desktop-sidebar');
        var path = window.location.pathname;
        if ((path === '/map' || path === '/map/')
            && document.querySelector('.page.map-page #the_map_interface'))
            root.setAttribute('data-cv-desktop-map', '1');
        else
            root.removeAttribute('data-cv-desktop-map');
        if (!options.active || !hasNavigation(parts))
            closeNavigation();
        applied = true;
    }

    // --- Update and send ---------------------------------------------------

    function send(parts, force) {
        var next = message(parts);
        var text = JSON.stringify(next);
        if (!force && text === lastSent)
            return;
        var bridge = window.__corvessenBridge;
        if (!bridge)
            return;
        lastSent = text;
        try {
            Promise.resolve(bridge.call('desktopChromeChanged', next)).catch(function () {});
        } catch (error) {
            // The bridge went with its document.
        }
    }

    function update(force) {
        var parts = findParts();
        if (parts)
            lastBar = parts.bar;
        if (markedBar && (!parts || parts.bar !== markedBar)) {
            unmark(markedBar);
            markedBar = null;
        }
        var on = options.enabled && !!parts;
        if (on) {
            apply(parts);
        } else if (applied) {
            // Only a chrome that was applied closes the menus it floated:
            // the page's own menus stay the user's while it is off.
            closeMenus(parts);
            unmarkAll();
            applied = false;
        }
        send(parts, force);
        var layout = on + ',' + window.innerWidth + ',' + window.innerHeight;
        if (layout !== lastLayout) {
            var first = lastLayout === null;
            lastLayout = layout;
            if (!first)
                window.dispatchEvent(new Event('resize'));
        }
        return parts;
    }

    function scheduleUpdate() {
        if (updateScheduled)
            return;
        updateScheduled = true;
        var run = function () {
            if (!updateScheduled)
                return;
            updateScheduled = false;
            try {
                update(false);
            } catch (error) {
                // A document in the middle of being replaced; the next change runs.
            }
        };
        // A page that is not painted runs no animation frames.
        if (window.requestAnimationFrame)
            window.requestAnimationFrame(run);
        setTimeout(run, 100);
    }

    // --- Interface ---------------------------------------------------------

    function configure(next) {
        if (!next || typeof next !== 'object' || window.location.origin !== origin)
            return false;
        if (typeof next.documentToken === 'string')
            options.documentToken = next.documentToken.slice(0, 256);
        ['enabled', 'active', 'hideSidebar'].forEach(function (key) {
            if (typeof next[key] === 'boolean')
                options[key] = next[key];
        });
        if (!options.active || !options.enabled)
            closeMenus(findParts());
        update(true);
        return true;
    }

    function perform(action, expectedDocumentId) {
        if (expectedDocumentId !== undefined && expectedDocumentId !== null
            && expectedDocumentId !== documentId)
            return false;
        var parts = update(false);
        if (!options.enabled || !options.active || !parts || ACTIONS.indexOf(action) < 0)
            return false;
        if (action === 'navigation') {
            if (!hasNavigation(parts))
                return false;
            closeAiDrawer();
            var wasOpen = navigationOpen(parts.bar);
            closeMenus(parts);
            if (!wasOpen) {
                if (parts.links && parts.links.querySelector('a[href]'))
                    parts.bar.setAttribute('data-cv-desktop-navigation', '1');
                else if (parts.apps)
                    parts.apps.toggle.click();
                else
                    return false;
            }
            return true;
        }
        var part = parts[action];
        if (!part)
            return false;
        if (action !== 'ai')
            closeAiDrawer();
        if (action === 'feedback')
            closeMenus(parts);
        closeNavigation();
        part.toggle.click();
        scheduleUpdate();
        return true;
    }

    var chrome = {
        configure: configure,
        perform: perform,
        close: function () {
            closeMenus(findParts());
            return true;
        }
    };
    Object.defineProperty(chrome, 'documentId', {value: documentId, enumerable: true});
    // Only a document with the platform's bar has a colour of the chrome's
    // own; elsewhere the page watcher's probing knows better than a guess.
    Object.defineProperty(chrome, 'topColor', {
        get: function () { return barElement() ? topColour() : null; },
        enumerable: true
    });
    Object.defineProperty(window, '__corvessenDesktopChrome', {value: Object.freeze(chrome)});

    // --- Triggers ----------------------------------------------------------

    document.addEventListener('click', function (event) {
        if (!navigationOpen(markedBar))
            return;
        var links = document.getElementById('navbarNav');
        if (!links || !links.contains(event.target))
            closeNavigation();
    }, true);
    document.addEventListener('keydown', function (event) {
        if (event.key === 'Escape')
            closeMenus(findParts());
    }, true);
    document.addEventListener('DOMContentLoaded', scheduleUpdate);
    window.addEventListener('resize', scheduleUpdate);
    window.addEventListener('popstate', scheduleUpdate);
    window.addEventListener('hashchange', scheduleUpdate);
    window.addEventListener('pageshow', function () { update(true); });
    ['pushState', 'replaceState'].forEach(function (name) {
        var original = history[name];
        if (typeof original !== 'function')
            return;
        history[name] = function () {
            var result = original.apply(this, arguments);
            scheduleUpdate();
            return result;
        };
    });

    function relevant(record) {
        var target = record.target;
        var element = target.nodeType === 1 ? target : target.parentElement;
        var style = document.getElementById(STYLE_ID);
        if (style && element && (element === style || style.contains(element)))
            return false;
        if (target === document || target === document.documentElement || target === document.body)
            return true;
        var bar = markedBar || lastBar;
        if (bar && bar.isConnected && bar.contains(target))
            return true;
        if (element && element.closest && element.closest('.cv-sb, .page.map-page'))
            return true;
        return record.removedNodes && record.removedNodes.length > 0
            && (!bar || !bar.isConnected);
    }

    new MutationObserver(function (records) {
        for (var i = 0; i < records.length; i++) {
            if (relevant(records[i])) {
                scheduleUpdate();
                return;
            }
        }
    }).observe(document, {
        childList: true,
        subtree: true,
        characterData: true,
        attributes: true,
        attributeFilter: ['class', 'style', 'data-theme', 'data-nav', 'aria-expanded',
            'data-cv-dropdown']
    });

    scheduleUpdate();
    return true;
})(__PLATFORM_ORIGIN__);
