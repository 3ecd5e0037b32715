// Ravuzo's game on the page: holds the saved state and the moment's state (asleep, emotion,
// speaking), applies the rules and turns their outcome into speech, sounds, motion and view updates.
import { SAVE_KEY, ACHIEVEMENTS, byId } from './catalog.js';
import {
  restoreState, serializeState, decayNeeds, rollWarnings, applyCare, addCoins, feed, chooseAccessory,
  setBodyColor, grantAchievement, cleanPlayerName, countPeriods,
} from './rules.js';
import { createMood, setEmotion, currentEmotion } from './mood.js';
import {
  createMotion, stepMotion, jump, bounce, wiggleEars, startBath, burst, addParticle, PET_CENTER,
} from './motion.js';
import { drawPet } from './drawPet.js';
import { tr, randomText } from './texts.js';

const PET_REACH = 80;
const COIN_PERIOD_MS = 10000;
const NEEDS_PERIOD_MS = 1000;
const IDLE_CHAT_CHANCE = 0.3;
const LONG_SPEECH_MS = 4000;

export function createPetGame({ storage, now, random, view, sounds, bubble, onWake = () => {} }) {
  let state = restoreState(readSaved(storage));
  let mood = createMood();
  let asleep = false;
  let drowsy = false;
  let speaking = false;
  let pointer = null;
  const motion = createMotion(random);
  const ticks = { needs: now(), coins: now() };

  function save() {
    try {
      storage.setItem(SAVE_KEY, serializeState(state));
    } catch (error) {
      console.error('❌ [Pet] No se pudo guardar la partida:', error?.message || error);
    }
  }

  function update(next, { persist = true } = {}) {
    state = next;
    view.renderCoins(state.coins);
    view.renderNeeds(state.stats);
    if (persist) save();
  }

  const say = (text, ms) => bubble.show(text, ms);
  const emote = (emotion, seconds) => { mood = setEmotion(emotion, seconds, now()); };
  const hop = () => { jump(motion); sounds.play('jump'); };

  function gainCoins(amount, position) {
    update(addCoins(state, amount));
    sounds.play('coin');
    if (position) view.floatCoins(amount, position);
  }

  function grant(id) {
    const outcome = grantAchievement(state, id);
    if (!outcome.granted) return false;
    update(outcome.state);
    view.showAchievement(byId(ACHIEVEMENTS, id));
    sounds.play('coin');
    return true;
  }

  function care(action) {
    update(applyCare(state, action));
  }

  const game = {
    get state() {
      return state;
    },
    get asleep() {
      return asleep;
    },
    get speaking() {
      return speaking;
    },
    emotion: () => currentEmotion(mood, now(), asleep),
    emote,
    say,
    grant,
    gainCoins,
    save,

    setSpeaking(value) {
      speaking = value;
    },
    // Back to idle (or to sleeping while asleep) at once.
    calmDown() {
      mood = setEmotion('idle', 0, now());
    },
    setPointer(point) {
      pointer = point;
    },

    // Shows the saved game and greets a known player; answers whether the name must be asked.
    start() {
      update(state, { persist: false });
      view.renderShop(state);
      view.markColor(state.blobColor);
      if (!state.playerName) {
        view.setGreeting(tr('greeting_anon'));
        return { needsName: true };
      }
      view.setGreeting(tr('greeting', { name: state.playerName }));
      return { needsName: false };
    },

    welcomeBack() {
      say(tr('welcome_back', { name: state.playerName }));
      emote('happy', 3);
      hop();
    },

    setPlayerName(raw) {
      const name = cleanPlayerName(raw) || tr('default_name');
      update({ ...state, playerName: name });
      view.closeWelcome();
      view.setGreeting(tr('greeting', { name }));
      say(tr('intro_speech', { name }), LONG_SPEECH_MS);
      emote('happy', 4);
      hop();
      grant('named');
    },

    // A click or touch on the pet canvas, in canvas coordinates.
    touch(x, y) {
      sounds.play('click');
      sounds.startMusic();
      if (Math.hypot(x - PET_CENTER.x, y - PET_CENTER.y) > PET_REACH) {
        hop();
        return;
      }
      emote('love', 3);
      care('pet');
      say(randomText('speech_pet', random));
      burst(motion, random, '❤️', 5);
      wiggleEars(motion, 1);
    },

    doBath() {
      if (asleep) {
        say(tr('speech_zzz'));
        return;
      }
      care('bath');
      emote('surprised', 3);
      say(tr('speech_bath'));
      sounds.play('splash');
      startBath(motion, random);
      grant('clean');
    },

    doBrush() {
      care('brush');
      emote('happy', 3);
      say(tr('speech_brush'));
      sounds.tone({ freq: 440, type: 'sine', duration: 0.2, volume: 0.1 });
      burst(motion, random, '✨', 6);
    },

    doTickle() {
      care('tickle');
      emote('laugh', 4);
      for (let i = 0; i < 3; i += 1) setTimeout(() => jump(motion), i * 200);
      say(tr('speech_tickle'));
      burst(motion, random, '😂', 6);
    },

    doSleep() {
      asleep = true;
      drowsy = false;
      mood = setEmotion('sleeping', Infinity, now());
      say(tr('speech_zzz'), 5000);
      view.setAsleep(true);
      sounds.play('sleep');
      grant('sleepy');
    },

    doWakeUp() {
      if (!asleep) return;
      asleep = false;
      ticks.coins = now();
      emote('surprised', 3);
      say(tr('speech_wake'));
      hop();
      view.setAsleep(false);
      onWake();
    },

    doHug() {
      care('hug');
      emote('love', 4);
      say(tr('speech_hug'));
      hop();
      sounds.play('happy');
      burst(motion, random, '💕', 10);
      grant('hugger');
    },

    doTap() {
      emote('angry', 3);
      bounce(motion);
      say(randomText('speech_tap', random));
      sounds.play('ouch');
    },

    giveFood(id) {
      const outcome = feed(state, id);
      if (!outcome.ok) {
        say(tr(outcome.say));
        return;
      }
      update(outcome.state);
      emote('happy', 4);
      say(tr(outcome.say));
      sounds.play('eat');
      hop();
      addParticle(motion, {
        text: outcome.food.emoji, x: PET_CENTER.x, y: 10, vy: 1, gravity: 0.35, life: 0.85, size: 40,
      });
      grant('fed');
    },

    chooseItem(id) {
      const outcome = chooseAccessory(state, id);
      say(tr(outcome.say));
      if (outcome.result === 'worn') {
        emote('happy', 3);
        hop();
      } else if (outcome.result === 'bought') {
        sounds.play('happy');
      }
      update(outcome.state);
      view.renderShop(state);
      if (outcome.result === 'bought') grant('shopper');
    },

    setColor(body, shadow) {
      update(setBodyColor(state, body, shadow));
      view.markColor(state.blobColor);
      say(tr('color_changed'));
      sounds.play('happy');
    },

    // The end of a mini-game run: its coins and, for a high score, the achievement.
    gameOver({ coins, gamer }, position) {
      gainCoins(coins, position);
      if (gamer) grant('gamer');
    },

    // Needs decay by the whole seconds elapsed since the last call, so time spent with the page
    // hidden counts too. `visible` false skips the on-screen work.
    tickNeeds(visible = true) {
      const { count, last } = countPeriods(ticks.needs, now(), NEEDS_PERIOD_MS);
      ticks.needs = last;
      if (count > 0) state = { ...state, stats: decayNeeds(state.stats, asleep, count) };
      if (drowsy && (asleep || state.stats.sleep >= 20)) drowsy = false;
      if (visible) {
        for (const warning of rollWarnings(state.stats, asleep, random)) {
          if (warning === 'hungry') say(tr('speech_hungry'));
          if (warning === 'tired') {
            say(tr('speech_tired'));
            drowsy = true;
          }
          if (warning === 'sad') {
            emote('sad', 4);
            say(tr('speech_sad'));
          }
        }
        view.renderNeeds(state.stats);
      }
      save();
    },

    // One coin per 10 s awake.
    tickCoins() {
      if (asleep) {
        ticks.coins = now();
        return;
      }
      const { count, last } = countPeriods(ticks.coins, now(), COIN_PERIOD_MS);
      ticks.coins = last;
      if (count > 0) gainCoins(count);
    },

    idleChatter() {
      if (!asleep && random() < IDLE_CHAT_CHANCE) say(randomText('idle_phrases', random));
    },

    frame(ctx, dt) {
      const emotion = currentEmotion(mood, now(), asleep);
      const events = stepMotion(motion, dt, { random, asleep, emotion, speaking, pointer });
      if (events.bathEnded) emote('happy', 2);
      drawPet(ctx, motion, {
        body: state.blobColor,
        shadow: state.blobShadow,
        emotion,
        asleep,
        drowsy,
        speaking,
        hat: state.equippedItems.hat,
        glasses: state.equippedItems.glasses,
      });
    },
  };
  return game;
}

function readSaved(storage) {
  try {
    return storage.getItem(SAVE_KEY);
  } catch {
    return null;
  }
}
