// Mobile-shell implementation of the platform facade. The desktop build never selects it: it is
// the browser implementation, kept so that the facade can bind the "mobile" key.
import { webImpl } from './web.js';

export const mobileImpl = { ...webImpl };
