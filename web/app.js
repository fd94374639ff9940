// The configurator page: the device's identity, the unlock code, the menus and the table
// editor, each filled from the server and again after every change the device took.

import { get, send, withLanguage } from './api.js';
import { ConfigurationTools } from './config.js';
import { $, element, showError } from './dom.js';
import { Menus } from './menus.js';
import { TableEditor } from './table.js';

const settings = { lang: 'en' };
let identity;
let menus;

async function showIdentity() {
  identity = await get('/api/identity');
  $('device-name').textContent = identity.device_name;
  $('device-icon').src = identity.icons.device;
  $('device-icon').alt = identity.device_name;
  $('device-identity').textContent = [identity.manufacturer, identity.description, `tag ${identity.tag}`,
    `device id ${identity.device_id}`, identity.device].join(' · ');
  $('access-level').textContent = identity.access_level;
}

// The unlock code is the access variable itself: its label, value and writability.
async function showAccess() {
  const code = await get(withLanguage(`/api/variables/${identity.access_variable}`, settings.lang));
  $('unlock-label').textContent = code.label;
  $('unlock-code').value = code.value;
  $('unlock-code').readOnly = !code.writable;
  $('unlock-apply').disabled = !code.writable;
}

async function refresh() {
  await showIdentity();
  await showAccess();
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

function languageSelector() {
  const select = $('language');
  for (const lang of identity.languages) select.append(element('option', lang));
  select.value = settings.lang;
  select.addEventListener('change', async () => {
    settings.lang = select.value;
    document.documentElement.lang = settings.lang;
    await showAccess();
    await menus.render();
  });
}

async function start() {
  await showIdentity();
  document.title = identity.device_name;
  languageSelector();
  menus = new Menus(settings, refresh);
  new TableEditor(settings, identity.table, refresh);
  new ConfigurationTools(settings, refresh);
  $('unlock-apply').addEventListener('click', enterCode);
  $('unlock-code').addEventListener('keydown', (event) => { if (event.key === 'Enter') enterCode(); });
  await showAccess();
  await menus.open([identity.root_menu]);
  document.body.dataset.ready = 'true';
}

start();
