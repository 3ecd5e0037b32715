// The voice panel: listens to one utterance with the web view's speech recognition, answers with
// Ravuzo's brain and speaks the answer with its speech synthesis, where the web view has them.
import { RavuzoBrain } from './brain.js';
import { tr, listText } from './texts.js';

const RESTART_AFTER_CANCEL_MS = 300;
const SPEAK_DELAY_MS = 150;
const ANSWER_BUBBLE_MS = 6000;
const LISTEN_SURPRISE_S = 2;
const ANSWER_EMOTION_S = 5;

const ERROR_TEXTS = {
  'not-allowed': 'voice_err_not_allowed',
  'no-speech': 'voice_err_no_speech',
  network: 'voice_err_network',
  aborted: 'voice_err_aborted',
};

export function createVoice({ doc = globalThis.document, win = globalThis, game, random }) {
  const panel = doc.getElementById('voice-panel');
  const status = doc.getElementById('voice-status');
  const transcript = doc.getElementById('voice-transcript');
  const mic = doc.getElementById('voice-mic');
  const Recognition = win.SpeechRecognition || win.webkitSpeechRecognition || null;
  const synth = win.speechSynthesis || null;
  const brain = new RavuzoBrain();
  let recognition = null;
  let listenActive = false;

  const setStatus = (key, params) => { status.textContent = tr(key, params); };
  const setListening = (value) => {
    listenActive = value;
    mic.classList.toggle('listening', value);
    mic.setAttribute('aria-pressed', String(value));
  };

  function speak(text, emotion) {
    game.emote(emotion, ANSWER_EMOTION_S);
    game.say(text, ANSWER_BUBBLE_MS);
    if (!synth || typeof win.SpeechSynthesisUtterance !== 'function') return;
    synth.cancel();
    setTimeout(() => {
      const utterance = new win.SpeechSynthesisUtterance(text);
      const prefix = tr('voice_synth_lang_prefix').toLowerCase();
      const voice = synth.getVoices().find((entry) => entry.lang?.toLowerCase().startsWith(prefix));
      if (voice) utterance.voice = voice;
      utterance.lang = voice?.lang || tr('voice_recognition_lang');
      utterance.pitch = emotion === 'happy' ? 1.9 : 1.7;
      utterance.rate = emotion === 'sad' ? 0.9 : 1.1;
      const done = () => {
        game.setSpeaking(false);
        game.calmDown();
        setStatus('voice_again');
      };
      utterance.onstart = () => {
        game.setSpeaking(true);
        setStatus('voice_speaking');
      };
      utterance.onend = done;
      utterance.onerror = done;
      synth.speak(utterance);
    }, SPEAK_DELAY_MS);
  }

  function answer(text) {
    const reply = brain.reply(text, { hunger: game.state.stats.hunger }, random);
    const words = reply.key === 'brain_alternatives' ? listText(reply.key, reply.index, { text }) : tr(reply.key);
    speak(words, reply.emotion);
  }

  function startListening() {
    let finalText = '';
    let failed = false;
    recognition = new Recognition();
    recognition.lang = tr('voice_recognition_lang');
    recognition.interimResults = true;
    recognition.continuous = false;
    recognition.maxAlternatives = 1;
    recognition.onstart = () => {
      setListening(true);
      setStatus('voice_listening');
      transcript.textContent = '';
      game.emote('surprised', LISTEN_SURPRISE_S);
    };
    recognition.onresult = (event) => {
      let interim = '';
      for (let i = event.resultIndex; i < event.results.length; i += 1) {
        const result = event.results[i];
        if (result.isFinal) finalText += result[0].transcript;
        else interim += result[0].transcript;
      }
      transcript.textContent = finalText ? `✅ ${finalText}` : `💭 ${interim}`;
    };
    recognition.onerror = (event) => {
      failed = true;
      const key = ERROR_TEXTS[event.error];
      if (key) setStatus(key);
      else setStatus('voice_err_other', { code: event.error });
    };
    recognition.onend = () => {
      setListening(false);
      recognition = null;
      // an error stays readable; a clean end invites the next utterance
      if (!failed) setStatus('voice_again');
      const said = finalText.trim();
      if (said) answer(said);
    };
    try {
      recognition.start();
    } catch {
      recognition = null;
      setListening(false);
      setStatus('voice_start_failed');
    }
  }

  function stopListening() {
    if (!recognition) return;
    try {
      recognition.stop();
    } catch {
      // already stopped
    }
  }

  return {
    open() {
      panel.hidden = false;
      transcript.textContent = '';
      if (Recognition) setStatus('voice_ready');
      else if (synth) setStatus('voice_tts_only');
      else setStatus('voice_unsupported');
    },
    close() {
      stopListening();
      panel.hidden = true;
    },
    toggle() {
      if (!Recognition) {
        setStatus('voice_no_mic');
        return;
      }
      if (listenActive || recognition) {
        stopListening();
        return;
      }
      if (game.speaking || synth?.speaking) {
        synth?.cancel();
        game.setSpeaking(false);
        setTimeout(startListening, RESTART_AFTER_CANCEL_MS);
        return;
      }
      startListening();
    },
    // Answers typed or recognised text; used by the recogniser and by tests of the panel.
    answer,
  };
}
