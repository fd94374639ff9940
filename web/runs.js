// A method run the server started, shown as it goes.

import { follow } from './api.js';

// Follows the run to its end: its texts and status in one element, its progress in a progress
// bar. Throws when the run did not complete.
export async function showRun(started, progress, status) {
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
}
