// The themes page's own toast: centred above the bottom edge on the accent colour.
let current = null;

export function showThemeToast(message) {
  current?.remove();
  const toast = document.createElement('div');
  toast.className = 'theme-toast';
  toast.setAttribute('role', 'status');
  toast.textContent = message;
  document.body.append(toast);
  current = toast;
  setTimeout(() => toast.classList.add('is-visible'), 50);
  setTimeout(() => {
    toast.classList.remove('is-visible');
    setTimeout(() => toast.remove(), 500);
  }, 3000);
  return toast;
}
