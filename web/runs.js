// A method run the server started, shown as it goes.

import { follow, send } from './api.js';
import { button, say } from './dom.js';

// Follows the run to its end: its texts and status in one element, its progress in a progress
// bar, an Abort button after the status while it runs. Throws when the run did not complete.
export async function showRun(started, progress, status) {
  const abort = button(say('abort'), async () => {
    abort.disabled = true;
    await send('POST', '/api/methods/current/abort').catch(() => {});  // it may have ended meanwhile
  });
  abort.className = 'abort';
  status.after(abort);
  try {
    const end = await follow(started.events, {
      text: (text) => { status.textContent = text; },
      status: (text) => { status.textContent = text; },
      progress: ({ done, total }) => {
        progress.hidden = false;
        progress.max = total;
        progress.value = done;
      },
    });
    if (!end.completed) throw new Error(end.error);
    return end;
  } finally {
    abort.remove();
  }
}
