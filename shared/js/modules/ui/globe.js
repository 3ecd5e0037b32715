// The rotating globe of white points behind the sign-in and registration forms. Land is sampled
// from a black-and-white world picture; each bright sample becomes a point on a sphere.

const THREE_URL = new URL('../../../libs/three/three.module.min.js', import.meta.url).href;
export const MAP_URL = new URL('../../../assets/images/mapa_tierra.png', import.meta.url).href;

const SAMPLE_STEP = 10;
const BRIGHTNESS_THRESHOLD = 200;
const RADIUS = 1.5;
const POINT_SIZE = 0.05;
const TURN_PER_FRAME = 0.005;

/**
 * Points on a sphere of `radius` for every `step`-th pixel (both directions) of an RGBA picture
 * whose mean of red, green and blue exceeds 200. Column → longitude (−180°…180°), row →
 * latitude (−90° at the top row). With the globe's initial flip (π about x, z mirrored) the
 * picture's north ends up at the top and east to the right, as seen from outside.
 * Answers a flat array x, y, z, x, y, z ...
 */
export function sampleLandPoints({ data, width, height }, { step = SAMPLE_STEP, radius = RADIUS } = {}) {
  const positions = [];
  for (let y = 0; y < height; y += step) {
    for (let x = 0; x < width; x += step) {
      const i = (y * width + x) * 4;
      if ((data[i] + data[i + 1] + data[i + 2]) / 3 <= BRIGHTNESS_THRESHOLD) continue;
      const lon = (x / width) * Math.PI * 2 - Math.PI;
      const lat = (y / height) * Math.PI - Math.PI / 2;
      positions.push(
        radius * Math.cos(lat) * Math.cos(lon),
        radius * Math.sin(lat),
        -radius * Math.cos(lat) * Math.sin(lon),
      );
    }
  }
  return positions;
}

// A soft round dot, so that points are discs rather than squares.
function dotTexture(THREE) {
  const size = 64;
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  const ctx = canvas.getContext('2d');
  const gradient = ctx.createRadialGradient(size / 2, size / 2, 0, size / 2, size / 2, size / 2);
  gradient.addColorStop(0, 'rgba(255,255,255,1)');
  gradient.addColorStop(0.55, 'rgba(255,255,255,0.95)');
  gradient.addColorStop(1, 'rgba(255,255,255,0)');
  ctx.fillStyle = gradient;
  ctx.beginPath();
  ctx.arc(size / 2, size / 2, size / 2, 0, Math.PI * 2);
  ctx.fill();
  return new THREE.CanvasTexture(canvas);
}

function loadPixels(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(img, 0, 0);
      resolve(ctx.getImageData(0, 0, canvas.width, canvas.height));
    };
    img.onerror = () => reject(new Error(`no se pudo cargar ${url}`));
    img.src = url;
  });
}

/** Draws the globe inside `container` and keeps it turning; answers a function that stops it. */
export async function mountGlobe(container, { mapUrl = MAP_URL } = {}) {
  try {
    const [THREE, pixels] = await Promise.all([import(THREE_URL), loadPixels(mapUrl)]);
    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera(75, 1, 0.1, 100);
    camera.position.z = 3;
    const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true });
    renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    renderer.setClearColor(0x000000, 0);
    container.append(renderer.domElement);

    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.Float32BufferAttribute(sampleLandPoints(pixels), 3));
    const texture = dotTexture(THREE);
    const material = new THREE.PointsMaterial({
      color: 0xffffff, size: POINT_SIZE, map: texture, transparent: true, alphaTest: 0.05, depthWrite: false, opacity: 0.92,
    });
    const globe = new THREE.Points(geometry, material);
    globe.rotation.x = Math.PI;
    globe.rotation.y = -Math.PI / 2.1;
    globe.scale.z = -1;
    scene.add(globe);

    const fit = () => {
      const width = container.clientWidth || 1;
      const height = container.clientHeight || 1;
      camera.aspect = width / height;
      camera.updateProjectionMatrix();
      renderer.setSize(width, height, false);
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(container);

    let frame = 0;
    const tick = () => {
      globe.rotation.y += TURN_PER_FRAME;
      renderer.render(scene, camera);
      frame = requestAnimationFrame(tick);
    };
    tick();
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      geometry.dispose();
      texture.dispose();
      material.dispose();
      renderer.dispose();
      renderer.domElement.remove();
    };
  } catch (err) {
    // The globe is decoration: without WebGL or the picture the page simply goes without it.
    console.warn('[Globe] No se pudo dibujar el globo:', err?.message || err);
    return () => {};
  }
}
