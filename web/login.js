// The login, where the server asks for one: the password form until a session is in place, the
// session's role and Log out once it is.

import { get, send } from './api.js';
import { $, showError } from './dom.js';

function showLogin(texts) {
  for (const node of document.querySelectorAll('#login [data-text]')) node.textContent = texts[node.dataset.text];
  document.body.dataset.login = 'required';
  $('login').hidden = false;
  $('login').addEventListener('submit', async (event) => {
    event.preventDefault();
    try {
      await send('POST', '/api/login', { password: $('login-password').value });
      location.reload();
    } catch (failure) {
      showError($('login-error'), failure);
    }
  });
  $('login-password').focus();
}

// A viewer's page leaves out what changes the device (see .changes-device), which the server
// would refuse.
function showSession(role, texts) {
  document.body.dataset.role = role;
  $('session-role').textContent = texts[`role_${role}`];
  $('session').hidden = false;
  $('logout').addEventListener('click', async () => {
    await send('POST', '/api/logout');
    location.reload();
  });
}

// Whether the page may go on: once logged in, or where the server asks for no login. The words
// are in the language the browser prefers.
export async function loggedIn() {
  const session = await get('/api/session');
  if (!session.login) return true;
  const { texts } = await get('/api/texts');
  if (session.role) showSession(session.role, texts);
  else showLogin(texts);
  return Boolean(session.role);
}
