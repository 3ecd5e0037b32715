// A square crop of a chosen picture: the file is shown in a Cropper.js stage and the chosen square
// is handed over as a PNG blob.
const CROPPER_URL = new URL('../../../libs/cropperjs/cropper.esm.js', import.meta.url).href;
const OUTPUT_PX = 512;

let cropperClass = null;
async function loadCropper() {
  if (!cropperClass) {
    const mod = await import(CROPPER_URL);
    cropperClass = mod.default || mod.Cropper;
  }
  return cropperClass;
}

/** Elements: `input` (file), `stage` (shown while cropping), `image`, `apply`, `cancel`. */
export function createPhotoCropper({ input, stage, image, apply, cancel, onPhoto }) {
  let cropper = null;
  let objectUrl = null;

  function close() {
    cropper?.destroy();
    cropper = null;
    if (objectUrl) URL.revokeObjectURL(objectUrl);
    objectUrl = null;
    image.removeAttribute('src');
    stage.hidden = true;
    input.value = '';
  }

  input.addEventListener('change', async () => {
    const file = input.files?.[0];
    if (!file || !file.type.startsWith('image/')) return;
    close();
    objectUrl = URL.createObjectURL(file);
    image.src = objectUrl;
    stage.hidden = false;
    try {
      const Cropper = await loadCropper();
      cropper = new Cropper(image, { aspectRatio: 1, viewMode: 1, autoCropArea: 1, background: false });
    } catch (err) {
      console.error('❌ [ChatList] No se pudo abrir el recorte:', err?.message || err);
      close();
    }
  });

  apply.addEventListener('click', () => {
    const canvas = cropper?.getCroppedCanvas({ width: OUTPUT_PX, height: OUTPUT_PX, imageSmoothingQuality: 'high' });
    if (!canvas) return close();
    canvas.toBlob((blob) => {
      if (blob) onPhoto(blob);
      close();
    }, 'image/png');
  });
  cancel.addEventListener('click', close);

  return { reset: close };
}
