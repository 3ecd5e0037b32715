// The speech bubble above the pet: one text at a time; a newer text replaces it and restarts
// its time.
export const BUBBLE_MS = 3000;

export function createBubble(node) {
  let timer = null;
  return {
    show(text, ms = BUBBLE_MS) {
      clearTimeout(timer);
      node.textContent = text;
      node.hidden = false;
      node.classList.remove('pop');
      void node.offsetWidth; // restart the pop animation
      node.classList.add('pop');
      timer = setTimeout(() => {
        node.hidden = true;
      }, ms);
    },
  };
}
