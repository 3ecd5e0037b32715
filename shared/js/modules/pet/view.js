// The page's DOM outside the canvases: need bars, coins, greeting, tabs, food, shop, colour
// swatches, game cards, the welcome dialog, achievement toasts and floating coin gains.
// Every text goes in as textContent.
import {
  NEEDS, NEED_ICONS, FOODS, ACCESSORIES, ACCESSORY_CATEGORIES, BODY_COLORS, ACHIEVEMENT_REWARD,
  ACHIEVEMENT_TOAST_MS,
} from './catalog.js';
import { accessoryStatus, lowNeeds } from './rules.js';
import { GAMES } from './games/index.js';
import { tr } from './texts.js';
import { showToast } from '../ui/toast.js';

const COIN_FLOAT_MS = 1200;
const CATEGORY_TITLES = { hat: 'shop_hats', glasses: 'shop_glasses' };

function element(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A button that calls one of the page's actions through the delegated click handler.
function actionButton(doc, className, act, args = []) {
  const button = element(doc, 'button', className);
  button.type = 'button';
  button.dataset.act = act;
  args.forEach((arg, i) => { button.dataset[i === 0 ? 'arg' : `arg${i + 1}`] = arg; });
  return button;
}

// A label that the localisation engine keeps translated.
function label(doc, className, key, params) {
  const node = element(doc, 'span', className, tr(key, params));
  if (!params) node.dataset.i18n = key;
  return node;
}

export function createView(doc = globalThis.document) {
  const $ = (id) => {
    const node = doc.getElementById(id);
    if (!node) throw new Error(`pet page element missing: #${id}`);
    return node;
  };
  const needRows = {};

  function buildNeeds() {
    const list = doc.createDocumentFragment();
    for (const need of NEEDS) {
      const row = element(doc, 'div', 'need');
      row.dataset.need = need;
      const icon = element(doc, 'span', 'need-icon', NEED_ICONS[need]);
      icon.setAttribute('aria-hidden', 'true');
      const main = element(doc, 'div', 'need-main');
      const head = element(doc, 'div', 'need-head');
      const value = element(doc, 'span', 'need-value');
      head.append(label(doc, 'need-name', `need_${need}`), value);
      const bar = element(doc, 'div', 'bar');
      bar.setAttribute('role', 'progressbar');
      bar.setAttribute('aria-valuemin', '0');
      bar.setAttribute('aria-valuemax', '100');
      const fill = element(doc, 'div', 'fill');
      bar.append(fill);
      main.append(head, bar);
      row.append(icon, main);
      list.append(row);
      needRows[need] = { row, value, bar, fill };
    }
    $('needs').replaceChildren(list);
  }

  function buildFood() {
    const list = doc.createDocumentFragment();
    for (const food of FOODS) {
      const card = actionButton(doc, 'item-card', 'giveFood', [food.id]);
      card.dataset.food = food.id;
      card.append(
        element(doc, 'span', 'item-emoji', food.emoji),
        label(doc, 'item-name', food.name),
        element(doc, 'span', 'item-price', `🪙 ${food.cost}`),
      );
      list.append(card);
    }
    $('food-list').replaceChildren(list);
  }

  function buildSwatches() {
    const list = doc.createDocumentFragment();
    for (const [body, shadow] of BODY_COLORS) {
      const dot = actionButton(doc, 'swatch', 'setColor', [body, shadow]);
      dot.style.setProperty('--swatch-body', body);
      dot.style.setProperty('--swatch-shadow', shadow);
      dot.setAttribute('aria-label', body);
      list.append(dot);
    }
    $('swatches').replaceChildren(list);
  }

  function buildGames() {
    const list = doc.createDocumentFragment();
    for (const game of GAMES) {
      const card = actionButton(doc, 'game-tile', 'startMinigame', [game.id]);
      card.dataset.game = game.id;
      card.append(label(doc, 'game-tile-title', game.title), label(doc, 'game-tile-hint', `${game.title}_hint`));
      list.append(card);
    }
    $('game-list').replaceChildren(list);
  }

  return {
    build() {
      buildNeeds();
      buildFood();
      buildSwatches();
      buildGames();
    },

    renderNeeds(stats) {
      const low = new Set(lowNeeds(stats));
      for (const need of NEEDS) {
        const { row, value, bar, fill } = needRows[need];
        const shown = Math.round(stats[need]);
        fill.style.width = `${stats[need]}%`;
        value.textContent = String(shown);
        bar.setAttribute('aria-valuenow', String(shown));
        row.classList.toggle('low', low.has(need));
      }
    },

    renderCoins(coins) {
      $('coins').textContent = String(Math.floor(coins));
    },

    setGreeting(text) {
      $('greeting').textContent = text;
    },

    switchTab(id) {
      const bodies = [...doc.querySelectorAll('[data-tab-body]')];
      if (!bodies.some((body) => body.dataset.tabBody === id)) throw new Error(`unknown tab: ${id}`);
      for (const body of bodies) body.hidden = body.dataset.tabBody !== id;
      for (const tab of doc.querySelectorAll('[data-tab]')) {
        const selected = tab.dataset.tab === id;
        tab.classList.toggle('active', selected);
        tab.setAttribute('aria-selected', String(selected));
      }
    },

    renderShop(state) {
      const shop = doc.createDocumentFragment();
      for (const category of ACCESSORY_CATEGORIES) {
        const group = element(doc, 'div', 'shop-group');
        group.append(label(doc, 'shop-group-title', CATEGORY_TITLES[category]));
        const row = element(doc, 'div', 'card-row');
        for (const item of ACCESSORIES.filter((entry) => entry.category === category)) {
          const status = accessoryStatus(state, item);
          const card = actionButton(doc, `item-card ${status}`, 'chooseItem', [item.id]);
          card.dataset.item = item.id;
          const tag = {
            worn: () => label(doc, 'item-price', 'item_worn'),
            owned: () => label(doc, 'item-price', 'item_use'),
            for_sale: () => element(doc, 'span', 'item-price', `🪙 ${item.cost}`),
          }[status]();
          card.append(element(doc, 'span', 'item-emoji', item.emoji), label(doc, 'item-name', item.name), tag);
          row.append(card);
        }
        group.append(row);
        shop.append(group);
      }
      $('shop').replaceChildren(shop);
    },

    markColor(body) {
      for (const dot of doc.querySelectorAll('.swatch')) {
        const active = dot.dataset.arg === body;
        dot.classList.toggle('active', active);
        dot.setAttribute('aria-pressed', String(active));
      }
    },

    setAsleep(asleep) {
      doc.body.classList.toggle('asleep', asleep);
    },

    openWelcome() {
      $('welcome').hidden = false;
      $('welcome-name').focus();
    },

    closeWelcome() {
      $('welcome').hidden = true;
    },

    welcomeName() {
      return $('welcome-name').value;
    },

    showAchievement(achievement) {
      const text = element(doc, 'div', 'toast-text');
      text.append(
        element(doc, 'span', 'toast-kicker', tr('achievement_unlocked')),
        element(doc, 'strong', 'toast-title', tr(achievement.name)),
        element(doc, 'span', 'toast-desc', tr(achievement.description)),
      );
      showToast([
        element(doc, 'span', 'toast-icon', '🏆'),
        text,
        element(doc, 'span', 'toast-reward', tr('achievement_reward', { coins: ACHIEVEMENT_REWARD })),
      ], 'success', { kind: 'card', duration: ACHIEVEMENT_TOAST_MS, doc });
    },

    // A "+N 🪙" that rises from a point of the window and fades.
    floatCoins(amount, { x, y }) {
      const floater = element(doc, 'div', 'floater', `+${amount} 🪙`);
      floater.style.left = `${x}px`;
      floater.style.top = `${y}px`;
      $('floaters').append(floater);
      setTimeout(() => floater.remove(), COIN_FLOAT_MS);
    },
  };
}
