// The AI sidebar page script: inside the platform's AI chat page it finds the
// chat panel, makes it fill the view (hiding the rest of a full page), drives
// the panel's own controls on the app's commands and reports its state
// through the page bridge's handlers "aiSidebarChanged", "aiSidebarEvent"
// and "aiSidebarOpenLink". The app replaces the origin placeholder with the
// platform origin as a JSON string. Evaluates to false in a sub-frame or on
// another origin, true otherwise; a second run in a document changes nothing.
(function () {
    'use strict';
    var ORIGIN = __PLATFORM_ORIGIN__;
    if (window.top !== window || window.location.origin !== ORIGIN)
        return false;
    if (window.__corvessenAiSidebar)
        return true;

    var STYLE_ID = 'corvessen-ai-sidebar-style';
    var ROOT_MARK = 'data-cv-ai-sidebar';
    var MOBILE_MARK = 'data-cv-ai-mobile';
    var HIDDEN_MARK = 'data-cv-ai-hidden';
    var DOCKED_KEY = 'aichat:docked';
    var WIDTH_KEY = 'aichat:width';
    var MIN_WIDTH = 340;
    var MAX_WIDTH = 1100;
    var MAX_OPEN_ATTEMPTS = 25;
    var WATCHED = '#ai-chat-panel, #ai-chat-dock, #feedbackModal, .modal-backdrop';
    var SIGN_IN_PATH = /\/(login|logout|signin|sign-in|kiosk)(\/|-|$)/i;

    var enabled = false;
    var mobile = false;
    var wantOpen = false;
    var documentToken = '';
    var pendingTheme = '';
    var pendingDocked = null;
    var wasOpen = false;
    var hiding = false;
    var openAttempts = 0;
    var openRetry = null;
    var updateScheduled = false;
    var lastPublished = null;
    var styleElement = null;
    var hiddenElements = [];
    var documentId = 'ai-sidebar-' + Date.now().toString(36) + '-'
        + Math.random().toString(36).slice(2);

    function bridge() {
        return window.__corvessenBridge && typeof window.__corvessenBridge.call === 'function'
            ? window.__corvessenBridge : null;
    }

    function send(name, payload) {
        var target = bridge();
        if (!target)
            return false;
        try {
            var answer = target.call(name, payload);
            if (answer && typeof answer.catch === 'function')
                answer.catch(function () {});
        } catch (error) {
        }
        return true;
    }

    function readStorage(key) {
        try {
            return window.localStorage.getItem(key);
        } catch (error) {
            return null;
        }
    }

    function writeStorage(key, value) {
        try {
            window.localStorage.setItem(key, value);
        } catch (error) {
        }
    }

    function onPlatform() {
        return window.location.origin === ORIGIN;
    }

    function findParts() {
        if (!onPlatform() || SIGN_IN_PATH.test(window.location.pathname))
            return null;
        if (document.readyState === 'loading')
            return null;
        var root = document.documentElement;
        var panel = document.getElementById('ai-chat-panel');
        var toggle = document.getElementById('ai-chat-toggle');
        var embedded = (root && root.classList.contains('aichat-embed'))
            || (!!panel && panel.getAttribute('data-embed') === '1');
        if (embedded) {
            if (!panel || !toggle)
                return null;
        } else {
            var account = document.getElementById('userDropdown');
            var bar = account && account.closest('nav.navbar');
            var bell = document.getElementById('bellNotificationsDropdown');
            if (!bar || !bell || !bar.contains(bell))
                return null;
        }
        return {
            embedded: embedded,
            panel: panel,
            toggle: toggle,
            dock: document.getElementById('ai-chat-dock'),
            close: document.getElementById('ai-chat-close'),
            input: document.getElementById('ai-chat-input'),
            messages: document.getElementById('ai-chat-messages'),
            feedback: document.getElementById('feedbackModal')
        };
    }

    function panelOpen(parts) {
        return !!parts && !!parts.panel && parts.panel.classList.contains('open');
    }

    function savedDocked(parts) {
        if (panelOpen(parts) && parts.dock)
            return parts.dock.classList.contains('active');
        if (pendingDocked !== null)
            return pendingDocked;
        return readStorage(DOCKED_KEY) === '1';
    }

    function savedWidth() {
        var text = readStorage(WIDTH_KEY);
        if (text === null || !/^\d+$/.test(text))
            return null;
        var width = parseInt(text, 10);
        return width >= MIN_WIDTH && width <= MAX_WIDTH ? width : null;
    }

    function setDockTooltip(parts, docked) {
        if (parts && parts.dock)
            parts.dock.setAttribute('title', docked ? 'Overlay \u2014 float over the page'
                                                    : 'Dock \u2014 push the page aside');
    }

    function stateMessage(parts) {
        var available = !!parts && !!parts.panel && !!parts.toggle;
        var docked = available ? savedDocked(parts) : false;
        if (available)
            setDockTooltip(parts, docked);
        return {
            version: 1,
            documentId: documentId,
            documentToken: documentToken,
            url: window.location.href,
            ready: !!parts,
            available: available,
            open: available && panelOpen(parts),
            docked: docked,
            savedWidth: savedWidth(),
            reviewExpanded: available && parts.panel.classList.contains('aichat-review-expanded'),
            agent: available ? (parts.panel.getAttribute('data-agent') || 'fleet') : ''
        };
    }

    function publish(parts, forced) {
        var text = JSON.stringify(stateMessage(parts));
        if (!forced && text === lastPublished)
            return;
        if (!bridge())
            return;
        lastPublished = text;
        send('aiSidebarChanged', JSON.parse(text));
    }

    function cancelOpenRetry() {
        if (openRetry !== null) {
            clearTimeout(openRetry);
            openRetry = null;
        }
    }

    function addStyle() {
        if (styleElement && styleElement.isConnected)
            return;
        styleElement = document.getElementById(STYLE_ID);
        if (!styleElement) {
            styleElement = document.createElement('style');
            styleElement.id = STYLE_ID;
            var on = 'html[' + ROOT_MARK + '="1"]';
            styleElement.textContent = [
                on + ', ' + on + ' body { margin: 0 !important; padding: 0 !important;'
                    + ' width: 100% !important; height: 100% !important;'
                    + ' overflow: hidden !important; background: transparent !important;'
                    + ' background-image: none !important; }',
                on + ' body::before, ' + on + ' body::after { display: none !important; }',
                on + ' [' + HIDDEN_MARK + '="1"] { display: none !important; }',
                on + ' #ai-chat-panel, ' + on + ' #ai-chat-panel.aichat-review-expanded {'
                    + ' position: fixed !important; top: 0 !important; right: 0 !important;'
                    + ' bottom: 0 !important; left: 0 !important; width: 100% !important;'
                    + ' height: 100% !important; max-width: none !important;'
                    + ' max-height: none !important; transform: none !important;'
                    + ' visibility: visible !important; transition: none !important;'
                    + ' border-left: 0 !important; box-shadow: none !important;'
                    + ' z-index: 2000 !important; }',
                on + ' #ai-chat-resizer { display: none !important; }',
                on + '[' + MOBILE_MARK + '="1"] #ai-chat-dock { display: none !important; }',
                on + ' .modal { right: 0 !important; z-index: 2050 !important; }',
                on + ' .modal-backdrop { z-index: 2040 !important; }'
            ].join('\n');
            (document.head || document.documentElement).appendChild(styleElement);
        }
    }

    function clearHidden() {
        hiddenElements.forEach(function (element) { element.removeAttribute(HIDDEN_MARK); });
        hiddenElements = [];
        var stale = document.querySelectorAll('[' + HIDDEN_MARK + ']');
        for (var i = 0; i < stale.length; ++i)
            stale[i].removeAttribute(HIDDEN_MARK);
    }

    function undoIsolation() {
        var root = document.documentElement;
        if (root) {
            root.removeAttribute(ROOT_MARK);
            root.removeAttribute(MOBILE_MARK);
        }
        clearHidden();
    }

    function isolate(parts) {
        addStyle();
        var root = document.documentElement;
        root.setAttribute(ROOT_MARK, '1');
        if (mobile)
            root.setAttribute(MOBILE_MARK, '1');
        else
            root.removeAttribute(MOBILE_MARK);
        clearHidden();
        if (parts.embedded || !document.body)
            return;
        var leaves = [parts.panel];
        if (parts.feedback)
            leaves.push(parts.feedback);
        var extras = document.querySelectorAll('.modal-backdrop, .modal.show');
        for (var e = 0; e < extras.length; ++e)
            leaves.push(extras[e]);
        var kept = new Set();
        leaves.forEach(function (leaf) {
            for (var node = leaf; node && node !== document.body; node = node.parentElement)
                kept.add(node);
        });
        var branches = [document.body];
        kept.forEach(function (element) {
            if (leaves.indexOf(element) < 0)
                branches.push(element);
        });
        branches.forEach(function (branch) {
            for (var i = 0; i < branch.children.length; ++i) {
                var child = branch.children[i];
                if (kept.has(child) || /^(SCRIPT|STYLE|LINK)$/.test(child.tagName))
                    continue;
                child.setAttribute(HIDDEN_MARK, '1');
                hiddenElements.push(child);
            }
        });
    }

    function attachListeners(parts) {
        if (parts.dock && !parts.dock.__cvAiSidebarBound) {
            parts.dock.__cvAiSidebarBound = true;
            parts.dock.addEventListener('click', function () {
                setTimeout(function () { update(true); }, 0);
            });
        }
        if (parts.messages && !parts.messages.__cvAiSidebarBound) {
            parts.messages.__cvAiSidebarBound = true;
            parts.messages.addEventListener('click', function (event) {
                if (!enabled || event.defaultPrevented)
                    return;
                var link = event.target && event.target.closest ? event.target.closest('a[href]')
                                                                : null;
                if (!link || !parts.messages.contains(link))
                    return;
                var href = link.getAttribute('href') || '';
                if (!href || href.charAt(0) === '#')
                    return;
                var address;
                try {
                    address = new URL(href, window.location.href);
                } catch (error) {
                    return;
                }
                if (address.protocol !== 'http:' && address.protocol !== 'https:')
                    return;
                event.preventDefault();
                send('aiSidebarOpenLink',
                     {documentId: documentId, documentToken: documentToken, url: address.href});
            });
        }
    }

    function tryOpen(parts) {
        if (!enabled || !wantOpen || !parts || !parts.panel || !parts.toggle) {
            cancelOpenRetry();
            return;
        }
        if (panelOpen(parts)) {
            openAttempts = 0;
            return;
        }
        parts.toggle.click();
        if (panelOpen(parts)) {
            openAttempts = 0;
            return;
        }
        if (openAttempts < MAX_OPEN_ATTEMPTS && openRetry === null) {
            ++openAttempts;
            openRetry = setTimeout(function () {
                openRetry = null;
                update(false);
            }, 100);
        }
    }

    function update(forced) {
        updateScheduled = false;
        var root = document.documentElement;
        if (pendingTheme && root && root.getAttribute('data-theme') !== pendingTheme)
            root.setAttribute('data-theme', pendingTheme);
        var parts = findParts();
        if (!enabled || !parts) {
            cancelOpenRetry();
            if (!enabled)
                undoIsolation();
            publish(parts, forced);
            return;
        }
        if (!parts.panel || !parts.toggle) {
            cancelOpenRetry();
            undoIsolation();
            publish(parts, forced);
            return;
        }
        isolate(parts);
        attachListeners(parts);
        if (wasOpen && !panelOpen(parts) && wantOpen && !hiding) {
            wantOpen = false;
            wasOpen = false;
            cancelOpenRetry();
            send('aiSidebarEvent',
                 {type: 'close', documentId: documentId, documentToken: documentToken});
            publish(parts, true);
            return;
        }
        if (wantOpen && !panelOpen(parts))
            tryOpen(parts);
        if (panelOpen(parts) && pendingDocked !== null && parts.dock) {
            var docked = pendingDocked;
            pendingDocked = null;
            if (parts.dock.classList.contains('active') !== docked)
                parts.dock.click();
            setDockTooltip(parts, docked);
        }
        wasOpen = panelOpen(parts);
        if (!wantOpen)
            hiding = false;
        publish(parts, forced);
    }

    function scheduleUpdate() {
        if (updateScheduled)
            return;
        updateScheduled = true;
        window.requestAnimationFrame(function () { update(false); });
    }

    var commands = {
        documentId: documentId,
        configure: function (options) {
            if (!options || typeof options !== 'object' || !onPlatform())
                return false;
            if (typeof options.documentToken === 'string')
                documentToken = options.documentToken.slice(0, 256);
            if (typeof options.enabled === 'boolean')
                enabled = options.enabled;
            if (typeof options.mobile === 'boolean')
                mobile = options.mobile;
            if (typeof options.theme === 'string' && options.theme)
                pendingTheme = options.theme;
            if (typeof options.wantOpen === 'boolean') {
                wantOpen = options.wantOpen;
                if (wantOpen) {
                    openAttempts = 0;
                    hiding = false;
                }
            }
            update(true);
            return true;
        },
        snapshot: function () {
            return stateMessage(findParts());
        },
        open: function () {
            if (!enabled)
                return false;
            wantOpen = true;
            hiding = false;
            openAttempts = 0;
            update(true);
            var input = document.getElementById('ai-chat-input');
            if (!mobile && input && typeof input.focus === 'function')
                input.focus();
            return true;
        },
        hide: function () {
            wantOpen = false;
            cancelOpenRetry();
            hiding = true;
            if (document.activeElement && typeof document.activeElement.blur === 'function')
                document.activeElement.blur();
            return true;
        },
        setDocked: function (docked) {
            if (!enabled || typeof docked !== 'boolean')
                return false;
            writeStorage(DOCKED_KEY, docked ? '1' : '');
            var parts = findParts();
            if (panelOpen(parts) && parts.dock) {
                pendingDocked = null;
                if (parts.dock.classList.contains('active') !== docked)
                    parts.dock.click();
                setDockTooltip(parts, docked);
            } else {
                pendingDocked = docked;
            }
            update(true);
            return true;
        },
        setWidth: function (width) {
            if (!enabled || typeof width !== 'number' || !isFinite(width))
                return false;
            var rounded = Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, Math.round(width)));
            writeStorage(WIDTH_KEY, String(rounded));
            return true;
        },
        setTheme: function (theme) {
            if (typeof theme !== 'string' || !theme)
                return false;
            pendingTheme = theme;
            if (document.documentElement)
                document.documentElement.setAttribute('data-theme', theme);
            return true;
        }
    };
    window.__corvessenAiSidebar = Object.freeze(commands);

    document.addEventListener('DOMContentLoaded', function () { update(true); });
    window.addEventListener('load', function () { update(true); });
    window.addEventListener('corvessenbridgeready', function () { update(true); });
    window.addEventListener('pageshow', function () { update(true); });

    function concerns(node) {
        if (!node || node.nodeType !== 1)
            return false;
        if (node === document.documentElement || node === document.body)
            return true;
        return typeof node.matches === 'function' && node.matches(WATCHED);
    }

    function watch() {
        var observer = new MutationObserver(function (records) {
            for (var i = 0; i < records.length; ++i) {
                var record = records[i];
                if (styleElement && (record.target === styleElement
                                     || styleElement.contains(record.target)))
                    continue;
                if (concerns(record.target)) {
                    scheduleUpdate();
                    return;
                }
                var changed = Array.prototype.slice.call(record.addedNodes)
                    .concat(Array.prototype.slice.call(record.removedNodes));
                for (var j = 0; j < changed.length; ++j) {
                    if (concerns(changed[j])
                        || (changed[j].querySelector && changed[j].querySelector(WATCHED))) {
                        scheduleUpdate();
                        return;
                    }
                }
            }
        });
        observer.observe(document, {
            subtree: true,
            childList: true,
            attributes: true,
            attributeFilter: ['class', 'style', 'aria-hidden', 'data-theme']
        });
    }
    watch();
    scheduleUpdate();
    return true;
})();
