// Small helpers for building the page. Texts from the device go in as text, never as markup.

export const $ = (id) => document.getElementById(id);

let words = {};

// The page's own words in the language chosen, as the server gives them.
export function useWords(texts) {
  words = texts;
}

// The page's word for key, each {name} in it filled from values; the key itself where it has none.
export function say(key, values = {}) {
  return (words[key] ?? key).replace(/\{(\w+)\}/g, (_, name) => String(values[name] ?? ''));
}

export function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

export function button(text, onClick) {
  const node = element('button', text);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

export function showError(node, error) {
  node.textContent = error ? error.message : '';
}

// Offers the blob to the user as a file of that name.
export function download(blob, name) {
  const link = element('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  URL.revokeObjectURL(link.href);
}
