// Fixed game data of Ravuzo: needs, food, accessories, body colours and achievements.
// Texts are translation keys of the "pet" namespace; the page turns them into words.

export const SAVE_KEY = 'ravuzo_save';

export const NEEDS = ['hunger', 'sleep', 'hygiene', 'happy', 'energy'];

export const NEED_ICONS = { hunger: '🍕', sleep: '😴', hygiene: '🛁', happy: '😊', energy: '⚡' };

// Amount each need loses per second while awake (a tenth of it while asleep).
export const DECAY_PER_SECOND = { hunger: 0.04, sleep: 0.03, hygiene: 0.02, happy: 0.025, energy: 0.035 };
export const ASLEEP_DECAY_FACTOR = 0.1;
// Amount recovered per second while asleep.
export const ASLEEP_RECOVERY_PER_SECOND = { sleep: 0.5, energy: 0.3 };

export const LOW_NEED = 20;
export const WARNING_CHANCE = 0.002;

export const FOODS = [
  { id: 'pizza', emoji: '🍕', cost: 5, gains: { hunger: 30, happy: 15, energy: 10 }, text: 'food_pizza_text', name: 'food_pizza' },
  { id: 'burger', emoji: '🍔', cost: 5, gains: { hunger: 35, happy: 10, energy: 15 }, text: 'food_burger_text', name: 'food_burger' },
  { id: 'apple', emoji: '🍎', cost: 2, gains: { hunger: 15, happy: 8, energy: 20 }, text: 'food_apple_text', name: 'food_apple' },
  { id: 'icecream', emoji: '🍦', cost: 3, gains: { hunger: 10, happy: 25, energy: 5 }, text: 'food_icecream_text', name: 'food_icecream' },
  { id: 'soda', emoji: '🥤', cost: 2, gains: { hunger: 5, happy: 12, energy: 25 }, text: 'food_soda_text', name: 'food_soda' },
];

export const ACCESSORY_CATEGORIES = ['hat', 'glasses'];

export const ACCESSORIES = [
  { id: 'tophat', category: 'hat', emoji: '🎩', name: 'item_tophat', cost: 50 },
  { id: 'crown', category: 'hat', emoji: '👑', name: 'item_crown', cost: 80 },
  { id: 'beanie', category: 'hat', emoji: '🧢', name: 'item_beanie', cost: 30 },
  { id: 'halo', category: 'hat', emoji: '😇', name: 'item_halo', cost: 60 },
  { id: 'round', category: 'glasses', emoji: '🔵', name: 'item_round', cost: 40 },
  { id: 'cool', category: 'glasses', emoji: '😎', name: 'item_cool', cost: 50 },
  { id: 'heart', category: 'glasses', emoji: '🩷', name: 'item_heart', cost: 45 },
];

// [body, shadow]
export const BODY_COLORS = [
  ['#ff9f7f', '#e07060'],
  ['#a8e6cf', '#7ec8a0'],
  ['#ffd3e0', '#ffacc7'],
  ['#c3b1e1', '#a090c0'],
  ['#ffe0a0', '#e0c070'],
  ['#b0d8ff', '#80b8ee'],
  ['#ffb3b3', '#e09090'],
  ['#b3e5b3', '#88cc88'],
];

export const ACHIEVEMENT_REWARD = 10;
export const ACHIEVEMENT_TOAST_MS = 3500;

export const ACHIEVEMENTS = [
  { id: 'first', name: 'ach_first_name', description: 'ach_first_desc' },
  { id: 'named', name: 'ach_named_name', description: 'ach_named_desc' },
  { id: 'hugger', name: 'ach_hugger_name', description: 'ach_hugger_desc' },
  { id: 'clean', name: 'ach_clean_name', description: 'ach_clean_desc' },
  { id: 'sleepy', name: 'ach_sleepy_name', description: 'ach_sleepy_desc' },
  { id: 'fed', name: 'ach_fed_name', description: 'ach_fed_desc' },
  { id: 'shopper', name: 'ach_shopper_name', description: 'ach_shopper_desc' },
  { id: 'gamer', name: 'ach_gamer_name', description: 'ach_gamer_desc' },
];

// Need gains of the care actions and of petting the pet.
export const CARE_GAINS = {
  bath: { hygiene: 40, happy: 10 },
  brush: { hygiene: 20, happy: 5 },
  tickle: { happy: 12 },
  hug: { happy: 15 },
  pet: { happy: 8 },
};

export const EMOTIONS = ['idle', 'happy', 'sad', 'angry', 'surprised', 'love', 'sleeping', 'laugh'];

export const GAMER_SCORE = 20;

export const byId = (list, id) => list.find((entry) => entry.id === id) || null;
