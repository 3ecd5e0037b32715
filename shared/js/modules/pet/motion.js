// Per-frame motion of the pet: breathing, spring bounce, squash and stretch, blinking, eyes that
// follow the pointer, poses, particles and the bath's water drops. No drawing happens here.

export const PET_CENTER = { x: 150, y: 170 };
const EYE_REACH = 6;
const EYE_RANGE = 200;
const EYE_SMOOTHING = 0.08;
const SPRING = 0.2;
const DAMPING = 0.75;
const JUMP_VELOCITY = -18;
const BLINK_MS = 120;
const Z_CHANCE = 0.008;
const BATH_FRAMES = 80;
const BATH_DROPS = 30;

const blinkDelay = (random) => 2 + random() * 3;

export function createMotion(random) {
  return {
    time: 0,
    offset: 0,
    velocity: 0,
    squashX: 1,
    squashY: 1,
    shakeX: 0,
    blinkIn: blinkDelay(random),
    blinkLeft: 0,
    eyeX: 0,
    eyeY: 0,
    earWiggle: 0,
    mouthOpen: 0,
    speakPhase: 0,
    particles: [],
    drops: [],
    bathFrames: 0,
  };
}

export function jump(motion) {
  motion.velocity = JUMP_VELOCITY;
  motion.squashX = 0.8;
  motion.squashY = 1.3;
}

// A small bounce for a tap: half a jump.
export function bounce(motion) {
  motion.velocity = JUMP_VELOCITY / 2;
  motion.squashX = 1.15;
  motion.squashY = 0.85;
}

export function wiggleEars(motion, seconds) {
  motion.earWiggle = Math.max(motion.earWiggle, seconds);
}

// Where the eyes look: towards the pointer, up to 6 px, in proportion to its distance up to 200 px.
export function eyeTarget(pointer) {
  if (!pointer) return { x: 0, y: 0 };
  const dx = pointer.x - PET_CENTER.x;
  const dy = pointer.y - PET_CENTER.y;
  const distance = Math.hypot(dx, dy);
  if (distance === 0) return { x: 0, y: 0 };
  const reach = (Math.min(distance, EYE_RANGE) / EYE_RANGE) * EYE_REACH;
  return { x: (dx / distance) * reach, y: (dy / distance) * reach };
}

export function startBath(motion, random) {
  motion.bathFrames = BATH_FRAMES;
  motion.drops = Array.from({ length: BATH_DROPS }, () => ({
    x: 40 + random() * 220,
    y: -random() * 160,
    speed: 4 + random() * 4,
    length: 8 + random() * 8,
  }));
}

// Particles are emoji or letters that drift and fade: { text, x, y, vx, vy, gravity, life, maxLife, size }.
export function addParticle(motion, particle) {
  motion.particles.push({ vx: 0, vy: -1, gravity: 0, size: 22, spin: 0, ...particle, maxLife: particle.life });
}

export function burst(motion, random, text, count, { x = PET_CENTER.x, y = PET_CENTER.y - 40, size = 22 } = {}) {
  for (let i = 0; i < count; i += 1) {
    addParticle(motion, {
      text,
      x: x + (random() - 0.5) * 80,
      y: y + (random() - 0.5) * 40,
      vx: (random() - 0.5) * 2.4,
      vy: -1.2 - random() * 1.6,
      life: 1.2 + random() * 0.6,
      size: size * (0.8 + random() * 0.5),
    });
  }
}

// Advances the motion by dt seconds (already capped by the loop). Returns { bathEnded } when the
// bath's water has finished falling on this frame.
export function stepMotion(motion, dt, { random, asleep, emotion, speaking, pointer }) {
  const frames = dt * 60;
  const events = { bathEnded: false };
  motion.time += dt;

  motion.velocity += -motion.offset * SPRING;
  motion.velocity *= DAMPING;
  motion.offset += motion.velocity * frames;
  const relax = Math.min(1, 0.15 * frames);
  motion.squashX += (1 - motion.squashX) * relax;
  motion.squashY += (1 - motion.squashY) * relax;

  motion.shakeX = emotion === 'angry' ? Math.sin(motion.time * 60) * 3 : 0;
  motion.earWiggle = Math.max(0, motion.earWiggle - dt);

  if (motion.blinkLeft > 0) {
    motion.blinkLeft = Math.max(0, motion.blinkLeft - dt * 1000);
  } else {
    motion.blinkIn -= dt;
    if (motion.blinkIn <= 0) {
      motion.blinkLeft = BLINK_MS;
      motion.blinkIn = blinkDelay(random);
    }
  }

  const target = asleep ? { x: 0, y: 0 } : eyeTarget(pointer);
  const smoothing = Math.min(1, EYE_SMOOTHING * frames);
  motion.eyeX += (target.x - motion.eyeX) * smoothing;
  motion.eyeY += (target.y - motion.eyeY) * smoothing;

  if (speaking) {
    motion.speakPhase += 15 * dt;
    motion.mouthOpen = 0.3 + 0.6 * Math.abs(Math.sin(motion.speakPhase));
  } else {
    motion.mouthOpen = 0;
  }

  if (asleep && random() < Z_CHANCE) {
    addParticle(motion, {
      text: 'Z', letter: true, x: PET_CENTER.x + 45, y: PET_CENTER.y - 70,
      vx: 0.5, vy: -0.7, life: 2.4, size: 16 + random() * 10,
    });
  }

  for (const particle of motion.particles) {
    particle.vy += particle.gravity * frames;
    particle.x += particle.vx * frames;
    particle.y += particle.vy * frames;
    particle.life -= dt;
  }
  motion.particles = motion.particles.filter((particle) => particle.life > 0);

  if (motion.bathFrames > 0) {
    motion.bathFrames -= frames;
    for (const drop of motion.drops) {
      drop.y += drop.speed * frames;
      if (drop.y > 300) drop.y -= 320;
    }
    if (motion.bathFrames <= 0) {
      motion.bathFrames = 0;
      motion.drops = [];
      events.bathEnded = true;
    }
  }
  return events;
}
