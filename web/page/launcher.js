'use strict';
// The list of programs keyed as the desktop launcher's list: one tab stop with the first (or the
// program just left) chosen at the start, the arrows, Home and End choose, Enter or Space opens
// the chosen one.
(() => {
  const links = [...document.querySelectorAll('.programs a')];
  if (!links.length) return;
  function mark(i) {
    for (const [j, link] of links.entries()) link.tabIndex = j === i ? 0 : -1;
  }
  function choose(i) {
    mark(i);
    links[i].focus();
  }
  // Back from a program, by its link or the browser's Back, the focus is on the program just
  // left: its page says which in the tab's storage; where there is none (a file opened with no
  // storage of its own), the link's fragment does.
  function comingBack() {
    let left = null;
    try {
      left = sessionStorage.getItem('launcher.left');
    } catch {
      // no storage here
    }
    const name = left || decodeURIComponent(location.hash.slice(1));
    return Math.max(0, links.findIndex((link) => link.dataset.program === name));
  }
  choose(comingBack());
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) choose(comingBack());
  });
  document.querySelector('.programs').addEventListener('keydown', (event) => {
    const i = links.indexOf(document.activeElement);
    if (i < 0 || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    const last = links.length - 1;
    const next = { ArrowDown: Math.min(i + 1, last), ArrowUp: Math.max(i - 1, 0), Home: 0, End: last,
      PageDown: last, PageUp: 0 }[event.key];
    if (next !== undefined) {
      event.preventDefault();
      choose(next);
    } else if (event.key === ' ') {
      event.preventDefault();
      links[i].click();
    }
  });
  // A click chooses too: Tab comes back to the last one chosen.
  for (const [i, link] of links.entries()) link.addEventListener('focus', () => mark(i));
})();
