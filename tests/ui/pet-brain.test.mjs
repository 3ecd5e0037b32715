// What Ravuzo answers to what the user says.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import { RavuzoBrain } from '../../shared/js/modules/pet/brain.js';

const fed = { hunger: 80 };
const half = () => 0.5;

describe('answers', () => {
  test('topics are found anywhere in the text, in any case', () => {
    const cases = [
      ['¿Quieres JUGAR conmigo?', 'brain_games', 'happy'],
      ['me compré una consola', 'brain_games', 'happy'],
      ['I love videogames', 'brain_games', 'happy'],
      ['my favourite video game', 'brain_games', 'happy'],
      ["let's play", 'brain_games', 'happy'],
      ['hoy estoy mal', 'brain_sad', 'love'],
      ['I am so depressed', 'brain_sad', 'love'],
      ['ganas de llorar', 'brain_sad', 'love'],
      ['Hola Ravuzo', 'brain_hello', 'happy'],
      ['¿qué tal?', 'brain_hello', 'happy'],
      ['whats up', 'brain_hello', 'happy'],
      ["what's up buddy", 'brain_hello', 'happy'],
      ['hi there', 'brain_hello', 'happy'],
    ];
    for (const [text, key, emotion] of cases) {
      assert.deepEqual(new RavuzoBrain().reply(text, fed, half), { key, emotion }, text);
    }
  });

  test('games come before sadness and sadness before greetings', () => {
    assert.equal(new RavuzoBrain().reply('hola, estoy triste y quiero jugar', fed, half).key, 'brain_games');
    assert.equal(new RavuzoBrain().reply('hola, estoy triste', fed, half).key, 'brain_sad');
  });

  test('a hungry pet talks about food whatever is said', () => {
    assert.deepEqual(new RavuzoBrain().reply('hola', { hunger: 19.9 }, half), { key: 'brain_hungry', emotion: 'sad' });
    assert.equal(new RavuzoBrain().reply('hola', { hunger: 20 }, half).key, 'brain_hello');
  });

  test('anything else gets one of four answers, the emotion by its position', () => {
    const cases = [[0, 0, 'idle'], [0.3, 1, 'happy'], [0.6, 2, 'idle'], [0.99, 3, 'surprised'], [1, 3, 'surprised']];
    for (const [random, index, emotion] of cases) {
      assert.deepEqual(new RavuzoBrain().reply('el cielo es azul', fed, () => random),
        { key: 'brain_alternatives', index, emotion }, `random ${random}`);
    }
  });
});

describe('memory', () => {
  test('the same sentence twice in a row gets the repeat answer, before hunger', () => {
    const brain = new RavuzoBrain();
    brain.reply('Me gusta el azul', fed, half);
    assert.deepEqual(brain.reply('  me gusta el AZUL ', { hunger: 5 }, half), { key: 'brain_repeat', emotion: 'surprised' });
  });

  test('only the previous input counts as a repeat and three inputs are kept', () => {
    const brain = new RavuzoBrain();
    for (const text of ['uno', 'dos', 'uno', 'tres', 'cuatro']) {
      assert.notEqual(brain.reply(text, fed, half).key, 'brain_repeat', text);
    }
    assert.deepEqual(brain.history, ['uno', 'tres', 'cuatro']);
  });
});
