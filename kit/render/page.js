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
stage.style.setProperty('--w', data.width);
stage.style.setProperty('--h', data.height);
const states = ['clean', 'warned', 'stop', 'unreached'];
states.forEach((s, i) => document.documentElement.style.setProperty('--colour-' + s,
  data.colours[i].join(', ')));
const elements = [];
const items = [];
const labels = [];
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
  return lines.concat(p.notes).join('\n');
}
function show(i) {
  details.textContent = twins.get(key(data.pieces[i])).map(describe).join('\n\n');
}
data.pieces.forEach((p, i) => {
  const e = document.createElement('div');
  e.className = 'piece ' + states[p.state];
  e.tabIndex = 0;
  e.dataset.index = i;
  e.setAttribute('aria-label', p.name);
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
  }
  e.addEventListener('mouseenter', () => show(i));
  e.addEventListener('focus', () => show(i));
  layer.appendChild(e);
  elements.push(e);
  const item = document.createElement('li');
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = p.name;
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
// it fits there, beside it otherwise, and clear of the names placed before it
// where there is room. Measured after the font is set, all in one read.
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
  // Names inside first, the smallest pieces first: they have the least room.
  const order = labels.map((_, k) => k).sort((a, b) =>
    (fits[b] - fits[a]) || (area(a) - area(b)) || (a - b));
  const placed = [];
  const clash = (x, y, w, h) => {
    let sum = 0;
    for (const [x0, y0, x1, y1] of placed) {
      const dx = Math.min(x + w, x1) - Math.max(x, x0);
      const dy = Math.min(y + h, y1) - Math.max(y, y0);
      if (dx > 0 && dy > 0) sum += dx * dy;
    }
    return sum;
  };
  const stageWidth = data.width * z;
  const stageHeight = data.height * z;
  for (const k of order) {
    const p = data.pieces[labels[k].i];
    const [w, h] = sizes[k];
    const px = p.x * z, py = p.y * z, pw = p.width * z, ph = p.height * z;
    // [left, top, cost before any clash] relative to the piece, cheapest first.
    const spots = [];
    if (fits[k]) {
      const inside = [[margin, margin], [pw - w - margin, margin], [margin, ph - h - margin],
        [pw - w - margin, ph - h - margin],
        [Math.round((pw - w) / 2), Math.round((ph - h) / 2)]];
      const covers = ([x, y]) => over[labels[k].i].some((q) => q.x * z < px + x + w &&
        px + x < (q.x + q.width) * z && q.y * z < py + y + h && py + y < (q.y + q.height) * z);
      for (const s of inside) if (!covers(s)) spots.push([s[0], s[1], 0]);
      for (const s of inside) if (covers(s)) spots.push([s[0], s[1], 1]);
    }
    // Beside: to the right or the left along the piece's height, as a row of
    // names reads best; then below or above it.
    const besideCost = fits[k] ? 2 : 0;
    const step = Math.max(1, Math.ceil(h / 2));
    for (let down = 0; down === 0 || (down + h <= ph && down < 64 * step); down += step) {
      spots.push([pw + gap, down, besideCost], [-w - gap, down, besideCost]);
    }
    for (let across = 0; across === 0 || (across + w <= pw && across < 64 * step);
      across += step) {
      spots.push([across, ph + gap, besideCost], [across, -h - gap, besideCost]);
    }
    let best = null;
    for (const [x, y, base] of spots) {
      if (best && best.cost <= base) break;
      const left = px + x, top = py + y;
      const outside = left < 0 || top < 0 || left + w > stageWidth || top + h > stageHeight;
      const cost = base + 10 * clash(left, top, w, h) + (outside ? 1e12 : 0);
      if (!best || cost < best.cost) best = {x, y, cost, beside: base === besideCost};
    }
    placed.push([px + best.x - gap, py + best.y - gap, px + best.x + w + gap,
      py + best.y + h + gap]);
    const s = labels[k].label.style;
    s.left = px + best.x + 'px';
    s.top = py + best.y + 'px';
    labels[k].label.classList.toggle('beside', best.beside);
  }
  stage.dataset.labelsAt = z;
}
function setZoom() {
  const z = Math.max(1, Math.min(32, Math.round(Number(zoom.value) || 1)));
  stage.style.setProperty('--z', z);
  stage.style.setProperty('--f', fontSize(z));
  stage.style.setProperty('--line', lineHeight());
  shown.textContent = z + '\u00d7';
  placeLabels(z);
}
zoom.addEventListener('input', setZoom);
setZoom();
function choose(i) {
  elements.forEach((e) => e.classList.remove('chosen'));
  elements[i].classList.add('chosen');
  elements[i].scrollIntoView({block: 'center', inline: 'center'});
  elements[i].focus({preventScroll: true});
  show(i);
}
search.addEventListener('input', () => {
  const q = search.value.trim().toLowerCase();
  data.pieces.forEach((p, i) => {
    const hit = q !== '' && p.name.toLowerCase().includes(q);
    elements[i].classList.toggle('match', hit);
    items[i].classList.toggle('hit', hit);
    items[i].hidden = q !== '' && !hit;
  });
});
// For the benchmark and the tests: when the page became usable.
document.body.dataset.readyAt = performance.now().toFixed(1);
document.body.dataset.ready = 'yes';
