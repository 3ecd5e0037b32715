// What each client of a fan-out run received, checked instead of merely counted: every client must
// get every "msg" event exactly once, numbered 0, 1, 2, ... in order (one sender, one room). Other
// events are counted by name. A lost delivery shows up as a loss once the drain time-out passes.
//
//   const ledger = new DeliveryLedger(clientCount, { latency: true });
//   onEvent = (text, client) => ledger.record(client.index, text);   // '42["msg",i,sentAt]'
//   ledger.expect(sent); await ledger.drained(10000); console.log(ledger.report());

// The number and send time of a '42["msg",N,T]' frame; null for any other event.
export function parseMsg(text) {
  if (!text.startsWith('42["msg",')) return null;
  const comma = text.indexOf(",", 9);
  return { id: Number(text.substring(9, comma)), sentAt: Number(text.substring(comma + 1, text.length - 1)) };
}

function eventName(text) {
  const m = /^42\d*\["([^"]*)"/.exec(text);
  return m ? m[1] : text.slice(0, 20);
}

export class DeliveryLedger {
  constructor(clients, { latency = false } = {}) {
    this.count = new Uint32Array(clients);
    this.next = new Float64Array(clients); // the number each client should get next
    this.duplicates = 0;
    this.outOfOrder = 0;
    this.foreign = new Map();
    this.delivered = 0;
    this.lastAt = 0;
    this.latencies = latency ? [] : null;
    this.expected = Infinity;
    this.forward = null; // a later ledger that takes over (same clients, next phase)
    this.waiters = [];
  }

  record(client, text) {
    if (this.forward) return this.forward.record(client, text);
    const m = parseMsg(text);
    if (!m) {
      const name = eventName(text);
      this.foreign.set(name, (this.foreign.get(name) ?? 0) + 1);
      return;
    }
    const now = performance.now();
    if (m.id < this.next[client]) this.duplicates++;
    else {
      if (m.id > this.next[client]) this.outOfOrder++;
      this.next[client] = m.id + 1;
      this.count[client]++;
      this.delivered++;
      this.lastAt = now;
      if (this.latencies) this.latencies.push(now - m.sentAt);
    }
    if (client === 0 || this.delivered >= this.expected * this.count.length) this.wake();
  }

  // Messages the first client has seen: the sender's measure of what is still in flight.
  seenByProbe() { return this.next[0]; }

  // Resolves at the next delivery to the first client (or after 50 ms, so a loss never stalls).
  probeProgress() {
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, 50);
      this.waiters.push(() => { clearTimeout(timer); resolve(); });
    });
  }

  wake() {
    const waiters = this.waiters;
    this.waiters = [];
    for (const w of waiters) w();
  }

  expect(sent) { this.expected = sent; }

  // Resolves when every client has every message, or when `timeoutMs` passed without progress.
  async drained(timeoutMs) {
    let before = -1;
    let idleSince = performance.now();
    while (this.delivered < this.expected * this.count.length) {
      if (this.delivered !== before) { before = this.delivered; idleSince = performance.now(); }
      if (performance.now() - idleSince > timeoutMs) break;
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // Lines describing what arrived; the array's `lost` property is the number of missing deliveries.
  report() {
    const lines = [];
    let lost = 0;
    let short = 0;
    for (const c of this.count) {
      if (c < this.expected) { lost += this.expected - c; short++; }
    }
    if (!lost && !this.duplicates && !this.outOfOrder) lines.push(`every client got all ${this.expected} "msg" events once, in order`);
    else lines.push(`LOSSES: ${lost} deliveries missing (${short} of ${this.count.length} clients short), ${this.duplicates} duplicated, ${this.outOfOrder} out of order`);
    if (this.foreign.size) lines.push(`other events: ${[...this.foreign].map(([k, v]) => `${k} x${v}`).join(", ")}`);
    lines.lost = lost;
    return lines;
  }
}
