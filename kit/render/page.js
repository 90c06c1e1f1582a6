'use strict';
const data = JSON.parse(document.getElementById('data').textContent);
const stage = document.getElementById('stage');
const layer = document.getElementById('pieces');
const names = document.getElementById('names');
const details = document.getElementById('details');
const list = document.getElementById('list');
const zoom = document.getElementById('zoom');
const shown = document.getElementById('zoom-shown');
const search = document.getElementById('search');
const view = document.getElementById('view');
const picture = document.getElementById('picture');
const noMatch = document.getElementById('no-match');
const showNames = document.getElementById('show-names');
// Only where the command looks at paint.
const toPaint = document.getElementById('to-paint');
const paintCounts = document.getElementById('paint-counts');
stage.style.setProperty('--w', data.width);
stage.style.setProperty('--h', data.height);
const states = ['clean', 'warned', 'stop', 'unreached'];
// By paint state: painted, partly, not painted.
const paintClasses = ['', 'partly', 'unpainted'];
states.forEach((s, i) => document.documentElement.style.setProperty('--colour-' + s,
  data.colours[i].join(', ')));
const elements = [];
const items = [];
const labels = [];
// The label of each rectangle, at the index of its first piece.
const labelAt = [];
const key = (p) => p.x + ',' + p.y + ',' + p.width + ',' + p.height;
const twins = new Map();
data.pieces.forEach((p, i) => {
  if (!twins.has(key(p))) twins.set(key(p), []);
  twins.get(key(p)).push(i);
});
function describe(i) {
  const p = data.pieces[i];
  const lines = [p.name, 'file: ' + p.file, 'folder: ' + (p.folder || '(the skin folder)'),
    'x: ' + p.x + '  y: ' + p.y + '  width: ' + p.width + '  height: ' + p.height,
    'state: ' + data.legend[p.state]];
  if (p.paint) lines.push(data.paints[p.paint]);
  return lines.concat(p.notes).join('\n');
}
function show(i) {
  details.textContent = twins.get(key(data.pieces[i])).map(describe).join('\n\n');
}
data.pieces.forEach((p, i) => {
  const e = document.createElement('div');
  e.className = 'piece ' + states[p.state];
  if (p.paint) e.classList.add(paintClasses[p.paint]);
  e.tabIndex = 0;
  e.dataset.index = i;
  e.setAttribute('aria-label', p.name);
  if (p.paint) e.setAttribute('aria-description', data.paints[p.paint]);
  const s = e.style;
  s.setProperty('--x', p.x);
  s.setProperty('--y', p.y);
  s.setProperty('--pw', p.width);
  s.setProperty('--ph', p.height);
  s.zIndex = String(100000 - Math.min(p.width * p.height, 99999));
  const group = twins.get(key(p));
  if (group[0] === i) {
    const label = document.createElement('span');
    label.className = 'label';
    label.dataset.index = i;
    label.textContent = group.map((j) => data.pieces[j].name).join('\n');
    names.appendChild(label);
    labels.push({label, i});
    labelAt[i] = label;
  }
  // A name left out for want of room still shows while its piece is pointed
  // at or focused.
  const mark = (how, on) => labelAt[group[0]].classList.toggle(how, on);
  e.addEventListener('mouseenter', () => { show(i); mark('pointed', true); });
  e.addEventListener('mouseleave', () => mark('pointed', false));
  e.addEventListener('focus', () => { show(i); mark('focused', true); });
  e.addEventListener('blur', () => mark('focused', false));
  layer.appendChild(e);
  elements.push(e);
  const item = document.createElement('li');
  if (p.paint) item.className = paintClasses[p.paint];
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = p.name;
  if (p.paint) button.setAttribute('aria-description', data.paints[p.paint]);
  button.addEventListener('click', () => choose(i));
  item.appendChild(button);
  list.appendChild(item);
  items.push(item);
});
// The names grow more slowly than the pieces, so that at a high zoom even
// small pieces hold theirs; at 1x they are as small as ever.
const fontSize = (z) => 4 + 2.5 * Math.log2(z);
// The height of a line of the names' text in the reader's own monospace
// font at the size in use: its ascent and descent, as the browser lays a
// run of it out. A name's line box is that, whole pixels.
const probe = document.createElement('span');
probe.id = 'probe';
probe.textContent = 'M';
names.appendChild(probe);
const probeText = document.createRange();
probeText.selectNodeContents(probe);
const lineHeight = () => Math.ceil(probeText.getBoundingClientRect().height);
// The pieces drawn over each piece: its label inside keeps off them if it can.
const over = data.pieces.map((p) => data.pieces.filter((q) => q !== p &&
  q.width * q.height < p.width * p.height && q.x < p.x + p.width && p.x < q.x + q.width &&
  q.y < p.y + p.height && p.y < q.y + q.height));
