// A row of overlapping round avatars: at most four, then "+" and the number of the others.
import { el } from '../../dom.js';
import { avatarNode } from '../render/decorations.js';

export const STACK_MAX = 4;

/**
 * people: [{id, picture}]. options: {size, overlap, padding, className}. Pictures missing or
 * "default" become the silhouette in the person's colour.
 */
export function avatarStack(people, { size, overlap, padding, className }) {
  const stack = el('div', { className, style: { '--stack-size': `${size}px`, '--stack-overlap': `${overlap}px` } });
  for (const person of people.slice(0, STACK_MAX)) {
    const avatar = avatarNode({ path: person.picture, id: person.id, size, padding, className: 'stack-avatar' });
    avatar.dataset.userId = String(person.id ?? '');
    stack.append(avatar);
  }
  if (people.length > STACK_MAX) stack.append(el('span', { className: 'stack-more' }, `+${people.length - STACK_MAX}`));
  return stack;
}
