// Game rules of Ravuzo as pure functions: no DOM, no storage, no clock or randomness of their own.
// Every function returns new objects; callers pass the time and the random source they use.
import {
  NEEDS, DECAY_PER_SECOND, ASLEEP_DECAY_FACTOR, ASLEEP_RECOVERY_PER_SECOND, LOW_NEED, WARNING_CHANCE,
  FOODS, ACCESSORIES, ACHIEVEMENT_REWARD, CARE_GAINS, GAMER_SCORE, byId,
} from './catalog.js';

export const MAX_NAME_LENGTH = 20;
// Longest stretch of seconds applied at once (more than enough for every need to settle).
const MAX_CATCH_UP_SECONDS = 100000;
const COLOR_PATTERN = /^#[0-9a-f]{6}$/i;

export const clampNeed = (value) => Math.min(100, Math.max(0, value));

export function createState() {
  return {
    coins: 100,
    playerName: '',
    stats: Object.fromEntries(NEEDS.map((need) => [need, 80])),
    blobColor: '#ff9f7f',
    blobShadow: '#e07060',
    equippedItems: {},
    ownedItems: [],
    achievements: [],
  };
}

const isPlainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const uniqueStrings = (value) =>
  Array.isArray(value) ? [...new Set(value.filter((entry) => typeof entry === 'string'))] : null;

// Reads a saved game: the saved fields are merged over the start values. A field of the wrong
// type keeps its start value; text that is not a JSON object gives the start values.
export function restoreState(saved) {
  const state = createState();
  if (typeof saved !== 'string') return state;
  let data;
  try {
    data = JSON.parse(saved);
  } catch {
    return state;
  }
  if (!isPlainObject(data)) return state;

  if (isFiniteNumber(data.coins)) state.coins = Math.max(0, data.coins);
  if (typeof data.playerName === 'string') state.playerName = data.playerName.slice(0, MAX_NAME_LENGTH);
  if (isPlainObject(data.stats)) {
    for (const need of NEEDS) {
      if (isFiniteNumber(data.stats[need])) state.stats[need] = clampNeed(data.stats[need]);
    }
  }
  if (COLOR_PATTERN.test(data.blobColor) && COLOR_PATTERN.test(data.blobShadow)) {
    state.blobColor = data.blobColor;
    state.blobShadow = data.blobShadow;
  }
  if (isPlainObject(data.equippedItems)) {
    for (const [category, id] of Object.entries(data.equippedItems)) {
      if (typeof id === 'string') state.equippedItems[category] = id;
    }
  }
  state.ownedItems = uniqueStrings(data.ownedItems) ?? state.ownedItems;
  state.achievements = uniqueStrings(data.achievements) ?? state.achievements;
  return state;
}

export const serializeState = (state) => JSON.stringify(state);

// Applies `seconds` whole seconds of need decay (and of recovery while asleep).
export function decayNeeds(stats, asleep, seconds = 1) {
  const next = { ...stats };
  const factor = asleep ? ASLEEP_DECAY_FACTOR : 1;
  const steps = Math.min(Math.max(0, Math.floor(seconds)), MAX_CATCH_UP_SECONDS);
  for (let i = 0; i < steps; i += 1) {
    for (const need of NEEDS) next[need] = Math.max(0, next[need] - DECAY_PER_SECOND[need] * factor);
    if (asleep) {
      for (const [need, gain] of Object.entries(ASLEEP_RECOVERY_PER_SECOND)) {
        next[need] = Math.min(100, next[need] + gain);
      }
    }
  }
  return next;
}

// The complaints the pet may make this second: 'hungry', 'tired' and 'sad'.
export function rollWarnings(stats, asleep, random) {
  const warnings = [];
  if (stats.hunger < LOW_NEED && random() < WARNING_CHANCE) warnings.push('hungry');
  if (!asleep && stats.sleep < LOW_NEED && random() < WARNING_CHANCE) warnings.push('tired');
  if (stats.happy < LOW_NEED && random() < WARNING_CHANCE) warnings.push('sad');
  return warnings;
}

export const lowNeeds = (stats) => NEEDS.filter((need) => stats[need] < LOW_NEED);

