// A document that paints no background of its own shows the app's surface
// through it. It paints that surface itself, so that its top colour is the
// surface's and the engine's dark canvas never replaces it, and on a dark
// surface it takes the dark defaults for text, links and controls. A
// document with a background is left as it is. Called with (dark, surface
// colour) after loads and whenever the surface changes.
(function (dark, surface) {
    'use strict';
    var root = document.documentElement;
    if (!root)
        return;
    var id = '__corvessenSurfaceColours';
    var previous = document.getElementById(id);
    if (previous)
        previous.remove();

    function paintsNothing(element) {
        if (!(element instanceof Element))
            return true;
        var style = getComputedStyle(element);
        if (style.backgroundImage !== 'none')
            return false;
        var colour = style.backgroundColor;
        return colour === 'transparent' || /^rgba\(.*,\s*0\)$/.test(colour);
    }

    if (!paintsNothing(root) || !paintsNothing(document.body))
        return;
    var style = document.createElement('style');
    style.id = id;
    style.textContent = ':root{' + (dark ? 'color-scheme:dark;' : '')
        + 'background-color:' + surface + '}';
    // First in the document, so that the page's own rules win where it has any.
    (document.head || root).prepend(style);
})
