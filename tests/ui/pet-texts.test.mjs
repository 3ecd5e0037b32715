// The "pet" texts: Spanish and English carry the same keys, lists and placeholders, every key the
// page uses exists, and the Spanish texts are the game's own words.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { FOODS, ACCESSORIES, ACHIEVEMENTS } from '../../shared/js/modules/pet/catalog.js';
import { GAMES } from '../../shared/js/modules/pet/games/index.js';

const UI = fileURLToPath(new URL('../../shared/', import.meta.url));
const load = (lang) => JSON.parse(readFileSync(join(UI, 'js/modules/i18n', lang, 'pet.json'), 'utf8'));
const es = load('es');
const en = load('en');

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
const entries = (value) => (Array.isArray(value) ? value : [value]);

function sourcesOf(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourcesOf(path);
    return entry.name.endsWith('.js') ? [readFileSync(path, 'utf8')] : [];
  });
}

// Keys named in the page's markup and in the pet modules' calls.
function usedKeys() {
  const keys = new Set();
  const html = readFileSync(join(UI, 'pet.html'), 'utf8');
  for (const [, key] of html.matchAll(/data-i18n(?:-[a-z-]+)?="([^"]+)"/g)) keys.add(key);
  const code = [...sourcesOf(join(UI, 'js/modules/pet')), readFileSync(join(UI, 'js/modules/pages/pet.js'), 'utf8')].join('\n');
  const calls = /(?:\btr|setStatus|randomText|listText|label\(doc, '[^']*')\(?\s*,?\s*'([a-z0-9_]+)'/g;
  for (const [, key] of code.matchAll(calls)) keys.add(key);
  for (const [, key] of code.matchAll(/\b(?:say|key): '([a-z0-9_]+)'/g)) keys.add(key);
  for (const [, key] of code.matchAll(/'(voice_err_[a-z_]+)'/g)) keys.add(key);
  for (const food of FOODS) keys.add(food.name).add(food.text);
  for (const item of ACCESSORIES) keys.add(item.name);
  for (const achievement of ACHIEVEMENTS) keys.add(achievement.name).add(achievement.description);
  for (const game of GAMES) keys.add(game.title).add(`${game.title}_hint`);
  return keys;
}

describe('pet texts', () => {
  test('Spanish and English have the same keys, list lengths and placeholders', () => {
    assert.deepEqual(Object.keys(en).sort(), Object.keys(es).sort());
    for (const [key, text] of Object.entries(es)) {
      assert.equal(Array.isArray(en[key]), Array.isArray(text), key);
      assert.equal(entries(en[key]).length, entries(text).length, key);
      entries(text).forEach((entry, i) => {
        assert.ok(typeof entry === 'string' && entry.trim(), `${key}[${i}] is empty`);
        assert.deepEqual(placeholders(entries(en[key])[i]), placeholders(entry), `${key}[${i}]`);
      });
    }
  });

  test('the text lists are arrays of the expected sizes', () => {
    const sizes = { idle_phrases: 10, speech_pet: 3, speech_tap: 3, brain_alternatives: 4 };
    for (const [key, size] of Object.entries(sizes)) {
      assert.ok(Array.isArray(es[key]), key);
      assert.equal(es[key].length, size, key);
    }
  });

  test('every key the page uses exists', () => {
    const keys = usedKeys();
    assert.ok(keys.size > 80, `only ${keys.size} keys found: the scan is broken`);
    const missing = [...keys].filter((key) => !(key in es));
    assert.deepEqual(missing, []);
  });

  test('the Spanish texts are the game\'s own words', () => {
    const expected = {
      greeting: '¡Hola, {name}! 👋',
      welcome_back: '¡Hola de nuevo, {name}! 💕',
      welcome_title: '🫧 ¡Bienvenido!',
      welcome_text: '¿Cómo te llamas? Ravuzo quiere conocerte.',
      welcome_placeholder: 'Tu nombre...',
      welcome_button: '¡Empezar! 🎉',
      default_name: 'Amigo',
      intro_speech: '¡Hola, {name}! Soy Ravuzo 🫧❤️',
      speech_hungry: '¡Tengo hambre! 🍕',
      speech_tired: 'Estoy muy cansado... 😴',
      speech_sad: 'Estoy triste... 😢',
      speech_zzz: 'Zzz... 😴',
      speech_bath: '¡Splash! 💦 ¡Qué frío!',
      speech_brush: '¡Qué limpio me dejas! 🪥✨',
      speech_tickle: '¡Jajaja! ¡Para! 😂',
      speech_wake: '¡Buenos días! ☀️😊',
      speech_hug: '¡Te quiero mucho! 🤗💕',
      food_pizza_text: '¡Pizza! ¡Yum! 😋🍕',
      food_burger_text: '¡Hamburguesa! 🍔❤️',
      food_apple_text: '¡Qué sana! 🍎💚',
      food_icecream_text: '¡Helado! ¡Frío! 🍦😍',
      food_soda_text: '¡Burp! 🥤 Perdón...',
      no_coins_food: '¡No hay monedas! 💸',
      item_use: 'Usar',
      item_worn: '✓ Puesto',
      shop_removed: 'Me lo quité 😊',
      shop_wear: '¡Qué guapo! ✨😍',
      shop_bought: '¡Comprado! 🛍️🎉',
      shop_no_coins: '¡Sin monedas! 💸',
      color_changed: '¡Nuevo look! 🎨😍',
      voice_title: '💬 Habla con Ravuzo',
      voice_ready: 'Presiona 🎤 para hablar — Ravuzo repetirá lo que digas',
      voice_tts_only: '⚠️ Sin micrófono. Solo TTS disponible.',
      voice_unsupported: '⚠️ Tu navegador no soporta voz. Usa Chrome.',
      voice_no_mic: '⚠️ Usa Chrome para el micrófono',
      voice_listening: '🔴 Escuchando... habla ahora',
      voice_err_not_allowed: '🚫 Permiso de micrófono denegado',
      voice_err_no_speech: '🤷 No escuché nada, intenta de nuevo',
      voice_err_network: '📡 Error de red',
      voice_err_aborted: 'Presiona 🎤 para hablar',
      voice_err_other: 'Error: {code}',
      voice_start_failed: '⚠️ No se pudo iniciar el micrófono',
      voice_again: 'Presiona 🎤 para hablar de nuevo',
      voice_speaking: '🗣️ Ravuzo está hablando...',
      voice_recognition_lang: 'es-ES',
      voice_synth_lang_prefix: 'es',
      brain_repeat: 'Ya me lo habías dicho hace un momento, ¿tienes amnesia? 😂',
      brain_hungry: 'Tengo tanta hambre que me comería una pizza entera yo solo. 🍕',
      brain_games: 'Los videojuegos son geniales. ¿Sabías que mis minijuegos te dan monedas? ¡Pruébalos!',
      brain_sad: 'Oh... no estés así. Aquí estoy yo para animarte. ¿Quieres un abrazo?',
      brain_hello: '¡Hola! Estoy muy feliz de hablar contigo.',
      game_clicker: '👆 Clicker Rápido',
      game_catch: '🍎 Atrapa la Comida',
      game_dodge: '⚡ Esquiva Todo',
      game_flappy: '🐦 Flappy',
      game_score: 'Puntos: {score}',
      game_end_title: '🎉 ¡Fin!',
      game_end_text: 'Puntuación: {score} | +{coins}🪙 monedas!',
      game_again: 'Jugar de nuevo',
      ach_first_name: '¡Bienvenido!', ach_first_desc: 'Primera vez con Ravuzo',
      ach_named_name: '¡Presentados!', ach_named_desc: 'Conociste a Ravuzo',
      ach_hugger_name: 'Abrazador', ach_hugger_desc: '¡Diste tu primer abrazo!',
      ach_clean_name: '¡Limpio!', ach_clean_desc: 'Bañaste a Ravuzo',
      ach_sleepy_name: 'Soñador', ach_sleepy_desc: 'Ravuzo se quedó dormido',
      ach_fed_name: '¡A comer!', ach_fed_desc: 'Diste comida por primera vez',
      ach_shopper_name: '¡De compras!', ach_shopper_desc: 'Compraste tu primer accesorio',
      ach_gamer_name: '¡Jugador!', ach_gamer_desc: 'Puntuación alta en un minijuego',
      item_tophat: 'Sombrero', item_crown: 'Corona', item_beanie: 'Gorro', item_halo: 'Aureola',
      item_round: 'Redondas', item_cool: 'Geniales', item_heart: 'Corazón',
      tab_care: 'Cuidado', tab_food: 'Comida', tab_shop: 'Tienda', tab_style: 'Estilo', tab_play: 'Jugar',
      action_bath: 'Bañar', action_brush: 'Cepillar', action_tickle: 'Cosquillas', action_sleep: 'Dormir',
      action_wake: 'Despertar', action_hug: 'Abrazar', action_tap: 'Golpear', action_talk: 'Hablar',
    };
    for (const [key, text] of Object.entries(expected)) assert.equal(es[key], text, key);
    assert.deepEqual(es.speech_pet, ['¡Me gusta! 💕', '¡Aww! ❤️', '¡Más! 🥰']);
    assert.deepEqual(es.speech_tap, ['¡Auch! 😤', '¡Oye! 😡', '¡Para ya! 😠']);
    assert.deepEqual(es.idle_phrases.slice(0, 2), ['¡Hola! ¿Cómo estás? 👋', '¿Jugamos? 🎮']);
  });
});