export function applyGains(stats, gains) {
  const next = { ...stats };
  for (const [need, gain] of Object.entries(gains)) {
    if (!NEEDS.includes(need)) throw new Error(`unknown need: ${need}`);
    next[need] = clampNeed(next[need] + gain);
  }
  return next;
}

export function applyCare(state, action) {
  const gains = CARE_GAINS[action];
  if (!gains) throw new Error(`unknown care action: ${action}`);
  return { ...state, stats: applyGains(state.stats, gains) };
}

export function addCoins(state, amount) {
  if (!isFiniteNumber(amount)) throw new Error(`coin amount must be a number: ${amount}`);
  return { ...state, coins: Math.max(0, state.coins + amount) };
}

// Feeding: { ok, state, food, say } where say is the text key of the pet's answer.
export function feed(state, foodId) {
  const food = byId(FOODS, foodId);
  if (!food) throw new Error(`unknown food: ${foodId}`);
  if (state.coins < food.cost) return { ok: false, state, food, say: 'no_coins_food' };
  return {
    ok: true,
    state: { ...state, coins: state.coins - food.cost, stats: applyGains(state.stats, food.gains) },
    food,
    say: food.text,
  };
}

// Choosing an accessory in the shop: takes off a worn one, wears an owned one (replacing the other
// item of its category), or buys and wears an unowned one when the coins suffice.
// result is 'removed', 'worn', 'bought' or 'no_coins'.
export function chooseAccessory(state, itemId) {
  const item = byId(ACCESSORIES, itemId);
  if (!item) throw new Error(`unknown accessory: ${itemId}`);
  const { category } = item;
  if (state.equippedItems[category] === item.id) {
    const equippedItems = { ...state.equippedItems };
    delete equippedItems[category];
    return { result: 'removed', item, say: 'shop_removed', state: { ...state, equippedItems } };
  }
  const wear = (base) => ({ ...base, equippedItems: { ...base.equippedItems, [category]: item.id } });
  if (state.ownedItems.includes(item.id)) {
    return { result: 'worn', item, say: 'shop_wear', state: wear(state) };
  }
  if (state.coins < item.cost) return { result: 'no_coins', item, say: 'shop_no_coins', state };
  const bought = { ...state, coins: state.coins - item.cost, ownedItems: [...state.ownedItems, item.id] };
  return { result: 'bought', item, say: 'shop_bought', state: wear(bought) };
}

// How a shop entry is labelled: 'worn', 'owned' or 'for_sale'.
export function accessoryStatus(state, item) {
  if (state.equippedItems[item.category] === item.id) return 'worn';
  return state.ownedItems.includes(item.id) ? 'owned' : 'for_sale';
}

export function setBodyColor(state, body, shadow) {
  if (!COLOR_PATTERN.test(body) || !COLOR_PATTERN.test(shadow)) {
    throw new Error(`body colours must be #rrggbb: ${body} ${shadow}`);
  }
  return { ...state, blobColor: body.toLowerCase(), blobShadow: shadow.toLowerCase() };
}

// Grants an achievement once; the first grant pays its reward.
export function grantAchievement(state, id) {
  if (state.achievements.includes(id)) return { granted: false, state };
  return {
    granted: true,
    state: { ...state, coins: state.coins + ACHIEVEMENT_REWARD, achievements: [...state.achievements, id] },
  };
}

// The trimmed name the user typed, at most 20 characters, or '' when nothing usable was typed.
export const cleanPlayerName = (raw) => String(raw ?? '').trim().slice(0, MAX_NAME_LENGTH).trim();

export const gameReward = (score) => Math.floor(Math.max(0, score) / 5) + 3;
export const earnsGamer = (score) => score >= GAMER_SCORE;

// Whole periods elapsed since `last`; the returned `last` keeps the remainder for the next call.
export function countPeriods(last, now, periodMs) {
  if (!(now >= last)) return { count: 0, last: now };
  const count = Math.floor((now - last) / periodMs);
  return { count, last: last + count * periodMs };
}

export const pickRandom = (list, random) =>
  list.length ? list[Math.min(list.length - 1, Math.floor(random() * list.length))] : undefined;
