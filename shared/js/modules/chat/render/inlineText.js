// Message text into an element. Only mentions and custom emojis need markup; any other text
// becomes one text node, which costs a fraction of a trip through the HTML parser. Carriage
// returns and NUL characters, which the parser rewrites, take the parser's way too, so that both
// ways show the same.
import { parseInlineEmojis } from '../inlineMarkup.js';

const NEEDS_MARKUP = /[[\r\0]/;

/** Fills `element` with `text` and its inline markup ({emojiSize} as parseInlineEmojis takes it). */
export function fillInlineText(element, text, options) {
  const value = text === null || text === undefined ? '' : String(text);
  if (NEEDS_MARKUP.test(value)) element.innerHTML = parseInlineEmojis(value, options);
  else element.textContent = value;
  return element;
}
