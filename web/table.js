// The linearisation table editor: a grid of the points, a chart of volume over level, CSV in and
// out, and the transfers to and from the device, run as the table's two methods with their
// progress. The server reads, checks and draws; the page only holds what is typed.

import { get, send, withLanguage } from './api.js';
import { $, download, element, say } from './dom.js';
import { showRun } from './runs.js';

export class TableEditor {
  // table: the number of points and the names of the two transfer methods.
  constructor(settings, table, changed) {
    this.settings = settings;
    this.table = table;
    this.changed = changed;
    this.units = { level_unit: '', volume_unit: '' };
    this.inputs = [];
    const body = $('table-grid').querySelector('tbody');
    for (let n = 0; n < table.points; n++) {
      const level = element('input');
      const volume = element('input');
      level.inputMode = volume.inputMode = 'decimal';
      level.addEventListener('change', () => this.plot());
      volume.addEventListener('change', () => this.plot());
      const row = element('tr');
      const cells = [element('td', String(n)), element('td'), element('td')];
      cells[1].append(level);
      cells[2].append(volume);
      row.append(...cells);
      body.append(row);
      this.inputs.push({ level, volume });
    }
    $('table-read').addEventListener('click', () => this.attempt(say('reading'), () => this.read()));
    $('table-write').addEventListener('click', () => this.attempt(say('writing'), () => this.write(false)));
    $('table-confirm').addEventListener('click', () => this.attempt(say('writing'), () => this.write(true)));
    $('table-cancel').addEventListener('click', () => { $('table-warnings').hidden = true; });
    $('csv-export').addEventListener('click', () => this.attempt(say('exporting'), () => this.exportCsv()));
    $('csv-import').addEventListener('change', (event) => this.attempt(say('importing'), () => this.importCsv(event)));
  }

  points() {
    return this.inputs.map(({ level, volume }) => ({ level: number(level.value), volume: number(volume.value) }));
  }

  fill(table) {
    this.units = { level_unit: table.level_unit, volume_unit: table.volume_unit };
    $('level-unit').textContent = table.level_unit ? `(${table.level_unit})` : '';
    $('volume-unit').textContent = table.volume_unit ? `(${table.volume_unit})` : '';
    table.points.forEach((point, n) => {
      this.inputs[n].level.value = point.level ?? '';
      this.inputs[n].volume.value = point.volume ?? '';
    });
  }

  async attempt(what, work) {
    const message = $('table-message');
    message.className = '';
    message.textContent = `${what} …`;
    for (const id of ['table-read', 'table-write']) $(id).disabled = true;
    try {
      message.textContent = await work();
    } catch (failure) {
      message.className = 'error';
      message.textContent = failure.message;
    } finally {
      for (const id of ['table-read', 'table-write']) $(id).disabled = false;
    }
  }

  // Follows a transfer the server started to its end, its status and progress shown; then the
  // points the host holds.
  async follow(started) {
    let end;
    try {
      end = await showRun(started, $('table-progress'), $('table-status'));
    } finally {
      $('table-progress').hidden = true;
    }
    this.fill(await get(withLanguage('/api/table/points', this.settings.lang)));
    await this.plot();
    return end;
  }

  async read() {
    await this.follow(await send('POST', withLanguage(`/api/methods/${this.table.read_method}`, this.settings.lang)));
    return say('table_read');
  }

  // A curve the device would warn about is shown with its warnings and written only once
  // confirmed; a write ends with the server's summary.
  async write(confirm) {
    $('table-warnings').hidden = true;
    let started;
    try {
      started = await send('POST', withLanguage('/api/table', this.settings.lang), { points: this.points(), confirm });
    } catch (failure) {
      if (failure.body?.warnings) this.warn(failure.body.warnings);
      throw failure;
    }
    const end = await this.follow(started);
    await this.changed();
    return end.summary ?? say('table_written');
  }

  warn(warnings) {
    $('table-warnings').querySelector('ul').replaceChildren(...warnings.map((warning) => element('li', warning.text)));
    $('table-warnings').hidden = false;
  }

  async importCsv(event) {
    const file = event.target.files[0];
    event.target.value = '';
    const table = await send('POST', '/api/table/from-csv', { csv: await file.text() });
    this.fill({ ...this.units, points: table.points });
    await this.plot();
    return say('imported', { file: file.name });
  }

  async exportCsv() {
    const { csv } = await send('POST', '/api/table/to-csv', { points: this.points() });
    const name = 'table.csv';
    download(new Blob([csv], { type: 'text/csv' }), name);
    return say('exported', { file: name });
  }

  // Drawn while every point is a number.
  async plot() {
    const chart = $('table-chart');
    try {
      const { svg } = await send('POST', '/api/table/plot', { points: this.points(), ...this.units });
      chart.innerHTML = svg;  // the server's own drawing, its texts escaped
    } catch {
      chart.replaceChildren();
    }
  }
}

function number(text) {
  return text.trim() === '' ? null : Number(text);
}
