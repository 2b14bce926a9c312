// The page side of the native script handlers:
// window.__corvessenBridge.call(name, ...arguments) answers a promise of the
// handler's answer (null when the handler answers nothing). Calls made before
// the channel is up wait for it. A function of the QWebChannel class: the
// native side hands it in from qwebchannel.js inside one closure, so that no
// channel name leaks into the page's globals.
(function (QWebChannel) {
    'use strict';
    if (window.__corvessenBridge)
        return;

    // Answers of an earlier document of this page must not settle this
    // document's calls, so every id carries the document's own prefix.
    var documentPrefix = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2) + ':';
    var nextId = 1;
    var pending = {};
    var queued = [];
    var bridgeObject = null;

    function settle(id, value) {
        var resolve = pending[id];
        if (!resolve)
            return;
        delete pending[id];
        resolve(value === undefined ? null : value);
    }

    function send(call) {
        bridgeObject.call(call.id, call.name, call.args);
    }

    function connect(attempt) {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) {
            if (attempt < 200)
                setTimeout(function () { connect(attempt + 1); }, 25);
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridgeObject = channel.objects.corvessenBridge;
            bridgeObject.answered.connect(settle);
            var waiting = queued;
            queued = [];
            waiting.forEach(send);
        });
    }

    var bridge = Object.freeze({
        call: function (name) {
            var call = {
                id: documentPrefix + nextId++,
                name: String(name),
                args: Array.prototype.slice.call(arguments, 1)
            };
            return new Promise(function (resolve) {
                pending[call.id] = resolve;
                if (bridgeObject)
                    send(call);
                else
                    queued.push(call);
            });
        }
    });
    Object.defineProperty(window, '__corvessenBridge', {value: bridge});
    connect(0);
})
