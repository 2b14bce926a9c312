// The profile preferences of a platform page: reads the theme and client
// choices of the page's own account menu and changes them through the
// page's own controls, so that the platform's save logic, routes and CSRF
// protection stay in charge. Installs window.__corvessenProfilePreferences
// once per document, in the top frame of a page of the platform's origin
// only; elsewhere the script's value is false.
(function () {
    'use strict';
    var origin = __ORIGIN__;
    if (window.top !== window || window.location.origin !== origin)
        return false;

    var THEMES = ['light', 'dark', 'glass'];
    var MAX_OPTIONS = 5000;
    var MAX_TEXT = 200;
    var SAVE_THEME_PATH = '/ajax/save-theme/';

    function install() {
        var documentId = 'preferences-' + Date.now().toString(36) + '-'
            + Math.random().toString(36).slice(2);
        var settledOutcome = Promise.resolve(true);

        function accountMenu() {
            if (document.readyState === 'loading')
                return null;
            if (/\/(login|logout|sign-?in|kiosk)(\/|-|\?|$)/i.test(window.location.pathname))
                return null;
            var account = document.getElementById('userDropdown');
            var bell = document.getElementById('bellNotificationsDropdown');
            if (!account || !bell || account.getAttribute('data-cv-dropdown') !== '1'
                || bell.getAttribute('data-cv-dropdown') !== '1')
                return null;
            var bar = account.closest('nav.navbar');
            if (!bar || !bar.contains(bell))
                return null;
            var dropdown = account.closest('.dropdown');
            if (!dropdown)
                return null;
            for (var i = 0; i < dropdown.children.length; i++) {
                if (dropdown.children[i].classList.contains('dropdown-menu'))
                    return dropdown.children[i];
            }
            return dropdown.querySelector('.dropdown-menu');
        }

        function offered(option) {
            var group = option.parentElement;
            var inGroup = group && group.tagName === 'OPTGROUP';
            return !option.disabled && !option.hidden
                && !(inGroup && (group.disabled || group.hidden));
        }

        function optionsOf(select) {
            if (!select || select.disabled || !select.options)
                return [];
            var kept = [];
            for (var i = 0; i < select.options.length && kept.length < MAX_OPTIONS; i++) {
                if (offered(select.options[i]))
                    kept.push(select.options[i]);
            }
            return kept.map(function (option) {
                return {
                    value: String(option.value).slice(0, MAX_TEXT),
                    label: (option.textContent || '').replace(/\s+/g, ' ').trim()
                        .slice(0, MAX_TEXT),
                    selected: option.selected === true
                };
            }).filter(function (option) { return option.label !== ''; });
        }

        function clientForm(menu) {
            var select = menu.querySelector('#client-selector-dropdown');
            var form = select && select.form;
            if (!form || select.name !== 'client' || !form.contains(select))
                return null;
            if (String(form.getAttribute('method') || '').toLowerCase() !== 'post')
                return null;
            var target = form.getAttribute('target') || '';
            if (target !== '' && target !== '_self')
                return null;
            var action;
            try {
                action = new URL(form.getAttribute('action') || window.location.href,
                                 window.location.href);
            } catch (error) {
                return null;
            }
            if (action.origin !== origin || action.username || action.password
                || action.href.indexOf('#') !== -1)
                return null;
            var token = Array.prototype.some.call(form.elements, function (element) {
                return element.name === 'csrfmiddlewaretoken' && !element.disabled
                    && typeof element.value === 'string' && element.value !== '';
            });
            return token ? {form: form, select: select, action: action.href} : null;
        }

        function snapshot() {
            if (window.location.origin !== origin)
                return null;
            var menu = accountMenu();
            if (!menu)
                return null;
            var themeSelect = menu.querySelector('select.theme-selector');
            var themes = typeof window.jQuery === 'function'
                ? optionsOf(themeSelect).filter(function (option) {
                    return THEMES.indexOf(option.value) !== -1;
                })
                : [];
            var form = clientForm(menu);
            var clients = form ? optionsOf(form.select) : [];
            var chosen = themes.filter(function (option) { return option.selected; })[0];
            var url = window.location.href;
            return {
                themeSelect: themeSelect,
                form: form,
                message: {
                    version: 1,
                    ready: true,
                    documentId: documentId,
                    stamp: JSON.stringify([documentId, url, themes, clients,
                                           form ? form.action : '']),
                    url: url,
                    theme: chosen ? chosen.value : null,
                    themes: themes.map(function (option) { return option.value; }),
                    clients: clients
                }
            };
        }

        function contains(options, value) {
            return options.some(function (option) { return option.value === value; });
        }

        function saveAddress(address) {
            try {
                if (address && typeof address === 'object')
                    address = address.url;
                var url = new URL(String(address), window.location.href);
                return url.origin === origin && url.pathname === SAVE_THEME_PATH;
            } catch (error) {
                return false;
            }
        }

        // A save the change started confirms it only by succeeding; a page
        // that saves some other way (a reload, say) starts none, and its
        // change settles true.
        function applyTheme(current, value) {
            var jq = window.jQuery;
            if (!contains(current.message.themes.map(function (theme) {
                return {value: theme};
            }), value) || typeof jq !== 'function')
                return false;
            settledOutcome = Promise.resolve(true);
            var saves = [];
            var post = jq.post;
            var wrapped = typeof post === 'function';
            if (wrapped) {
                jq.post = function (address) {
                    var request = post.apply(this, arguments);
                    if (saveAddress(address)) {
                        saves.push(Promise.resolve(request).then(function () { return true; },
                                                                 function () { return false; }));
                    }
                    return request;
                };
            }
            try {
                jq(current.themeSelect).val(value).trigger('change');
            } catch (error) {
                // The page's handler failed: only a save it started counts.
            } finally {
                if (wrapped)
                    jq.post = post;
                settledOutcome = Promise.all(saves).then(function (outcomes) {
                    return outcomes.every(function (ok) { return ok; });
                });
            }
            return true;
        }

        function applyClient(current, value) {
            if (!current.form || !contains(current.message.clients, value)
                || typeof HTMLFormElement === 'undefined')
                return false;
            var select = current.form.select;
            var chosen = null;
            for (var i = 0; i < select.options.length && !chosen; i++) {
                var option = select.options[i];
                if (String(option.value).slice(0, MAX_TEXT) === value && offered(option))
                    chosen = option;
            }
            if (!chosen)
                return false;
            for (var j = 0; j < select.options.length; j++)
                select.options[j].selected = select.options[j] === chosen;
            // The list's own change handlers would submit twice: submit once.
            var form = current.form.form;
            if (typeof form.requestSubmit === 'function')
                form.requestSubmit();
            else
                HTMLFormElement.prototype.submit.call(form);
            return true;
        }

        var preferences = {
            read: function () {
                var current = snapshot();
                return current ? current.message : null;
            },
            settled: function () {
                return settledOutcome;
            },
            apply: function (stamp, kind, value) {
                var current = snapshot();
                if (!current || current.message.stamp !== stamp || typeof value !== 'string')
                    return false;
                if (kind === 'theme')
                    return applyTheme(current, value);
                if (kind === 'client')
                    return applyClient(current, value);
                return false;
            }
        };
        Object.defineProperty(preferences, 'documentId', {value: documentId, enumerable: true});
        Object.defineProperty(window, '__corvessenProfilePreferences',
                              {value: Object.freeze(preferences)});
    }

    if (!window.__corvessenProfilePreferences)
        install();
    var preferences = window.__corvessenProfilePreferences;
    /*__FINAL__*/
})();
