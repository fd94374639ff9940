// The top-level menus as navigation, one menu's entries as a form and the Methods view, all as
// the server builds them.

import { get, send, withLanguage } from './api.js';
import { $, button, element, say, showError } from './dom.js';
import { showRun } from './runs.js';

export class Menus {
  // changed: called after anything the device took, so the whole page follows it.
  constructor(settings, changed) {
    this.settings = settings;
    this.changed = changed;
    this.path = [];
    this.methods = false;  // the Methods view instead of a menu
    $('menu-refresh').addEventListener('click', () => this.render(true));
  }

  menu(name, afresh = false) {
    const path = `/api/menus/${encodeURIComponent(name)}${afresh ? '?refresh=1' : ''}`;
    return get(withLanguage(path, this.settings.lang));
  }

  open(path) {
    this.path = path;
    this.methods = false;
    return this.render();
  }

  showMethods() {
    this.methods = true;
    return this.render();
  }

  // The top-level menus as navigation, the one along the path opened down to the menu in view,
  // and the Methods view after them. afresh: the menu in view read again from the device.
  async render(afresh = false) {
    const tops = await get(withLanguage('/api/menus', this.settings.lang));
    if (!tops.some((menu) => menu.name === this.path[0])) this.path = [tops[0].name];
    const top = element('ul');
    let opened = null;
    for (const menu of tops) {
      const item = this.navItem(menu, [menu.name]);
      top.append(item);
      if (menu.name === this.path[0]) opened = item;
    }
    const methods = element('li');
    methods.append(button(say('methods'), () => this.showMethods()));
    top.append(methods);
    if (this.methods) {
      methods.querySelector('button').classList.add('current');
      $('menu-tree').replaceChildren(top);
      return this.showMethodList();
    }
    const [item, current] = await this.openAlongPath(opened, afresh);
    item.querySelector('button').classList.add('current');
    $('menu-tree').replaceChildren(top);
    this.showEntries(current);
  }

  // Each level's submenus below its item, down the path. A menu that is no longer shown (the
  // service menu after locking) closes back to its parent.
  async openAlongPath(item, afresh) {
    let current = await this.menu(this.path[0], afresh && this.path.length === 1);
    for (let depth = 1; ; depth++) {
      const submenus = element('ul');
      let next = null;
      for (const entry of current.entries.filter((e) => e.kind === 'menu')) {
        const child = this.navItem(entry, [...this.path.slice(0, depth), entry.name]);
        submenus.append(child);
        if (entry.name === this.path[depth]) next = child;
      }
      item.append(submenus);
      if (!next) {
        this.path = this.path.slice(0, depth);
        return [item, current];
      }
      current = await this.menu(this.path[depth], afresh && depth === this.path.length - 1);
      item = next;
    }
  }

  navItem(menu, path) {
    const item = element('li');
    item.append(button(menu.label, () => this.open(path)));
    return item;
  }

  showEntries(menu) {
    $('menu-title').textContent = menu.label;
    $('menu-title').dataset.name = menu.name;
    $('menu-refresh').hidden = false;
    $('menu-entries').replaceChildren(...menu.entries.map((entry) => this.entryRow(entry)));
  }

  async showMethodList() {
    const methods = await get(withLanguage('/api/methods', this.settings.lang));
    $('menu-title').textContent = say('methods');
    delete $('menu-title').dataset.name;
    $('menu-refresh').hidden = true;
    $('menu-entries').replaceChildren(...methods.map((method) => this.methodRow(method)));
  }

  // The live values of the menu in view read again, each shown in place.
  async refreshLive() {
    if (this.methods || !this.path.length) return;
    const menu = await this.menu(this.path[this.path.length - 1]);
    for (const variable of menu.entries.filter((entry) => entry.kind === 'variable' && entry.live)) {
      const shown = $('menu-entries').querySelector(`.entry[data-name="${variable.name}"] .value`);
      if (shown && shown.tagName === 'SPAN') shown.textContent = variable.value;
    }
  }

