// The host side of the bridge, run in a private script world of top-level pages of the app
// origin. Calls arrive from bridge.js as "zephyrnest:call" events and go to the host's message
// handler; answers and host events go back as "zephyrnest:reply" and "zephyrnest:event".
// The host emits an event by running __znEmit(name, payload) in this world. A
// "zephyrnest:ready" event (sent at start and in answer to "zephyrnest:hello") tells bridge.js
// that calls can flow.
(() => {
    'use strict';
    const handler =
        window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zephyrnest;
    if (!handler || window.top !== window) return;
    if (location.protocol !== 'app:' || location.host !== 'zephyrnest.localhost') return;

    const doc = document;
    const send = (type, message) =>
        doc.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(message) }));
    const errorText = (error) =>
        typeof error === 'string' ? error : error && error.message ? error.message : String(error);

    doc.addEventListener('zephyrnest:call', (event) => {
        if (typeof event.detail !== 'string') return;
        let id;
        try {
            id = JSON.parse(event.detail).id;
        } catch {
            return;
        }
        Promise.resolve()
            .then(() => handler.postMessage(event.detail))
            .then(
                (json) => send('zephyrnest:reply', { id, ok: true, value: JSON.parse(json) }),
                (error) => send('zephyrnest:reply', { id, ok: false, error: errorText(error) }),
            );
    });

    window.__znEmit = (event, payload) => send('zephyrnest:event', { event, payload });

    // Tell the page's half of the bridge that calls can flow, now and whenever it asks.
    const ready = () => doc.dispatchEvent(new CustomEvent('zephyrnest:ready'));
    doc.addEventListener('zephyrnest:hello', ready);
    ready();
})();
