// The menu tree as navigation and one menu's entries as a form, all as the server builds them.

import { get, send, withLanguage } from './api.js';
import { $, button, element, showError } from './dom.js';
import { showRun } from './runs.js';

export class Menus {
  // changed: called after anything the device took, so the whole page follows it.
  constructor(settings, changed) {
    this.settings = settings;
    this.changed = changed;
    this.path = [];
  }

  menu(name) {
    return get(withLanguage(`/api/menus/${encodeURIComponent(name)}`, this.settings.lang));
  }

  open(path) {
    this.path = path;
    return this.render();
  }

  // The tree along the path, each level with its submenus, and the last menu's entries. A menu
  // that is no longer shown (the service menu after locking) closes back to its parent.
  async render() {
    const top = element('ul');
    let current = await this.menu(this.path[0]);
    let item = this.navItem(current, [current.name]);
    top.append(item);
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
        break;
      }
      current = await this.menu(this.path[depth]);
      item = next;
    }
    item.querySelector('button').classList.add('current');
    $('menu-tree').replaceChildren(top);
    this.showEntries(current);
  }

  navItem(menu, path) {
    const item = element('li');
    item.append(button(menu.label, () => this.open(path)));
    return item;
  }

  showEntries(menu) {
    $('menu-title').textContent = menu.label;
    $('menu-entries').replaceChildren(...menu.entries.map((entry) => this.entryRow(entry)));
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

  variableRow(variable) {
    const row = element('div', undefined, 'entry variable');
    row.dataset.name = variable.name;
    if (!variable.valid) row.classList.add('invalid');
    if (!variable.writable) row.classList.add('read-only');
    const label = element('label', variable.label);
    const input = valueInput(variable);
    input.id = label.htmlFor = `variable-${variable.name}`;
    const state = !variable.valid ? 'not valid' : variable.writable ? '' : 'read only';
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
    const unit = element('span', variable.unit, 'unit');
    const cell = element('span');
    cell.append(button('Set', set), ' ', error);
    row.append(label, input, unit, element('span', state, 'state'), cell);
    return row;
  }

  methodRow(method) {
    const row = element('div', undefined, 'entry method');
    row.dataset.name = method.name;
    const progress = element('progress');
    progress.hidden = true;
    const status = element('span', '', 'status');
    const error = element('span', '', 'error');
    const run = button(method.label, async () => {
      showError(error);
      run.disabled = true;
      try {
        const started = await send('POST', withLanguage(`/api/methods/${method.name}`, this.settings.lang));
        await showRun(started, progress, status);
        status.textContent = 'done';
        await this.changed();
      } catch (failure) {
        showError(error, failure);
      } finally {
        run.disabled = false;
      }
    });
    row.append(element('span', 'method', 'state'), run, progress, status, error);
    return row;
  }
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
