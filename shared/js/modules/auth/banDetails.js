// Reading a suspension from the ban screen's query and counting down a temporary one.

export const DEFAULT_REASON = 'No se especificó un motivo.';

/** {permanent, reason, until} from a query string (until: a Date, or null). */
export function banFromQuery(search) {
  const query = new URLSearchParams(search);
  return {
    permanent: query.get('permanent') === '1',
    reason: query.get('reason') || DEFAULT_REASON,
    until: parseEnd(query.get('until')),
  };
}

/** A Date for an end given as ISO text or epoch milliseconds; null when absent or unreadable. */
export function parseEnd(value) {
  if (value === null || value === undefined || value === '') return null;
  const date = /^\d+$/.test(String(value)) ? new Date(Number(value)) : new Date(String(value));
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The remaining time as the countdown shows it: 1d 2h, 3h 5m, 4m 10s, 9s or "Disponible ahora". */
export function formatRemaining(ms) {
  if (!(ms > 0)) return 'Disponible ahora';
  const total = Math.floor(ms / 1000);
  const days = Math.floor(total / 86400);
  const hours = Math.floor((total % 86400) / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  if (days >= 1) return `${days}d ${hours}h`;
  if (hours >= 1) return `${hours}h ${minutes}m`;
  if (minutes >= 1) return `${minutes}m ${seconds}s`;
  return `${seconds}s`;
}
