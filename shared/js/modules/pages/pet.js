// The pet page: loads the "pet" texts, then wires Ravuzo's game to the page's controls, the
// animation loop and the timers. Nothing here talks to the backend.
import { loadTranslations, getCurrentLanguage } from '../i18n/engine.js';
import { createView } from '../pet/view.js';
import { createBubble } from '../pet/bubble.js';
import { createSoundBoard } from '../pet/sounds.js';
import { createSky } from '../pet/sky.js';
import { createLoop } from '../pet/loop.js';
import { createPetGame } from '../pet/controller.js';
import { createMinigames } from '../pet/minigames.js';
import { createVoice } from '../pet/voice.js';
import { PET_CANVAS_SIZE } from '../pet/drawPet.js';

const GREET_DELAY_MS = 800;
const WELCOME_DELAY_MS = 600;
const FIRST_ACHIEVEMENT_DELAY_MS = 2000;
const NEEDS_EVERY_MS = 1000;
const IDLE_CHAT_EVERY_MS = 12000;
const SKY_EVERY_MS = 30000;
const CLOUD_EVERY_MS = 8000;

// Actions the page's controls call; published on the window under these names.
const PAGE_ACTIONS = [
  'switchTab', 'doBath', 'doBrush', 'doTickle', 'doSleep', 'doWakeUp', 'doHug', 'doTap', 'openVoice',
  'closeVoice', 'toggleListening', 'giveFood', 'startMinigame', 'setColor', 'closeMinigame',
  'restartMinigame', 'setPlayerName',
];

function setUpPetCanvas(canvas, win) {
  const ratio = win.devicePixelRatio || 1;
  canvas.width = PET_CANVAS_SIZE * ratio;
  canvas.height = PET_CANVAS_SIZE * ratio;
  const ctx = canvas.getContext('2d');
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  return ctx;
}

function canvasPoint(canvas, event) {
  const rect = canvas.getBoundingClientRect();
  return {
    x: ((event.clientX - rect.left) / rect.width) * PET_CANVAS_SIZE,
    y: ((event.clientY - rect.top) / rect.height) * PET_CANVAS_SIZE,
  };
}

// Calls the action named by the nearest [data-act] element, with its data-arg, data-arg2 values.
function delegateActions(doc, actions) {
  doc.addEventListener('click', (event) => {
    const control = event.target.closest('[data-act]');
    if (!control) return;
    const action = actions[control.dataset.act];
    if (!action) {
      console.error('❌ [Pet] Acción desconocida:', control.dataset.act);
      return;
    }
    const args = [control.dataset.arg, control.dataset.arg2].filter((arg) => arg !== undefined);
    action(...args);
  });
}

export async function initPetPage({ doc = document, win = window } = {}) {
  await loadTranslations('pet');
  doc.documentElement.lang = getCurrentLanguage();

  const random = Math.random;
  const now = () => Date.now();
  const view = createView(doc);
  view.build();
  const sounds = createSoundBoard({ random });
  const sky = createSky({ doc, win, random });
  const game = createPetGame({
    storage: win.localStorage,
    now,
    random,
    view,
    sounds,
    bubble: createBubble(doc.getElementById('bubble')),
    onWake: () => sky.refresh(),
  });
  const minigames = createMinigames({ doc, win, random, sounds, onResult: game.gameOver });
  const voice = createVoice({ doc, win, game, random });

  const actions = {
    switchTab: (id) => view.switchTab(id),
    doBath: game.doBath,
    doBrush: game.doBrush,
    doTickle: game.doTickle,
    doSleep: game.doSleep,
    doWakeUp: game.doWakeUp,
    doHug: game.doHug,
    doTap: game.doTap,
    openVoice: voice.open,
    closeVoice: voice.close,
    toggleListening: voice.toggle,
    giveFood: game.giveFood,
    startMinigame: minigames.open,
    setColor: game.setColor,
    closeMinigame: minigames.close,
    restartMinigame: minigames.restart,
    setPlayerName: (name) => game.setPlayerName(name ?? view.welcomeName()),
    chooseItem: game.chooseItem,
  };
  for (const name of PAGE_ACTIONS) win[name] = actions[name];
  delegateActions(doc, actions);
  doc.getElementById('welcome-form').addEventListener('submit', (event) => {
    event.preventDefault();
    actions.setPlayerName();
  });

  const petCanvas = doc.getElementById('pet-canvas');
  const petCtx = setUpPetCanvas(petCanvas, win);
  petCanvas.addEventListener('pointerdown', (event) => {
    const { x, y } = canvasPoint(petCanvas, event);
    game.touch(x, y);
  });
  doc.addEventListener('pointermove', (event) => game.setPointer(canvasPoint(petCanvas, event)));

  const loop = createLoop((dt) => {
    game.frame(petCtx, dt);
    minigames.frame(dt);
  }, win);

  // Start: the saved game, the greeting or the name dialog, the scene and the timers.
  view.switchTab('care');
  const { needsName } = game.start();
  if (needsName) setTimeout(() => view.openWelcome(), WELCOME_DELAY_MS);
  else setTimeout(() => game.welcomeBack(), GREET_DELAY_MS);

  const visible = () => doc.visibilityState !== 'hidden';
  sky.refresh();
  sky.drawStars();
  sky.addCloud();
  let resizeFrame = null;
  win.addEventListener('resize', () => {
    win.cancelAnimationFrame(resizeFrame);
    resizeFrame = win.requestAnimationFrame(() => sky.drawStars());
  });

  // Hidden, only the needs count (and are saved); coins and the on-screen work catch up on return.
  setInterval(() => {
    game.tickNeeds(visible());
    if (visible()) game.tickCoins();
  }, NEEDS_EVERY_MS);
  setInterval(() => { if (visible()) game.idleChatter(); }, IDLE_CHAT_EVERY_MS);
  setInterval(() => { if (visible()) sky.refresh(); }, SKY_EVERY_MS);
  setInterval(() => { if (visible()) sky.addCloud(); }, CLOUD_EVERY_MS);
  setTimeout(() => game.grant('first'), FIRST_ACHIEVEMENT_DELAY_MS);

  // Hidden, the page draws nothing and plays no music; back on screen the needs catch up with
  // the time that passed.
  const onVisibility = () => {
    if (visible()) {
      game.tickNeeds(true);
      game.tickCoins();
      sky.refresh();
      sounds.setPaused(false);
      loop.start();
    } else {
      loop.stop();
      sounds.setPaused(true);
    }
  };
  doc.addEventListener('visibilitychange', onVisibility);
  win.addEventListener('pagehide', () => game.tickNeeds(false));
  if (visible()) loop.start();
}
