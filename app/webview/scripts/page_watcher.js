// Reports the page's top colour, theme and glass wallpaper to the native
// side: once now, then every 1500 ms, each value only when it changed. A new
// watcher (after the next load) replaces the previous one.
(function () {
    'use strict';
    if (window.__corvessenBgInterval)
        clearInterval(window.__corvessenBgInterval);

    var defaultWallpaper = '/static/background_images/corvessen/corvessen_default_background.jpg';
    var sent = {top: null, theme: null, wallpaper: null};

    function background(element, gradients) {
        if (!(element instanceof Element))
            return null;
        var style = getComputedStyle(element);
        if (gradients && style.backgroundImage.indexOf('gradient(') !== -1) {
            var stop = /rgba?\([^)]*\)/.exec(style.backgroundImage);
            if (stop)
                return stop[0];
        }
        var colour = style.backgroundColor;
        if (!colour || colour === 'transparent' || colour === 'rgba(0, 0, 0, 0)')
            return null;
        return colour;
    }

    function chromeTopColour() {
        var chrome = window.__corvessenDesktopChrome;
        if (!chrome)
            return null;
        try {
            return chrome.topColor || null;
        } catch (error) {
            return null;
        }
    }

    function barColour() {
        var bars = document.querySelectorAll('.menu, nav.navbar');
        for (var i = 0; i < bars.length; i++) {
            var bar = bars[i];
            if (!bar.getClientRects().length)
                continue;
            var style = getComputedStyle(bar);
            if (style.visibility === 'hidden' || style.display === 'none')
                continue;
            var colour = background(bar, true);
            if (colour)
                return colour;
        }
        return null;
    }

    function probedColour(pageColour) {
        var body = document.body;
        var root = document.documentElement;
        var x = Math.floor(window.innerWidth / 2);
        for (var y = 4; y <= 200; y += 8) {
            for (var element = document.elementFromPoint(x, y);
                 element && element !== body && element !== root;
                 element = element.parentElement) {
                var colour = background(element, false);
                if (colour && colour !== pageColour)
                    return colour;
            }
        }
        return null;
    }

    function topColour() {
        var colour = chromeTopColour() || barColour();
        if (colour)
            return colour;
        var pageColour = background(document.body, false)
            || background(document.documentElement, false) || 'rgb(0, 0, 0)';
        return probedColour(pageColour) || pageColour;
    }

    function wallpaper() {
        var value = getComputedStyle(document.documentElement).getPropertyValue('--app-bg-image');
        var match = /url\(\s*(['"]?)(.*?)\1\s*\)/.exec(value || '');
        try {
            return new URL(match ? match[2] : defaultWallpaper, window.location.href).href;
        } catch (error) {
            return null;
        }
    }

    // Each value counts as sent even without a bridge: there is no retry.
    function report(key, value, handler) {
        if (value === null || value === sent[key])
            return;
        // Before the bridge is up nothing counts as sent: the next check
        // tries again.
        var bridge = window.__corvessenBridge;
        if (!bridge)
            return;
        sent[key] = value;
        bridge.call(handler, value);
    }

    function check() {
        try {
            report('top', topColour() || null, 'topColorChanged');
            var theme = document.documentElement.getAttribute('data-theme') || '';
            report('theme', theme, 'themeChanged');
            if (theme === 'glass')
                report('wallpaper', wallpaper(), 'wallpaperChanged');
        } catch (error) {
            // A document in the middle of being replaced; the next check runs.
        }
    }

    check();
    window.__corvessenBgInterval = setInterval(check, 1500);
})();