// Where each name goes is decided for the zoom at hand: inside its piece when
// it fits there, beside it otherwise, and never over a name drawn before it.
// The larger pieces' names go first, so that of two that would overlap the
// larger piece's is drawn; a name with no room is left out. Measured after
// the font is set, all in one read.
function placeLabels(z) {
  const f = fontSize(z);
  const gap = Math.max(1, Math.round(f / 4));
  // Off the outline at low zooms; at high ones half a letter's height is room enough.
  const margin = Math.min(z, Math.ceil(f / 2));
  const sizes = labels.map(({label}) => {
    const r = label.getBoundingClientRect();
    return [Math.ceil(r.width), Math.ceil(r.height)];
  });
  const area = (k) => data.pieces[labels[k].i].width * data.pieces[labels[k].i].height;
  const fits = labels.map(({i}, k) => sizes[k][0] + 2 * margin <= data.pieces[i].width * z &&
    sizes[k][1] + 2 * margin <= data.pieces[i].height * z);
  // Ties in the cut's order, which is the labels' own.
  const order = labels.map((_, k) => k).sort((a, b) => (area(b) - area(a)) || (a - b));
  // The boxes of the names drawn so far, and the same with a gap around each.
  const drawn = [];
  const roomy = [];
  const clashes = (boxes, x, y, w, h) => boxes.some(([x0, y0, x1, y1]) =>
    Math.min(x + w, x1) > Math.max(x, x0) && Math.min(y + h, y1) > Math.max(y, y0));
  const stageWidth = data.width * z;
  const stageHeight = data.height * z;
  for (const k of order) {
    const p = data.pieces[labels[k].i];
    const [w, h] = sizes[k];
    const px = p.x * z, py = p.y * z, pw = p.width * z, ph = p.height * z;
    // [left, top, cost] relative to the piece, cheapest first.
    const spots = [];
    if (fits[k]) {
      const inside = [[margin, margin], [pw - w - margin, margin], [margin, ph - h - margin],
        [pw - w - margin, ph - h - margin],
        [Math.round((pw - w) / 2), Math.round((ph - h) / 2)]];
      const covers = ([x, y]) => over[labels[k].i].some((q) => q.x * z < px + x + w &&
        px + x < (q.x + q.width) * z && q.y * z < py + y + h && py + y < (q.y + q.height) * z);
      for (const s of inside) if (!covers(s)) spots.push([s[0], s[1], 0]);
      for (const s of inside) if (covers(s)) spots.push([s[0], s[1], 1]);
    } else {
      // Beside: to the right or the left along the piece's height, as a row
      // of names reads best; then below or above it.
      const step = Math.max(1, Math.ceil(h / 2));
      for (let down = 0; down === 0 || (down + h <= ph && down < 64 * step); down += step) {
        spots.push([pw + gap, down, 0], [-w - gap, down, 0]);
      }
      for (let across = 0; across === 0 || (across + w <= pw && across < 64 * step);
        across += step) {
        spots.push([across, ph + gap, 0], [across, -h - gap, 0]);
      }
    }
    // A spot a gap clear of every drawn name is better than one that only
    // touches them.
    const tight = 2;
    let best = null;
    let first = null;  // where a name left out shows when pointed at
    for (const [x, y, base] of spots) {
      if (best && best.cost <= base) break;
      const left = px + x, top = py + y;
      if (left < 0 || top < 0 || left + w > stageWidth || top + h > stageHeight) continue;
      if (!first) first = {x, y};
      if (clashes(drawn, left, top, w, h)) continue;
      const cost = base + (clashes(roomy, left, top, w, h) ? tight : 0);
      if (!best || cost < best.cost) best = {x, y, cost};
    }
    const at = best || first || {x: spots[0][0], y: spots[0][1]};
    if (best) {
      drawn.push([px + at.x, py + at.y, px + at.x + w, py + at.y + h]);
      roomy.push([px + at.x - gap, py + at.y - gap, px + at.x + w + gap, py + at.y + h + gap]);
    }
    const label = labels[k].label;
    label.style.left = px + at.x + 'px';
    label.style.top = py + at.y + 'px';
    label.classList.toggle('beside', !fits[k]);
    label.classList.toggle('undrawn', !best);
  }
  stage.dataset.labelsAt = z;
}
// The zoom in use, and the piece chosen last from the list or the search.
let current = 1;
let chosen = -1;
const clampZoom = (z) => Math.max(1, Math.min(32, Math.round(Number(z) || 1)));
function applyZoom(z) {
  current = z;
  zoom.value = z;
  stage.style.setProperty('--z', z);
  stage.style.setProperty('--f', fontSize(z));
  stage.style.setProperty('--line', lineHeight());
  shown.textContent = z + '\u00d7';
  placeLabels(z);
}
// The point on screen that a zoom keeps in place: the one asked for, else the
// chosen piece's middle while any of it is in view, else the view's middle.
function zoomTo(z, pointer) {
  z = clampZoom(z);
  const v = view.getBoundingClientRect();
  const top = v.top + view.clientTop, left = v.left + view.clientLeft;
  let x, y;
  let spot = pointer;
  if (!spot && chosen >= 0) {
    const r = elements[chosen].getBoundingClientRect();
    if (r.right > left && r.left < left + view.clientWidth && r.bottom > top &&
      r.top < top + view.clientHeight) {
      const p = data.pieces[chosen];
      spot = [r.left + r.width / 2, r.top + r.height / 2];
      [x, y] = [p.x + p.width / 2, p.y + p.height / 2];
    }
  }
  if (!spot) spot = [left + view.clientWidth / 2, top + view.clientHeight / 2];
  if (x === undefined) {
    // The template's point there, in its own pixels.
    const before = picture.getBoundingClientRect();
    [x, y] = [(spot[0] - before.left) / current, (spot[1] - before.top) / current];
  }
  applyZoom(z);
  const after = picture.getBoundingClientRect();
  view.scrollLeft += after.left + x * z - spot[0];
  view.scrollTop += after.top + y * z - spot[1];
}
zoom.addEventListener('input', () => zoomTo(zoom.value));
// Ctrl and the wheel over the picture zoom about the pointer, in steps that
// grow with the zoom; the page's own zoom stays out of it there. A wheel's
// notch is a step, a touchpad's pinch its small deltas summed.
let wheeled = 0;
view.addEventListener('wheel', (event) => {
  if (!event.ctrlKey) return;
  event.preventDefault();
  const delta = event.deltaY * [1, 40, 800][event.deltaMode];
  if (Math.sign(delta) !== Math.sign(wheeled)) wheeled = 0;
  wheeled += delta;
  if (Math.abs(wheeled) < 50) return;
  const z = wheeled < 0 ? Math.max(current + 1, Math.round(current * 1.25)) :
    Math.min(current - 1, Math.round(current / 1.25));
  wheeled = 0;
  zoomTo(z, [event.clientX, event.clientY]);
}, {passive: false});
applyZoom(clampZoom(zoom.value));
showNames.addEventListener('change', () => names.classList.toggle('off', !showNames.checked));
names.classList.toggle('off', !showNames.checked);
function choose(i, keepFocus) {
  elements.forEach((e) => e.classList.remove('chosen'));
  chosen = i;
  elements[i].classList.add('chosen');
  elements[i].scrollIntoView({block: 'center', inline: 'center'});
  if (!keepFocus) elements[i].focus({preventScroll: true});
  show(i);
}
// The names as an author may type them: with either slash, in any case.
const typed = (text) => text.trim().toLowerCase().replace(/\//g, '\\');
const lowerNames = data.pieces.map((p) => p.name.toLowerCase());
// The pieces the list shows, in its order.
let listed = [];
function filter() {
  const q = typed(search.value);
  const only = Boolean(toPaint && toPaint.checked);
  let hits = 0;
  listed = [];
  data.pieces.forEach((p, i) => {
    const hit = q !== '' && lowerNames[i].includes(q);
    if (hit) ++hits;
    const keep = (q === '' || hit) && (!only || p.paint !== 0);
    elements[i].classList.toggle('match', hit && keep);
    items[i].classList.toggle('hit', hit && keep);
    items[i].hidden = !keep;
    if (keep) listed.push(i);
  });
  let why = '';
  if (q !== '' && hits === 0) why = 'no piece matches \'' + search.value + '\'';
  else if (listed.length === 0) {
    why = q === '' ? 'no piece still to paint' :
      'no piece still to paint matches \'' + search.value + '\'';
  }
  noMatch.textContent = why;
  noMatch.hidden = why === '';
}
search.addEventListener('input', filter);
// Enter chooses the first piece found, as choosing it from the list does,
// and leaves the field to type the next name in.
search.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' || typed(search.value) === '') return;
  event.preventDefault();
  filter();
  if (listed.length > 0) choose(listed[0], true);
});
if (toPaint) {
  toPaint.addEventListener('change', filter);
  const count = (paint) => data.pieces.filter((p) => p.paint === paint).length;
  for (const paint of [2, 1]) {
    if (paint === 1) paintCounts.append(', ');
    const c = document.createElement('span');
    c.className = paintClasses[paint];
    c.textContent = data.paints[paint] + ': ' + count(paint);
    paintCounts.appendChild(c);
  }
}
filter();
// For the benchmark and the tests: when the page became usable.
document.body.dataset.readyAt = performance.now().toFixed(1);
document.body.dataset.ready = 'yes';
