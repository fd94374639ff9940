// The status bar and the live values: read again at the interval the user sets, paused while
// the tab is hidden; a trend of the measured value over the last minutes.

import { get, withLanguage } from './api.js';
import { $, element, say } from './dom.js';

const TREND_SECONDS = 300;
const SVG = 'http://www.w3.org/2000/svg';

export class Live {
  // tick: called at each interval after the status, for the live values of the menu in view.
  constructor(settings, measured, tick) {
    this.settings = settings;
    this.measured = measured;
    this.tick = tick;
    this.trend = [];
    this.timer = null;
    $('status-interval').addEventListener('change', () => this.schedule());
    document.addEventListener('visibilitychange', () => this.schedule());
  }

  interval() {
    const seconds = Number($('status-interval').value);
    return Number.isFinite(seconds) && seconds > 0 ? Math.max(seconds, 0.2) * 1000 : 5000;
  }

  // Polls while the tab is visible; the poll runs at once when it becomes visible again.
  schedule() {
    clearTimeout(this.timer);
    this.timer = null;
    if (document.visibilityState === 'hidden') return;
    this.timer = setTimeout(async () => {
      await this.poll();
      this.schedule();
    }, this.interval());
  }

  async poll() {
    try {
      await this.showStatus();
      await this.follow();
      await this.tick();
    } catch {
      // the next poll tries again; the status bar keeps what it showed
    }
  }

  async showStatus() {
    const status = await get(withLanguage('/api/status', this.settings.lang));
    const { connection, access, device_status: device, error } = status;
    $('status-connection').textContent = [connection.device, connection.link, connection.tag].filter(Boolean).join(' · ');
    $('status-access').textContent = access.text;
    $('status-access').dataset.level = access.level;
    const bits = device.bits.map((bit) => {
      const word = element('span', bit.text, 'bit');
      if (bit.help) word.title = bit.help;
      return word;
    });
    $('status-bits').replaceChildren(...(bits.length ? bits : [say('status_ok')]));
    $('status-bits').classList.toggle('alarm', bits.length > 0);
    $('status-error').textContent = error.text ?? '';
    $('status-error').classList.toggle('alarm', error.code !== 0 && error.code !== null);
    $('status-refreshed').textContent = status.refreshed ? new Date(status.refreshed).toLocaleTimeString() : '';
  }

  // The measured value's latest reading, kept for the trend's minutes, and the trend drawn.
  async follow() {
    const value = await get(withLanguage(`/api/variables/${this.measured}`, this.settings.lang));
    const now = Date.now();
    const number = Number.parseFloat(value.value);
    if (value.valid && Number.isFinite(number)) this.trend.push({ time: now, value: number });
    this.trend = this.trend.filter((point) => now - point.time <= TREND_SECONDS * 1000);
    $('trend').hidden = this.trend.length === 0;
    $('trend-title').textContent = value.unit ? `${value.label} (${value.unit})` : value.label;
    $('trend-chart').replaceChildren(trendChart(this.trend, now));
  }
}

// The values as a line over the last minutes, the range of the values written at its side.
function trendChart(points, now) {
  const [width, height, margin] = [480, 120, 40];
  const values = points.map((point) => point.value);
  const low = Math.min(...values);
  const high = Math.max(...values);
  const span = high - low || 1;
  const x = (time) => margin + (width - margin) * (1 - (now - time) / (TREND_SECONDS * 1000));
  const y = (value) => height - 10 - (height - 20) * (value - low) / span;
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.setAttribute('width', width);
  svg.setAttribute('height', height);
  const line = document.createElementNS(SVG, 'polyline');
  line.setAttribute('points', points.map((p) => `${x(p.time).toFixed(1)},${y(p.value).toFixed(1)}`).join(' '));
  svg.append(line, label(2, 14, String(high)), label(2, height - 4, String(low)));
  return svg;
}

function label(x, y, text) {
  const node = document.createElementNS(SVG, 'text');
  node.setAttribute('x', x);
  node.setAttribute('y', y);
  node.textContent = text;
  return node;
}