  entryRow(entry) {
    switch (entry.kind) {
      case 'menu': {
        const row = element('div', undefined, 'entry submenu');
        row.append(button(`${entry.label} ›`, () => this.open([...this.path, entry.name])));
        return row;
      }
      case 'variable': return this.variableRow(entry);
      case 'method': return this.methodRow(entry);
      default: return element('div', entry.label, 'entry');
    }
  }

  // What cannot be written now, or not by a viewer, is shown as text, without a field or a Set
  // button; the help is the label's tooltip.
  variableRow(variable) {
    const row = element('div', undefined, 'entry variable');
    row.dataset.name = variable.name;
    if (!variable.valid) row.classList.add('invalid');
    if (!variable.writable) row.classList.add('read-only');
    const label = element('label', variable.label);
    if (variable.help) label.title = variable.help;
    const unit = element('span', variable.unit, 'unit');
    const state = say(!variable.valid ? 'not_valid' : variable.writable ? 'writable' : 'read_only');
    const states = element('span', variable.live ? `${state} · ${say('live')}` : state, 'state');
    if (!variable.valid || !variable.writable || readsOnly()) {
      row.append(label, element('span', variable.value, 'value'), unit, states);
      return row;
    }
    const input = valueInput(variable);
    input.classList.add('value');
    input.id = label.htmlFor = `variable-${variable.name}`;
    const error = element('span', '', 'error');
    const set = async () => {
      showError(error);
      try {
        await send('PUT', withLanguage(`/api/variables/${variable.name}`, this.settings.lang), { value: input.value });
        await this.changed();
      } catch (failure) {
        showError(error, failure);
        const now = await get(withLanguage(`/api/variables/${variable.name}`, this.settings.lang)).catch(() => null);
        if (now) input.value = valueOf(input, now);  // what the device holds, unchanged
      }
    };
    input.addEventListener('keydown', (event) => { if (event.key === 'Enter') set(); });
    const cell = element('span');
    cell.append(button(say('set'), set), ' ', error);
    row.append(label, input, unit, states, cell);
    return row;
  }

  // A method's button, its help as the tooltip and beside it where the list shows it; a viewer
  // cannot run it.
  methodRow(method) {
    const row = element('div', undefined, 'entry method');
    row.dataset.name = method.name;
    const progress = element('progress');
    progress.hidden = true;
    const status = element('span', method.help ?? '', 'status');
    const error = element('span', '', 'error');
    const run = button(method.label, async () => {
      showError(error);
      run.disabled = true;
      try {
        const started = await send('POST', withLanguage(`/api/methods/${method.name}`, this.settings.lang));
        await showRun(started, progress, status);
        status.textContent = say('done');
        await this.changed();
      } catch (failure) {
        showError(error, failure);
      } finally {
        run.disabled = false;
      }
    });
    if (method.help) run.title = method.help;
    if (readsOnly()) {
      run.disabled = true;
      run.title = say('viewer_reads_only');
    }
    const kind = say(method.needs_unlock ? 'needs_unlock' : 'run');
    row.append(element('span', kind, 'state'), run, progress, status, error);
    return row;
  }
}

// Whether the session is a viewer's, which the server lets read but not change the device.
function readsOnly() {
  return document.body.dataset.role === 'viewer';
}

// What the variable holds, as its input shows it.
function valueOf(input, variable) {
  if (input.tagName !== 'SELECT') return variable.value;
  const chosen = variable.entries.find((entry) => entry.text === variable.value);
  return chosen ? String(chosen.value) : '';
}

function valueInput(variable) {
  if (!variable.entries) {
    const input = element('input');
    input.value = variable.value;
    return input;
  }
  const select = element('select');
  for (const entry of variable.entries) {
    const option = element('option', entry.text);
    option.value = String(entry.value);
    select.append(option);
  }
  select.value = valueOf(select, variable);
  return select;
}
