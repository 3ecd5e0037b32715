// Day and night by the local hour.

// 'dawn' 6–8, 'sunset' 18–20, 'night' 20–6, otherwise 'day'.
export function skyPhase(hour) {
  if (hour >= 6 && hour < 8) return 'dawn';
  if (hour >= 18 && hour < 20) return 'sunset';
  if (hour >= 20 || hour < 6) return 'night';
  return 'day';
}

const twoDigits = (n) => String(n).padStart(2, '0');
export const formatClock = (date) => `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
