// Runs of bubbles: neighbours of one sender written less than 60 000 ms apart form a run; a system
// notice always breaks it. Classes: "single", "start-group", "middle-group", "end-group".
import { groupingFacts } from './record.js';

export const GROUP_CLASSES = ['single', 'start-group', 'middle-group', 'end-group'];
const RUN_GAP_MS = 60_000;

function factsInRun(a, b) {
  if (!a || !b || a.system || b.system) return false;
  return a.sender === b.sender && Math.abs(b.time - a.time) < RUN_GAP_MS;
}

/** Whether two records or bubbles (in order) belong to one run. */
export function sameRun(previous, next) {
  return factsInRun(groupingFacts(previous), groupingFacts(next));
}

/** The class of a new bubble from its predecessor: "end-group" when it continues a run. */
export function classForNew(previous, record) {
  return previous && sameRun(previous, record) ? 'end-group' : 'start-group';
}

/** The class of each item of a sequence. */
export function classesFor(items) {
  const facts = items.map(groupingFacts);
  const joined = facts.map((f, i) => i > 0 && factsInRun(facts[i - 1], f));
  return items.map((_item, i) => {
    const before = joined[i];
    const after = i < items.length - 1 && joined[i + 1];
    if (before && after) return 'middle-group';
    if (before) return 'end-group';
    if (after) return 'start-group';
    return 'single';
  });
}

// Only bubbles whose run changed are written: a class write, even of the same classes, makes the
// engine recompute the bubble's style, and a whole list is refreshed after every page of history.
function setGroupClass(bubble, cls) {
  const list = bubble.classList;
  const showsAuthor = cls === 'single' || cls === 'start-group';
  if (list.contains(cls) && list.contains('shows-author') === showsAuthor
    && GROUP_CLASSES.every((other) => other === cls || !list.contains(other))) return;
  if (!bubble.classList.contains(cls)) {
    bubble.classList.remove(...GROUP_CLASSES);
    bubble.classList.add(cls);
  } else {
    for (const other of GROUP_CLASSES) if (other !== cls) bubble.classList.remove(other);
  }
  bubble.classList.toggle('shows-author', cls === 'single' || cls === 'start-group');
}

/** Recomputes the grouping class of every bubble in `container`. */
export function refreshAllMessageGroups(container) {
  const bubbles = [...container.querySelectorAll('.message-bubble')];
  classesFor(bubbles).forEach((cls, i) => setGroupClass(bubbles[i], cls));
}

/** Recomputes the last two bubbles of `container` after one was appended. */
export function refreshTail(container) {
  const all = container.getElementsByClassName('message-bubble');
  const tail = [all[all.length - 3], all[all.length - 2], all[all.length - 1]].filter(Boolean);
  const classes = classesFor(tail);
  for (let i = Math.max(0, tail.length - 2); i < tail.length; i++) setGroupClass(tail[i], classes[i]);
}
