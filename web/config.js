// Offline configuration: the device's configuration saved to a file, a file compared with the
// device (the differences marked in the menus and listed), a file loaded into the device (its plan
// first, then the writes with their progress and what is left different), and the printable
// report. The server reads, plans and writes; the page shows what it answers.

import { ApiError, follow, get, withLanguage } from './api.js';
import { $, button, download, element, say } from './dom.js';

// A POST of a text that is JSON already, such as a saved file; the response when it succeeds.
async function post(path, body) {
  const response = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
  if (!response.ok) {
    const answer = await response.json().catch(() => ({}));
    throw new ApiError(response.status, answer.error || response.statusText);
  }
  return response;
}

// The file chosen, the input emptied so that the same file can be chosen again.
function chosen(event) {
  const file = event.target.files[0];
  event.target.value = '';
  return file;
}

function shown(side) {
  if (!side) return say('none');
  return side.unit ? `${side.text} ${side.unit}` : side.text;
}

function pointText(point) {
  return point ? `${point.level} / ${point.volume}` : say('no_table_in_use');
}

function table(heads, rows) {
  const grid = element('table');
  const head = element('tr');
  head.append(...heads.map((text) => element('th', text)));
  grid.append(head);
  for (const cells of rows) {
    const row = element('tr');
    row.append(...cells.map((text) => element('td', text)));
    grid.append(row);
  }
  return grid;
}

export class ConfigurationTools {
  // changed: called after anything the device took, so the whole page follows it.
  constructor(settings, changed) {
    this.settings = settings;
    this.changed = changed;
    this.differences = new Map();  // variable -> its difference, the file's side as a
    $('config-save').addEventListener('click', () => this.attempt(say('saving'), () => this.save()));
    $('config-compare').addEventListener('change',
      (event) => this.attempt(say('comparing'), () => this.compare(chosen(event))));
    $('config-load').addEventListener('change', (event) => this.attempt(say('planning'), () => this.plan(chosen(event))));
    $('config-report').addEventListener('click', () => this.attempt(say('making_report'), () => this.report()));
    // Each menu shown is marked as it appears.
    new MutationObserver(() => this.mark()).observe($('menu-entries'), { childList: true });
  }

  path(route) {
    return withLanguage(route, this.settings.lang);
  }

  async attempt(what, work) {
    const message = $('config-message');
    message.className = '';
    message.textContent = `${what} …`;
    try {
      message.textContent = await work();
    } catch (failure) {
      message.className = 'error';
      message.textContent = failure.message;
    }
  }

  async save() {
    const saved = await (await post('/api/config/save', '{}')).blob();
    const { tag } = await get('/api/identity');
    const name = `${tag.trim().replace(/[^A-Za-z0-9_.-]+/g, '_') || 'configuration'}.json`;
    download(saved, name);
    return say('saved', { file: name });
  }

  async compare(file) {
    const diff = await (await post(this.path('/api/config/diff'), await file.text())).json();
    this.showDiff(say('compared_title', { file: file.name }), diff, []);
    return diff.equal ? say('device_holds_file') : say('device_differs', { file: file.name });
  }

  // The differences marked in the menus and listed; remaining says why each is left after a load.
  showDiff(title, diff, remaining) {
    this.differences = new Map([...diff.values, ...diff.identity].map((d) => [d.name, d]));
    this.identity = new Set(diff.identity.map((d) => d.name));
    this.mark();
    const why = new Map(remaining.map((left) => [left.name, left.why]));
    const rows = (list) => list.map((d) => [d.label, d.name, shown(d.a), shown(d.b), why.get(d.name) ?? '']);
    const heads = ['', say('head_variable'), say('head_file'), say('head_device'), ''];
    const parts = [element('h3', title)];
    if (diff.values.length) parts.push(table(heads, rows(diff.values)));
    if (diff.table.length)
      parts.push(table([say('head_table_point'), say('head_file_points'), say('head_device_points'), ''],
        diff.table.map((p) => [String(p.point), pointText(p.a), pointText(p.b), why.get(`table point ${p.point}`) ?? ''])));
    if (diff.identity.length) {
      parts.push(element('p', say('identity_never_loaded')));
      parts.push(table(heads, rows(diff.identity)));
    }
    if (!diff.values.length && !diff.table.length) parts.push(element('p', say('equal'), 'equal'));
    this.show(...parts);
  }

  show(...parts) {
    const view = $('config-view');
    view.replaceChildren(...parts, button(say('close'), () => this.close()));
    view.hidden = false;
  }

  close() {
    $('config-view').hidden = true;
    this.differences = new Map();
    this.mark();
  }

  // The variables of the menu shown that differ: marked, with the file's value below.
  mark() {
    for (const row of $('menu-entries').querySelectorAll('.entry.variable')) {
      row.querySelector('.file-value')?.remove();
      const difference = this.differences.get(row.dataset.name);
      row.classList.toggle('differs', Boolean(difference));
      row.classList.toggle('identity', Boolean(difference) && this.identity.has(row.dataset.name));
      if (difference) row.append(element('span', say('in_file', { value: shown(difference.a) }), 'file-value'));
    }
  }

  async plan(file) {
    const text = await file.text();
    const plan = await (await post(this.path('/api/config/plan'), text)).json();
    const steps = plan.writes.map((w, n) => [String(n + 1), w.label, w.name, shown(w.from), shown(w.to)]);
    if (plan.table) steps.push([String(steps.length + 1), say('the_table'), plan.table, '', '']);
    const parts = [element('h3', say('load_title', { file: file.name }))];
    const heads = [say('head_step'), '', say('head_variable'), say('head_device_now'), say('head_file')];
    parts.push(steps.length ? table(heads, steps) : element('p', say('nothing_to_write')));
    for (const { name, why } of plan.skipped) parts.push(element('p', say('not_loaded', { name, why }), 'note'));
    for (const name of plan.locked) parts.push(element('p', say('locked_until_unlocked', { name }), 'error'));
    const load = button(say('load_into_device'), () => this.attempt(say('loading'), () => this.load(file.name, text)));
    load.id = 'config-confirm';
    load.disabled = plan.locked.length > 0 || !steps.length;
    this.show(...parts, load);
    return say(plan.locked.length ? 'enter_code_first' : 'confirm_load');
  }

  async load(name, text) {
    $('config-confirm').disabled = true;
    const progress = $('config-progress');
    const started = await (await post(this.path('/api/config/load'), text)).json();
    let end;
    try {
      end = await follow(started.events, {
        text: (said) => { $('config-message').textContent = said; },
        progress: ({ done, total }) => {
          progress.hidden = false;
          progress.max = total;
          progress.value = done;
        },
      });
    } finally {
      progress.hidden = true;
      await this.changed();
    }
    if (!end.completed) throw new Error(end.error);
    this.showDiff(say('loaded_title', { file: name }), end.diff, end.remaining);
    const count = end.written.length;
    const written = end.table_written ? say(count === 1 ? 'wrote_one_table' : 'wrote_many_table', { count })
      : say(count === 1 ? 'wrote_one' : 'wrote_many', { count });
    return `${written}; ${say(end.remaining.length ? 'differences_left' : 'device_holds_file')}`;
  }

  // In a window of its own, opened at the click as browsers ask of new windows, to read and print.
  async report() {
    const window_ = window.open('', '_blank');
    try {
      const html = await (await post(this.path('/api/report'), '{}')).text();
      if (!window_) throw new Error(say('report_blocked'));
      window_.location.href = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
    } catch (failure) {
      window_?.close();
      throw failure;
    }
    return say('report_open');
  }
}
