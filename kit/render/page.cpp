#include "kit/render/page.h"

#include <algorithm>
#include <cstdio>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "kit/render/digest.h"

namespace dravex::kit {

namespace {

// The colours are the picture map's (kit/render/map.h); "not reached" is grey, dashed.
constexpr const char* kStyle = R"(
body { margin: 0; font: 14px sans-serif; background: #202020; color: #eee; }
header { padding: 8px 12px; background: #303030; }
#report { margin: 0 0 8px; font: 13px monospace; white-space: pre-wrap; }
#controls { display: flex; flex-wrap: wrap; gap: 16px; align-items: center; }
#legend { list-style: none; display: flex; gap: 16px; margin: 8px 0 0; padding: 0; }
#legend span { display: inline-block; width: 12px; height: 12px; margin-right: 4px;
  background: var(--c); }
#layout { display: flex; align-items: flex-start; }
#view { flex: 1; overflow: auto; height: calc(100vh - 150px); min-height: 300px; }
#stage { position: relative; margin: 8px; --z: 1; }
#picture { display: block; image-rendering: pixelated;
  width: calc(var(--w) * var(--z) * 1px); height: calc(var(--h) * var(--z) * 1px); }
.piece { position: absolute; box-sizing: border-box;
  left: calc(var(--x) * var(--z) * 1px); top: calc(var(--y) * var(--z) * 1px);
  width: calc(var(--pw) * var(--z) * 1px); height: calc(var(--ph) * var(--z) * 1px);
  box-shadow: inset 0 0 0 calc(var(--z) * 1px) var(--c); }
.clean { --c: rgb(0, 200, 0); }
.warned { --c: rgb(255, 200, 0); background: rgba(255, 200, 0, 0.35); }
.stop { --c: rgb(255, 0, 0); background: rgba(255, 0, 0, 0.35); }
.unreached { --c: rgb(128, 128, 128); }
.unreached { box-shadow: none; outline: calc(var(--z) * 1px) dashed var(--c);
  outline-offset: calc(var(--z) * -1px); }
.piece:focus, .piece:hover { outline: 2px solid #4af; outline-offset: 0; }
.match { --c: rgb(0, 160, 255); background: rgba(0, 160, 255, 0.3); }
.chosen { --c: rgb(255, 0, 255); background: rgba(255, 0, 255, 0.35); }
/* The names lie over every piece, so that none is drawn over one beside it. */
#names { position: absolute; inset: 0; z-index: 100000; pointer-events: none; }
.label { position: absolute; left: 0; top: 0; font: calc(var(--f) * 1px) / 1.1 monospace;
  white-space: pre; color: #fff; background: rgba(0, 0, 0, 0.6); pointer-events: none; }
aside { width: 330px; padding: 8px; background: #282828; height: calc(100vh - 150px);
  min-height: 300px; overflow: auto; box-sizing: border-box; }
#details { min-height: 7em; font: 13px monospace; white-space: pre-wrap; }
#list { list-style: none; margin: 8px 0 0; padding: 0; font: 12px monospace; }
#list button { all: unset; cursor: pointer; display: block; width: 100%; }
#list button:focus { outline: 2px solid #4af; }
#list .hit button { color: #4cf; }
[hidden] { display: none !important; }
)";

constexpr const char* kScript = R"(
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
)";

const char* StateKeys(PageState state) {
  switch (state) {
    case PageState::kClean: return "clean";
    case PageState::kWarned: return "warned";
    case PageState::kStop: return "stop";
    case PageState::kNotReached: return "unreached";
  }
  return "clean";
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  const std::string_view tail = text.substr(text.size() - end.size());
  return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace

bool IsPagePath(std::string_view path) {
  return EndsWithNoCase(path, ".html") || EndsWithNoCase(path, ".htm");
}

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      json += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      json += code;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

std::string CspHash(std::string_view text) {
  const std::array<std::uint8_t, 32> digest = Sha256(text);
  return "sha256-" +
         Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

void WritePage(const TBitmap& picture, const PageContent& content,
               const std::function<void(std::string_view)>& out) {
  std::string json = "{\"width\":" + std::to_string(picture.Width()) +
                     ",\"height\":" + std::to_string(picture.Height()) + ",\"legend\":[";
  for (std::size_t i = 0; i < content.legend.size(); ++i) {
    if (i > 0) json += ',';
    json += JsonString(content.legend[i]);
  }
  json += "],\"pieces\":[";
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    const PagePiece piece = i < content.pieces.size() ? content.pieces[i] : PagePiece{};
    const std::string name = std::string(e.Name) + ".bmp";
    json += i ? ",\n" : "\n";
    json += "{\"name\":" + JsonString(name) +
            ",\"file\":" + JsonString(std::string(FileNameOf(e)) + ".bmp") +
            ",\"folder\":" + JsonString(FolderOf(e)) + ",\"x\":" + std::to_string(e.X) +
            ",\"y\":" + std::to_string(e.Y) + ",\"width\":" + std::to_string(e.Width) +
            ",\"height\":" + std::to_string(e.Height) +
            ",\"state\":" + std::to_string(static_cast<int>(piece.state)) + ",\"notes\":[";
    for (std::size_t n = 0; n < piece.notes.size(); ++n) {
      // Appended apart: g++ 12 warns, wrongly, on a literal put before a
      // temporary string.
      if (n > 0) json += ',';
      json += JsonString(piece.notes[n]);
    }
    json += "]}";
  }
  json += "]}";

  std::string report;
  for (const std::string& line : content.report) report += EscapeHtml(line) + "\n";
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; ";
  page += "img-src data:; style-src '" + CspHash(kStyle) + "'; script-src '" + CspHash(kScript) +
          "'\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width\">\n";
  page += "<link rel=\"icon\" href=\"data:,\">\n";
  page += "<title>" + EscapeHtml(content.title) + "</title>\n";
  page += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n<header>\n";
  page += "<pre id=\"report\">" + report + "</pre>\n";
  page += "<div id=\"controls\">\n";
  page += "<label>Zoom <input id=\"zoom\" type=\"range\" min=\"1\" max=\"32\" step=\"1\" ";
  page += "value=\"1\"></label> <output id=\"zoom-shown\" for=\"zoom\">1&#215;</output>\n";
  page += "<label>Find a piece <input id=\"search\" type=\"search\" autocomplete=\"off\">";
  page += "</label>\n</div>\n<ul id=\"legend\">\n";
  for (std::size_t i = 0; i < content.legend.size(); ++i) {
    if (content.legend[i].empty()) continue;  // a state the command does not use
    // The swatches take their colours from the style's classes.
    page += "<li><span class=\"" + std::string(StateKeys(static_cast<PageState>(i))) +
            "\"></span>" + EscapeHtml(content.legend[i]) + "</li>\n";
  }
  page += "</ul>\n</header>\n<div id=\"layout\">\n<div id=\"view\">\n<div id=\"stage\">\n";
  page +=
      "<img id=\"picture\" alt=\"the template as dravex reads it\" src=\"data:image/bmp;base64,";
  out(page);
  // The picture goes out as it is encoded, never held whole as text.
  Base64Stream image(out);
  picture.SaveToSink([&](const std::uint8_t* data, std::size_t size) { image.Add(data, size); });
  image.Finish();
  page = "\">\n<div id=\"pieces\"></div>\n<div id=\"names\" aria-hidden=\"true\"></div>\n";
  page += "</div>\n</div>\n";
  page += "<aside>\n<div id=\"details\" aria-live=\"polite\">Point at a piece or focus it.</div>\n";
  page += "<ul id=\"list\" aria-label=\"pieces\"></ul>\n</aside>\n</div>\n";
  page += "<script type=\"application/json\" id=\"data\">" + json + "</script>\n";
  page += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  out(page);
}

std::string RenderPage(const TBitmap& picture, const PageContent& content) {
  std::string page;
  WritePage(picture, content, [&](std::string_view text) { page += text; });
  return page;
}

}  // namespace dravex::kit
