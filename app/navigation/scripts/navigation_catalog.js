// Reads the platform's navigation from inside a loaded platform page: the
// mobile drawer, the rail sidebar or the app switcher with the top
// navigation bar, the quick-access tiles and the apps' lazy menus, with the
// page's own cookies. The same rules as the native HTTP reader, so that both
// give one catalogue for one page. Installs
// window.__corvessenNavigationCatalog = { documentId, read() } in the top
// window of a platform page; read() resolves to the catalogue document,
// which the app validates before it uses any of it.
(function () {
    'use strict';
    var platformOrigin = __PLATFORM_ORIGIN__;
    var origin;
    try {
        origin = new URL(platformOrigin).origin;
    } catch (error) {
        return false;
    }
    if (window.top !== window || window.location.origin !== origin)
        return false;
    if (window.__corvessenNavigationCatalog)
        return true;

    var maxApps = 80;
    var maxPages = 2000;
    var maxMenuBytes = 1048576;
    var maxFragment = 262144;
    var maxFragmentElements = 6000;
    var menuTimeout = 8000;
    var menuWorkers = 4;
    var invalidMenu = '!invalid';
    var fragmentId = 'corvessen-catalog-fragment';

    var signInPath = /(?:login|logout|sign-?in|kiosk)(?:[\/_-]|$)/i;
    var refusedStart = /^\s*(?:#|javascript:|data:|mailto:|tel:)/i;
    var refusedRoot = /\/(?:api|app|kiosk)(?:\/|$)/i;
    var refusedStep = /\/(?:login|logout|sign-?in|sign-?out|log-?out|session|switch[-_]?client|set[-_]?client|delete|remove|destroy|activate|deactivate|reset|toggle|export|download)(?:[\/_-]|$)/i;
    var refusedName = /^(?:action|logout|delete|download|export|nav_layout|switch_client)$/i;
    var menuPath = /^\/nav\/menu\/[a-zA-Z0-9_-]+\/$/;
    var jsonType = /^application\/(?:json|[a-z0-9.+-]+\+json)(?:\s*;|$)/i;
    var iconKept = /^(?:fa[a-z]*|fa-[a-z0-9-]+)$/;
    var iconDropped = /^fa-(?:2x|[0-9]+x|spin|fw)$/;
    var labels = '.cv-sb__label, .cv-mob__app-label, .cv-mob__sublabel, .card-text';
    var decorations = 'i, svg, .badge, .cv-mob__badge, .cv-mob__lock, .cv-mob__app-chevron, ' +
        '.app-switcher-flyout__caret, .app-switcher-lock';

    var epoch = 0;
    var pending = [];

    function fail(message) {
        throw new Error(message);
    }

    function cut(text, length) {
        return text.length > length ? text.slice(0, length) : text;
    }

    function textOf(element) {
        if (!element)
            return '';
        return cut(element.textContent.replace(/\s+/g, ' ').trim(), 180);
    }

    function attributeOf(element, name) {
        var value = element ? element.getAttribute(name) : null;
        return value === null ? '' : value;
    }

    function hasClass(element, name) {
        return !!element && element.classList.contains(name);
    }

    function is(element, tag, className) {
        return !!element && (!tag || element.localName === tag) &&
            (!className || element.classList.contains(className));
    }

    function firstChild(element, tag, className) {
        if (!element)
            return null;
        for (var i = 0; i < element.children.length; ++i) {
            if (is(element.children[i], tag, className))
                return element.children[i];
        }
        return null;
    }

    function ancestorOrSelf(element, tag, className) {
        for (; element; element = element.parentElement) {
            if (is(element, tag, className))
                return element;
        }
        return null;
    }

    function nameOf(element) {
        var label = element.querySelector(labels);
        var name;
        if (label) {
            name = textOf(label);
        } else {
            var copy = element.cloneNode(true);
            copy.querySelectorAll(decorations).forEach(function (node) { node.remove(); });
            name = textOf(copy);
        }
        if (!name)
            name = cut(attributeOf(element, 'title').trim(), 180);
        return name;
    }

    function iconOf(element) {
        var tile = element.querySelector('.cv-mob__icon-tile');
        var icon = (tile || element).querySelector('i');
        if (!icon || hasClass(icon, 'cv-mob__app-chevron') || hasClass(icon, 'cv-mob__lock'))
            return '';
        var kept = attributeOf(icon, 'class').split(/\s+/).filter(function (name) {
            return iconKept.test(name) && !iconDropped.test(name);
        });
        return cut(kept.join(' '), 160);
    }

    function safeUrl(raw, base) {
        if (raw === null || raw === undefined || !raw.trim() || raw.indexOf('#') >= 0 ||
            refusedStart.test(raw))
            return null;
        var url;
        try {
            url = new URL(raw.trim(), base);
        } catch (error) {
            return null;
        }
        if (url.origin !== origin || (url.protocol !== 'https:' && url.protocol !== 'http:') ||
            url.username || url.password)
            return null;
        var path = url.pathname;
        if ((refusedRoot.test(path) && path !== '/api/docs/' && path !== '/kiosk/screens/') ||
            refusedStep.test(path) || path.indexOf('/nav/menu/') === 0)
            return null;
        var names = Array.from(url.searchParams.keys());
        for (var i = 0; i < names.length; ++i) {
            if (refusedName.test(names[i]))
                return null;
        }
        return url.href;
    }

    function menuUrlOf(row, base) {
        if (!row.hasAttribute('data-menu-url'))
            return null;
        var raw = row.getAttribute('data-menu-url').trim();
        if (!raw || raw.indexOf('#') >= 0)
            return invalidMenu;
        var url;
        try {
            url = new URL(raw, base);
        } catch (error) {
            return invalidMenu;
        }
        if (url.origin !== origin || url.username || url.password || url.hash ||
            !menuPath.test(url.pathname))
            return invalidMenu;
        return url.href;
    }

    function pageOf(link, section, base) {
        if (!link || link.hasAttribute('onclick') || link.hasAttribute('download') ||
            link.hasAttribute('data-nav-layout') || attributeOf(link, 'role') === 'button' ||
            attributeOf(link, 'aria-disabled') === 'true')
            return null;
        var refused = ['disabled', 'cv-sb__edit', 'is-locked', 'is-fav-edit'];
        for (var i = 0; i < refused.length; ++i) {
            if (hasClass(link, refused[i]))
                return null;
        }
        if (ancestorOrSelf(link, '', 'cv-sb__app--locked') ||
            ancestorOrSelf(link, '', 'app-switcher-locked'))
            return null;
        var title = nameOf(link);
        var url = safeUrl(link.getAttribute('href'), base);
        if (!title || !url)
            return null;
        return {
            title: title,
            url: url,
            icon: iconOf(link),
            section: section,
            badge: cut(textOf(link.querySelector('.cv-mob__badge')), 40),
            active: hasClass(link, 'is-active') || hasClass(link, 'active')
        };
    }

    function linkOfRow(row, source, strictSwitcher) {
        if (source === 'mobile')
            return firstChild(row, 'a', 'cv-mob__sublink');
        if (source === 'rail')
            return firstChild(row, 'a', 'cv-sb__link');
        if (source === 'switcher' && strictSwitcher)
            return firstChild(row, 'a', 'dropdown-item');
        return firstChild(row, 'a', '');
    }

    function pagesFrom(root, source, base) {
        var pages = [];
        var section = '';
        for (var i = 0; i < root.children.length; ++i) {
            var row = root.children[i];
            if (hasClass(row, 'cv-sb__heading') || hasClass(row, 'app-switcher-subheading') ||
                hasClass(row, 'cv-mob__subheading')) {
                section = textOf(row);
                continue;
            }
            var page = pageOf(linkOfRow(row, source, false), section, base);
            if (page)
                pages.push(page);
        }
        return pages;
    }

    function mergePages(into, pages) {
        pages.forEach(function (page) {
            var found = null;
            for (var i = 0; i < into.length; ++i) {
                if (into[i].url === page.url) {
                    found = into[i];
                    break;
                }
            }
            if (!found) {
                into.push(page);
                return;
            }
            if (!found.section)
                found.section = page.section;
            if (!found.badge)
                found.badge = page.badge;
            found.active = found.active || page.active;
        });
        if (into.length > maxPages)
            fail('Navigation catalog exceeds the page limit');
    }

    function idBase(url) {
        var path = new URL(url).pathname;
        if (path === '/')
            return 'home';
        return path.replace(/^\/+|\/+$/g, '').replace(/\//g, '-') || 'home';
    }

    function Reader(base) {
        this.base = base;
        this.apps = [];
        this.jobs = [];
        this.favourites = [];
        this.allApps = null;
    }

    Reader.prototype.uniqueId = function (base) {
        var apps = this.apps;
        var taken = function (id) {
            return apps.some(function (app) { return app.id === id; });
        };
        var id = base;
        for (var suffix = 2; taken(id); ++suffix)
            id = base + '-' + suffix;
        return id;
    };

    Reader.prototype.landingOf = function (row, trigger, source) {
        if (!trigger)
            return null;
        var rowCurrent = attributeOf(row, 'data-current-app') === '1';
        if (source === 'mobile' && is(trigger, 'button', 'cv-mob__app-btn')) {
            if (trigger.hasAttribute('onclick') || attributeOf(trigger, 'aria-disabled') === 'true' ||
                hasClass(trigger, 'disabled') || hasClass(trigger, 'is-locked'))
                return null;
            var title = nameOf(trigger) || cut(attributeOf(trigger, 'data-app-name').trim(), 180);
            var url = safeUrl(trigger.getAttribute('data-app-url'), this.base);
            if (!title || !url)
                return null;
            return {
                page: { title: title, url: url, icon: iconOf(trigger), section: '', badge: '',
                        active: false },
                overview: false,
                current: hasClass(trigger, 'is-current') || rowCurrent
            };
        }
        var page = pageOf(trigger, '', this.base);
        if (!page)
            return null;
        return {
            page: page,
            overview: hasClass(trigger, 'is-overview'),
            current: page.active || hasClass(trigger, 'is-current') ||
                hasClass(trigger, 'is-active') || rowCurrent
        };
    };

    Reader.prototype.addApp = function (row, trigger, group, source, groupKey) {
        var landing = this.landingOf(row, trigger, source);
        if (!landing)
            return;
        var app = null;
        for (var i = 0; i < this.apps.length; ++i) {
            if (this.apps[i].url === landing.page.url) {
                app = this.apps[i];
                break;
            }
        }
        if (!app) {
            app = {
                id: this.uniqueId(idBase(landing.page.url)),
                name: landing.page.title,
                icon: landing.page.icon,
                url: landing.page.url,
                group: group,
                groupKey: groupKey,
                isOverview: landing.overview,
                isCurrent: landing.current,
                pages: []
            };
            this.apps.push(app);
        } else {
            if (!app.groupKey)
                app.groupKey = groupKey;
            app.isOverview = app.isOverview || landing.overview;
            app.isCurrent = app.isCurrent || landing.current;
        }
        mergePages(app.pages, [landing.page]);
        var selector = source === 'mobile' ? 'ul.cv-mob__sublist'
            : source === 'rail' ? '.cv-sb__children' : '.app-switcher-submenu';
        var list = row.querySelector(selector);
        if (list)
            mergePages(app.pages, pagesFrom(list, source, this.base));
        if (source === 'rail') {
            var flyout = row.querySelector('.cv-sb__flyout');
            if (flyout)
                mergePages(app.pages, pagesFrom(flyout, 'flyout', this.base));
        }
        var menu = menuUrlOf(row, this.base);
        if (menu && !this.jobs.some(function (job) { return job.app === app && job.url === menu; }))
            this.jobs.push({ app: app, url: menu });
    };

    Reader.prototype.mergeFavourite = function (page) {
        if (page)
            mergePages(this.favourites, [page]);
    };

    Reader.prototype.readDrawer = function (drawer) {
        var reader = this;
        reader.allApps = pageOf(drawer.querySelector('a.cv-mob__all-link'), '', reader.base);
        drawer.querySelectorAll('section.cv-mob__group').forEach(function (section) {
            var key = cut(attributeOf(section, 'data-group').trim(), 80);
            var list = firstChild(section, 'ul', 'cv-mob__group-list');
            if (!list)
                return;
            var rows = Array.from(list.children);
            if (key === 'favourites') {
                rows.forEach(function (row) {
                    reader.mergeFavourite(
                        pageOf(firstChild(row, 'a', 'cv-mob__app-link'), '', reader.base));
                });
                return;
            }
            var button = firstChild(section, 'button', 'cv-mob__group-btn');
            var label = textOf(button ? button.querySelector('.cv-mob__group-name') : null);
            rows.forEach(function (row) {
                if (!is(row, 'li', 'cv-mob__app'))
                    return;
                var trigger = firstChild(row, 'a', 'cv-mob__app-link') ||
                    firstChild(row, 'button', 'cv-mob__app-btn');
                reader.addApp(row, trigger, label, 'mobile', key);
            });
        });
    };

    Reader.prototype.readRail = function (rail) {
        var reader = this;
        rail.querySelectorAll('.cv-sb__app').forEach(function (row) {
            if (hasClass(row, 'cv-sb__app--locked'))
                return;
            var group = ancestorOrSelf(row, '', 'cv-sb__group');
            var key = cut(attributeOf(group, 'data-group').trim(), 80);
            var label = textOf(firstChild(group, '', 'cv-sb__group-label'));
            var trigger = firstChild(firstChild(row, '', 'cv-sb__item'), 'a', 'cv-sb__link');
            reader.addApp(row, trigger, label, 'rail', key);
        });
        rail.querySelectorAll('.cv-sb__fav .cv-sb__children, .cv-sb__fav .cv-sb__flyout')
            .forEach(function (list) {
                var source = hasClass(list, 'cv-sb__children') ? 'rail' : 'flyout';
                mergePages(reader.favourites, pagesFrom(list, source, reader.base));
            });
    };

    Reader.prototype.currentPages = function (nav) {
        var reader = this;
        var current = [];
        var bar = nav.querySelector('#navbarNav');
        if (!bar)
            return current;
        bar.querySelectorAll('.nav-item').forEach(function (item) {
            var trigger = firstChild(item, 'a', 'nav-link');
            var menu = firstChild(item, '', 'dropdown-menu');
            if (!menu) {
                var page = pageOf(trigger, '', reader.base);
                if (page)
                    mergePages(current, [page]);
                return;
            }
            var label = trigger ? nameOf(trigger) : '';
            var pages = pagesFrom(menu, 'switcher', reader.base);
            pages.forEach(function (page) {
                if (label && page.section && label !== page.section)
                    page.section = label + ' \u00b7 ' + page.section;
                else if (!page.section)
                    page.section = label;
            });
            mergePages(current, pages);
        });
        return current;
    };

    Reader.prototype.readSwitcher = function (switcher, nav) {
        var reader = this;
        var group = '';
        Array.from(switcher.children).forEach(function (row) {
            if (hasClass(row, 'app-switcher-group')) {
                group = textOf(row);
                return;
            }
            if (hasClass(row, 'app-switcher-locked') || hasClass(row, 'app-switcher-navlayout'))
                return;
            reader.addApp(row, firstChild(row, 'a', 'dropdown-item'), group, 'switcher', '');
        });
        var current = reader.currentPages(nav);
        if (!current.length)
            return;
        var button = nav.querySelector('#appSwitcherDropdown');
        var name = attributeOf(button, 'title');
        if (name) {
            for (var i = 0; i < reader.apps.length; ++i) {
                if (reader.apps[i].name === name) {
                    mergePages(reader.apps[i].pages, current);
                    return;
                }
            }
        }
        reader.apps.unshift({
            id: ('current-' + (name ? name.toLowerCase() : 'pages')).replace(/[^a-z0-9]+/g, '-'),
            name: !name || name === 'Apps' ? 'Current app' : name,
            icon: button ? iconOf(button) : '',
            url: current[0].url,
            group: '',
            groupKey: '',
            isOverview: false,
            isCurrent: false,
            pages: current
        });
    };

    function pageCount(apps) {
        return apps.reduce(function (count, app) { return count + app.pages.length; }, 0);
    }

    function collect() {
        if (window.top !== window || window.location.origin !== origin ||
            document.readyState === 'loading' || signInPath.test(window.location.pathname))
            fail('Navigation requires an authenticated platform page');
        var account = document.getElementById('userDropdown');
        var nav = ancestorOrSelf(account, 'nav', 'navbar');
        var bell = document.getElementById('bellNotificationsDropdown');
        if (!nav || !bell || !nav.contains(bell))
            fail('Authenticated platform navigation is unavailable');
        var drawer = document.getElementById('cv_mobile_drawer');
        var rail = document.querySelector('.cv-sb');
        var switcher = nav.querySelector('.dropdown-menu[aria-labelledby="appSwitcherDropdown"]');
        if (!drawer && !rail && !switcher)
            fail('Unrecognised platform navigation');
        var reader = new Reader(window.location.href);
        if (drawer)
            reader.readDrawer(drawer);
        if (!reader.apps.length && rail)
            reader.readRail(rail);
        else if (!reader.apps.length && switcher)
            reader.readSwitcher(switcher, nav);
        document.querySelectorAll('#qa_tiles a.card-link').forEach(function (tile) {
            reader.mergeFavourite(pageOf(tile, '', reader.base));
        });
        if (!reader.apps.length)
            fail('No recognised platform pages are available');
        if (reader.apps.length > maxApps || pageCount(reader.apps) > maxPages)
            fail('Navigation catalog exceeds its limits');
        var client = document.getElementById('client-selector-dropdown');
        var stamp = JSON.stringify([
            window.location.href, account.textContent, client ? String(client.value || '') : '',
            reader.apps, reader.favourites, reader.allApps,
            reader.jobs.map(function (job) { return [job.app.id, job.url]; })
        ]);
        return { reader: reader, account: account, nav: nav, stamp: stamp };
    }

    function invalidate(read) {
        read.invalid = true;
        read.controllers.slice().forEach(function (controller) { controller.abort(); });
    }

    function check(read) {
        if (read.invalid || read.epoch !== epoch)
            fail('Navigation document changed');
        var snapshot = collect();
        if (snapshot.account !== read.account || snapshot.nav !== read.nav ||
            snapshot.stamp !== read.stamp)
            fail('Navigation document changed');
    }

    function fragmentPages(reply, base) {
        var source = 'switcher';
        var fragment = reply.switcher;
        if ((typeof reply.mobile === 'string' && reply.mobile) || typeof reply.rail !== 'string') {
            source = 'mobile';
            fragment = reply.mobile;
        } else {
            source = 'rail';
            fragment = reply.rail;
        }
        if (typeof fragment !== 'string' || fragment.length > maxFragment)
            fail('Invalid navigation fragment');
        var parsed = new DOMParser().parseFromString(
            '<ul id="' + fragmentId + '">' + fragment + '</ul>', 'text/html');
        var list = parsed.getElementById(fragmentId);
        if (!list || list.querySelectorAll('*').length > maxFragmentElements ||
            list.querySelector('script, iframe, form, base'))
            fail('Invalid navigation fragment');
        if (reply.count > 0 && !Array.from(list.children).some(function (row) {
            return !!linkOfRow(row, source, true);
        }))
            fail('Unrecognised navigation menu response');
        return pagesFrom(list, source, base);
    }

    async function fetchMenu(job, read, controller) {
        var response = await fetch(job.url, {
            credentials: 'same-origin',
            cache: 'no-store',
            redirect: 'error',
            signal: controller.signal,
            headers: { 'Accept': 'application/json', 'X-Requested-With': 'XMLHttpRequest' }
        });
        check(read);
        var declared = response.headers.get('content-length');
        if (!response.ok || response.redirected ||
            !jsonType.test(response.headers.get('content-type') || '') ||
            (declared !== null && Number(declared) > maxMenuBytes) ||
            (response.url && response.url !== job.url))
            fail('Navigation menu request failed');
        var body = await response.text();
        check(read);
        if (body.length > maxMenuBytes)
            fail('Navigation menu response exceeds its limit');
        var reply;
        try {
            reply = JSON.parse(body);
        } catch (error) {
            fail('Invalid navigation menu response');
        }
        if (!reply || typeof reply !== 'object' || Array.isArray(reply) ||
            !Number.isInteger(reply.count) || reply.count < 0 || reply.count > maxPages)
            fail('Invalid navigation menu response');
        return fragmentPages(reply, job.url);
    }

    async function load(job, read) {
        check(read);
        if (job.url === invalidMenu)
            fail('Unsafe navigation menu URL');
        var controller = new AbortController();
        read.controllers.push(controller);
        var timer = null;
        try {
            var timeout = new Promise(function (resolve, reject) {
                timer = setTimeout(function () {
                    controller.abort();
                    reject(new Error('Navigation menu timed out'));
                }, menuTimeout);
            });
            return await Promise.race([fetchMenu(job, read, controller), timeout]);
        } catch (error) {
            if (error && error.message && /^(?:Navigation|Unrecognised|Invalid|Unsafe)/.test(
                error.message))
                throw error;
            throw new Error('Navigation menu request failed');
        } finally {
            clearTimeout(timer);
            var index = read.controllers.indexOf(controller);
            if (index >= 0)
                read.controllers.splice(index, 1);
        }
    }

    function applyMenu(app, menu) {
        var pages = [];
        mergePages(pages, menu);
        mergePages(pages, app.pages.filter(function (page) {
            return !menu.some(function (known) { return known.url === page.url; });
        }));
        var own = -1;
        for (var i = 0; i < pages.length; ++i) {
            if (pages[i].url === app.url) {
                own = i;
                break;
            }
        }
        if (own > 0)
            pages.unshift(pages.splice(own, 1)[0]);
        app.pages = pages;
    }

    function pageDocument(page) {
        var object = { title: page.title, url: page.url, icon: page.icon, section: page.section };
        if (page.badge)
            object.badge = page.badge;
        if (page.active)
            object.active = true;
        return object;
    }

    function catalogueDocument(reader, failed) {
        var document = {
            version: 1,
            apps: reader.apps.map(function (app) {
                var object = { id: app.id, name: app.name, icon: app.icon, url: app.url,
                               group: app.group };
                if (app.groupKey)
                    object.groupKey = app.groupKey;
                if (app.isOverview)
                    object.isOverview = true;
                if (app.isCurrent)
                    object.isCurrent = true;
                object.pages = app.pages.map(pageDocument);
                return object;
            }),
            favourites: reader.favourites.map(function (page) {
                return { title: page.title, url: page.url, icon: page.icon };
            }),
            complete: failed.length === 0,
            failedApps: failed
        };
        if (reader.allApps)
            document.allApps = pageDocument(reader.allApps);
        return document;
    }

    async function read() {
        var snapshot = collect();
        var current = {
            epoch: epoch,
            stamp: snapshot.stamp,
            account: snapshot.account,
            nav: snapshot.nav,
            controllers: [],
            invalid: false
        };
        pending.push(current);
        try {
            var reader = snapshot.reader;
            var next = 0;
            var failed = [];
            var worker = async function () {
                while (next < reader.jobs.length) {
                    var job = reader.jobs[next++];
                    try {
                        applyMenu(job.app, await load(job, current));
                    } catch (error) {
                        check(current);
                        if (failed.indexOf(job.app.id) < 0)
                            failed.push(job.app.id);
                    }
                }
            };
            var workers = [];
            for (var i = 0; i < Math.min(menuWorkers, reader.jobs.length); ++i)
                workers.push(worker());
            await Promise.all(workers);
            check(current);
            if (pageCount(reader.apps) > maxPages)
                fail('Navigation catalog exceeds the page limit');
            return catalogueDocument(reader, failed);
        } finally {
            invalidate(current);
            var index = pending.indexOf(current);
            if (index >= 0)
                pending.splice(index, 1);
        }
    }

    function invalidateAll() {
        ++epoch;
        pending.slice().forEach(invalidate);
    }

    ['pagehide', 'pageshow', 'popstate', 'hashchange'].forEach(function (name) {
        window.addEventListener(name, invalidateAll);
    });
    new MutationObserver(function () {
        pending.slice().forEach(function (read) {
            try {
                check(read);
            } catch (error) {
                invalidate(read);
            }
        });
    }).observe(document, { childList: true, characterData: true, attributes: true, subtree: true });

    window.__corvessenNavigationCatalog = Object.freeze({
        documentId: 'catalog-' + Date.now().toString(36) + '-' +
            Math.random().toString(36).slice(2),
        read: read
    });
    return true;
})();
