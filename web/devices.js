// The devices the page may configure: the list the server holds (a scan of the link, or the list
// it was given), a scan on request, and the choice of the device the whole page then shows.

import { get, send } from './api.js';
import { $, element, showError } from './dom.js';

function labelOf(device) {
  const found = device.long_address ? ` · ${device.tag} · ${device.long_address}` : '';
  return `${device.uri}${found}${device.described === false ? ' (not this description)' : ''}`;
}

export class DeviceList {
  // chosen: called once another device is configured, so the whole page follows it.
  constructor(chosen) {
    this.chosen = chosen;
    $('device-scan').addEventListener('click', () => this.attempt('scanning', () => send('POST', '/api/devices/scan')));
    $('device-select').addEventListener('click', () => this.attempt('connecting', () => this.select()));
  }

  async show(list) {
    const answer = list ?? await get('/api/devices');
    const select = $('device-list');
    select.replaceChildren();
    for (const device of answer.devices) {
      const option = element('option', labelOf(device));
      option.value = device.uri;
      select.append(option);
    }
    select.value = answer.selected;
    $('device-select').disabled = answer.devices.length === 0;
  }

  async select() {
    await send('POST', '/api/devices/select', { uri: $('device-list').value });
    await this.chosen();
    return get('/api/devices');
  }

  // Shows what the step is doing, then the list it answers, or its error.
  async attempt(doing, step) {
    const message = $('device-message');
    message.textContent = `${doing}...`;
    try {
      await this.show(await step());
      message.textContent = '';
    } catch (failure) {
      showError(message, failure);
    }
  }
}
