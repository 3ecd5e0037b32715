// One start of app presence per main-window document.
import { Platform } from '../../platform/index.js';
import { initAppDetection } from './appInitializer.js';

let started = false;

export async function bootstrapAppDetection({ socket, onChange, platform = Platform } = {}) {
  if (started) {
    console.log('[appBootstrap] Ya inicializado, saltando');
    return false;
  }
  started = true;
  console.log('[appBootstrap] Iniciando en plataforma: ' + platform.name);
  await initAppDetection({ socket, onChange, platform });
  console.log('[appBootstrap] ✅ Sistema de detección activo');
  return true;
}
