// The configurator's JSON API. Failures carry the server's own message.

import { say } from './dom.js';

export class ApiError extends Error {
  constructor(status, message, body = {}) {
    super(message);
    this.status = status;
    this.body = body;  // what else the refusal carries, such as a table's warnings
  }
}

async function answer(response) {
  const body = await response.json().catch(() => ({}));
  // The session ended (its time without requests passed): the page starts again at the login.
  if (response.status === 401 && body.login && !response.url.endsWith('/api/login')) location.reload();
  if (!response.ok) throw new ApiError(response.status, body.error || response.statusText, body);
  return body;
}

export function withLanguage(path, lang) {
  return `${path}${path.includes('?') ? '&' : '?'}lang=${encodeURIComponent(lang)}`;
}

export async function get(path) {
  return answer(await fetch(path));
}

export async function send(method, path, body) {
  return answer(await fetch(path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body ?? {}),
  }));
}

// Follows a method run's events until its end; the end's data.
export function follow(url, listener) {
  return new Promise((resolve, reject) => {
    const source = new EventSource(url);
    const data = (event) => JSON.parse(event.data);
    source.addEventListener('text', (event) => listener.text?.(data(event).text));
    source.addEventListener('status', (event) => listener.status?.(data(event).status));
    source.addEventListener('progress', (event) => listener.progress?.(data(event)));
    source.addEventListener('end', (event) => {
      source.close();
      resolve(data(event));
    });
    source.onerror = () => {
      source.close();
      reject(new Error(say('run_lost')));
    };
  });
}
