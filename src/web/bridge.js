// The host bridge as the pages see it. The host injects this script at document start into
// top-level pages of its own origin, in the pages' script world, together with bridge_world.js in
// a private script world. Only that private world can reach the host, so a page or frame of any
// other origin has no way to call a host command.
//
//   window.__ZEPHYRNEST__.invoke(cmd, args)      -> Promise of the command's result
//                                                   (rejects with the error string)
//   window.__ZEPHYRNEST__.listen(event, handler) -> Promise of an unlisten function; the handler
//                                                   receives { event, id, payload }
//   window.__ZEPHYRNEST__.clipboard.writeText(text)
//
// The two worlds share the document and talk through DOM events whose detail is JSON text.
// The script also replaces the page's Notification constructor with one that shows desktop
// notifications through the host.
(() => {
    'use strict';
    if (Object.prototype.hasOwnProperty.call(window, '__ZEPHYRNEST__')) return;

    const CALL = 'zephyrnest:call';
    const REPLY = 'zephyrnest:reply';
    const EVENT = 'zephyrnest:event';
    const HELLO = 'zephyrnest:hello';
    const READY = 'zephyrnest:ready';
    const doc = document;
    const send = (type, message) =>
        doc.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(message) }));

    const pending = new Map();
    let nextCallId = 1;

    // Calls wait until the host side is listening; whichever script the page runs first, the
    // hello/ready exchange tells this one when that is.
    let hostReady = false;
    const queued = [];
    doc.addEventListener(READY, () => {
        if (hostReady) return;
        hostReady = true;
        for (const message of queued.splice(0)) send(CALL, message);
    });

    doc.addEventListener(REPLY, (event) => {
        let message;
        try {
            message = JSON.parse(event.detail);
        } catch {
            return;
        }
        const call = pending.get(message.id);
        if (!call) return;
        pending.delete(message.id);
        if (message.ok) call.resolve(message.value);
        else call.reject(String(message.error));
    });

    function invoke(cmd, args = {}) {
        return new Promise((resolve, reject) => {
            const id = nextCallId++;
            let message;
            try {
                message = { id, cmd: String(cmd), args: args ?? {} };
                JSON.stringify(message);
            } catch (error) {
                reject(`arguments of ${cmd} cannot be sent: ${error}`);
                return;
            }
            pending.set(id, { resolve, reject });
            if (hostReady) send(CALL, message);
            else queued.push(message);
        });
    }

    const listeners = new Map(); // event name -> Map(listener id -> handler)
    let nextListenerId = 1;

    doc.addEventListener(EVENT, (event) => {
        let message;
        try {
            message = JSON.parse(event.detail);
        } catch {
            return;
        }
        const handlers = listeners.get(message.event);
        if (!handlers) return;
        for (const [id, handler] of [...handlers]) {
            try {
                handler({ event: message.event, id, payload: message.payload });
            } catch (error) {
                console.error('[Bridge] listener failed:', error);
            }
        }
    });

    function listen(event, handler) {
        if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
        const name = String(event);
        const id = nextListenerId++;
        if (!listeners.has(name)) listeners.set(name, new Map());
        listeners.get(name).set(id, handler);
        const unlisten = () => {
            const handlers = listeners.get(name);
            if (!handlers) return;
            handlers.delete(id);
            if (handlers.size === 0) listeners.delete(name);
        };
        return Promise.resolve(unlisten);
    }

    const clipboard = Object.freeze({
        writeText: (text) => invoke('plugin:clipboard|write_text', { text: String(text) }),
    });

    // Notifications: shown by the host; the returned object raises no events. The host shows
    // them without asking the user: the permission reads "default" until the script's first
    // asynchronous step and "granted" from then on.
    let permission = 'default';
    const readPermission = (answer) =>
        answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : String(answer);

    class HostNotification {
        constructor(title, options = {}) {
            if (arguments.length === 0) throw new TypeError('Notification needs a title');
            this.title = String(title);
            this.body = options && options.body != null ? String(options.body) : '';
            this.icon = options && options.icon != null ? String(options.icon) : '';
            this.tag = options && options.tag != null ? String(options.tag) : '';
            this.data = options ? options.data : undefined;
            this.onclick = this.onshow = this.onclose = this.onerror = null;
            invoke('plugin:notification|notify', { title: this.title, body: this.body, icon: this.icon })
                .catch((error) => console.error('[Bridge] notification failed:', error));
        }
        static get permission() {
            return permission;
        }
        static requestPermission(callback) {
            return invoke('plugin:notification|request_permission').then((answer) => {
                permission = readPermission(answer);
                if (typeof callback === 'function') callback(permission);
                return permission;
            });
        }
        close() {}
        addEventListener() {}
        removeEventListener() {}
        dispatchEvent() {
            return false;
        }
    }
    Promise.resolve().then(() => {
        permission = 'granted';
    });

    Object.defineProperty(window, 'Notification', {
        value: HostNotification,
        writable: true,
        configurable: true,
    });
    Object.defineProperty(window, '__ZEPHYRNEST__', {
        value: Object.freeze({ invoke, listen, clipboard }),
        writable: false,
        configurable: false,
        enumerable: false,
    });
    doc.dispatchEvent(new CustomEvent(HELLO));
})();
