// The configurator page: the device's identity and status, the unlock code, the menus, the
// methods and the table editor, each filled from the server and again after every change the
// device took; its own words in the language chosen.

import { get, send, withLanguage } from './api.js';
import { ConfigurationTools } from './config.js';
import { DeviceList } from './devices.js';
import { $, element, say, showError, useWords } from './dom.js';
import { loggedIn } from './login.js';
import { Menus } from './menus.js';
import { Live } from './status.js';
import { TableEditor } from './table.js';

const settings = { lang: 'en' };
let identity;
let menus;
let live;

async function showIdentity() {
  identity = await get('/api/identity');
  $('device-name').textContent = identity.device_name;
  $('device-icon').src = identity.icons.device;
  $('device-icon').alt = identity.device_name;
  $('device-identity').textContent = [identity.manufacturer, identity.description, say('identity_tag', { tag: identity.tag }),
    say('identity_device_id', { id: identity.device_id }), identity.device].join(' · ');
  $('access-level').textContent = say(identity.access_level);  // its English words are its key
}

// The unlock code is the access variable itself: its label, value and writability.
async function showAccess() {
  const code = await get(withLanguage(`/api/variables/${identity.access_variable}`, settings.lang));
  $('unlock-label').textContent = code.label;
  $('unlock-code').value = code.value;
  $('unlock-code').readOnly = !code.writable;
  $('unlock-apply').disabled = !code.writable;
}

// The page's own words: each element marked with data-text shows its word.
async function showTexts() {
  const answer = await get(withLanguage('/api/texts', settings.lang));
  useWords(answer.texts);
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = say(node.dataset.text);
  return answer.languages;
}

async function refresh() {
  await showIdentity();
  await showAccess();
  await live.showStatus();
  await menus.render();
}

async function enterCode() {
  const error = $('unlock-error');
  showError(error);
  try {
    await send('PUT', withLanguage(`/api/variables/${identity.access_variable}`, settings.lang),
      { value: $('unlock-code').value });
    await refresh();
  } catch (failure) {
    showError(error, failure);
  }
}

// The languages named in their own words.
function languageSelector(languages) {
  const select = $('language');
  for (const [lang, name] of Object.entries(languages)) {
    const option = element('option', name);
    option.value = lang;
    select.append(option);
  }
  select.value = settings.lang;
  select.addEventListener('change', async () => {
    settings.lang = select.value;
    document.documentElement.lang = settings.lang;
    await showTexts();
    await refresh();
  });
}

async function start() {
  languageSelector(await showTexts());
  if (!(await loggedIn())) return;
  await showIdentity();
  document.title = identity.device_name;
  menus = new Menus(settings, refresh);
  live = new Live(settings, identity.measured_value, () => menus.refreshLive());
  new TableEditor(settings, identity.table, refresh);
  new ConfigurationTools(settings, refresh);
  await new DeviceList(refresh).show();
  $('unlock-apply').addEventListener('click', enterCode);
  $('unlock-code').addEventListener('keydown', (event) => { if (event.key === 'Enter') enterCode(); });
  await showAccess();
  await live.poll();
  await menus.open([identity.root_menu]);
  live.schedule();
  document.body.dataset.ready = 'true';
}

start();
