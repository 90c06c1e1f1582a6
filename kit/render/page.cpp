/*
 * Builds a self-contained HTML page around a picture, with the layout's pieces and what was found
 * at them embedded as JSON for the page's script. WritePage makes that JSON first but sends it
 * last: the head, report and controls go out, then the picture as base64, then the closing markup
 * with the data and the script. StateOf turns a finding into an index shared by the class names,
 * legend texts and colours, so these must keep one order. Text from the caller passes through
 * EscapeHtml or JsonString, depending on where it lands. RenderPage collects the same output in a
 * string.
 */
#include "kit/render/page.h"

#include <cstdio>

#include "app/layout.h"
#include "app/layout_facts.h"
#include "kit/render/base64.h"
#include "kit/render/page_files.h"
#include "platform/path_names.h"

namespace dravex::kit {

namespace {

// The page's states: each Finding, in order, then "not reached", which the
// page shows in place of what was found after the stop. Their classes are
// the style's and the script's.
constexpr const char* kStateClasses[] = {"clean", "warned", "stop", "unreached"};
constexpr std::size_t kStates = std::size(kStateClasses);
// One class per finding plus the last for a piece not reached: with three findings, index 3 is
// that extra state. A new finding without a class stops the build here instead of shifting the
// indices.
static_assert(kStates == kFindingCount + 1);

// Not reached wins over whatever finding the piece carries, so the finding is not looked at then.
std::size_t StateOf(const PieceFinding& piece) {
  return piece.not_reached ? kFindingCount : static_cast<std::size_t>(piece.finding);
}

// The result may be empty, which WritePage takes as a state without a row in the visible legend.
// The JSON still lists it, so that positions there stay equal to state numbers.
std::string_view LegendText(const Legend& legend, std::size_t state) {
  return state < kFindingCount ? legend.findings[state] : legend.not_reached;
}

Colour StateColour(std::size_t state) {
  return state < kFindingCount ? kFindingColours[state] : kNotReachedColour;
}

}  // namespace

bool IsPagePath(std::string_view path) {
  return EndsInNoCase(path, ".html") || EndsInNoCase(path, ".htm");
}

// Works in one pass over the input, so the ampersands it adds are not escaped again. UTF-8
// sequences pass through unchanged, since their bytes never equal one of these five ASCII
// characters.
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
    // Unsigned, because where char is signed a byte such as 0xE2 would be negative: it would miss
    // the test for 0xE2 and fall under 0x20 as a control character.
    const auto c = static_cast<unsigned char>(text[i]);
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      json += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // With the loop's own step this passes all three bytes of the character.
      i += 2;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      // Six characters and the closing NUL take seven bytes. A line feed, code 10, becomes a
      // backslash and u000a.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      json += code;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

// Calls `out` several times, in page order. The view it gets points into strings that are reused
// or freed later, so `out` must use or copy the text before it returns.
void WritePage(const TBitmap& picture, const PageContent& content,
               const std::function<void(std::string_view)>& out) {
  std::string json = "{\"width\":" + std::to_string(picture.Width()) +
                     ",\"height\":" + std::to_string(picture.Height()) + ",\"legend\":[";
  for (std::size_t i = 0; i < kStates; ++i) {
    if (i > 0) json += ',';
    json += JsonString(LegendText(content.legend, i));
  }
  // The states' colours are the picture's: the script gives them to the style.
  json += "],\"colours\":[";
  for (std::size_t i = 0; i < kStates; ++i) {
    const Colour c = StateColour(i);
    if (i > 0) json += ',';
    json += '[';
    json += std::to_string(c.r) + ',' + std::to_string(c.g) + ',' + std::to_string(c.b) + ']';
  }
  // The words for each paint state, by its number; none for a painted piece.
  const std::string_view paints[] = {"", content.legend.partly, content.legend.not_painted};
  json += "],\"paints\":[";
  for (std::size_t i = 0; i < std::size(paints); ++i) {
    if (i > 0) json += ',';
    json += JsonString(paints[i]);
  }
  json += "],\"pieces\":[";
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    const LayoutEntry& e = SkinLayout[i];
    // The layout sets how many pieces are written: a shorter list of findings or notes is filled
    // up with defaults, and entries beyond the layout are ignored.
    const PieceFinding piece = i < content.pieces.size() ? content.pieces[i] : PieceFinding{};
    // Static, so that the reference below can bind to it without copying any notes.
    static const std::vector<std::string> kNone;
    const std::vector<std::string>& notes = i < content.notes.size() ? content.notes[i] : kNone;
    const std::string name = std::string(e.Name) + ".bmp";
    // The line break is mere blank space to JSON; the comma is left out before the first piece.
    json += i ? ",\n" : "\n";
    json += "{\"name\":" + JsonString(name) +
            ",\"file\":" + JsonString(std::string(FileNameOf(e)) + ".bmp") +
            ",\"folder\":" + JsonString(FolderOf(e)) + ",\"x\":" + std::to_string(e.X) +
            ",\"y\":" + std::to_string(e.Y) + ",\"width\":" + std::to_string(e.Width) +
            ",\"height\":" + std::to_string(e.Height) +
            ",\"state\":" + std::to_string(StateOf(piece)) +
            ",\"paint\":" + std::to_string(static_cast<int>(piece.paint)) + ",\"notes\":[";
    for (std::size_t n = 0; n < notes.size(); ++n) {
      // Appended apart: g++ 12 warns, wrongly, on a literal put before a
      // temporary string.
      if (n > 0) json += ',';
      json += JsonString(notes[n]);
    }
    json += "]}";
  }
  json += "]}";

  std::string report;
  for (const std::string& line : content.report) report += EscapeHtml(line) + "\n";
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Everything is refused but data: images and the style and script whose hashes match. The hash
  // covers the exact text between the tags, so adding even a line break around either one below
  // would make the browser refuse it.
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; ";
  page += "img-src data:; style-src '" + std::string(kPageStyle.csp_source) + "'; script-src '" +
          kPageScript.csp_source + "'\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width\">\n";
  // An empty icon, which keeps the browser from asking for one by itself.
  page += "<link rel=\"icon\" href=\"data:,\">\n";
  page += "<title>" + EscapeHtml(content.title) + "</title>\n";
  page += "<style>" + std::string(kPageStyle.Text()) + "</style>\n</head>\n<body>\n<header>\n";
  page += "<pre id=\"report\">" + report + "</pre>\n";
  page += "<div id=\"controls\">\n";
  page += "<label>Zoom <input id=\"zoom\" type=\"range\" min=\"1\" max=\"32\" step=\"1\" ";
  page += "value=\"1\"></label> <output id=\"zoom-shown\" for=\"zoom\">1&#215;</output>\n";
  page += "<label><input id=\"show-names\" type=\"checkbox\" checked> Show names</label>\n";
  // Last, so that the pieces come next from the keyboard.
  page += "<label>Find a piece <input id=\"search\" type=\"search\" autocomplete=\"off\">";
  page += "</label>\n";
  page += "</div>\n<ul id=\"legend\">\n";
  for (std::size_t i = 0; i < kStates; ++i) {
    const std::string_view text = LegendText(content.legend, i);
    if (text.empty()) continue;  // a state the command does not use
    // The swatches take their colours from the style's classes.
    page += "<li><span class=\"" + std::string(kStateClasses[i]) + "\"></span>" + EscapeHtml(text) +
            "</li>\n";
  }
  page += "</ul>\n";
  // An empty text for unpainted pieces switches off both the marks here and the filter further
  // down.
  const bool paint = !content.legend.not_painted.empty();
  if (paint) {
    // Marks beside the states' colours: a warned piece may be unpainted too.
    page += "<ul id=\"marks\">\n<li><span class=\"unpainted\"></span>" +
            EscapeHtml(content.legend.not_painted) + "</li>\n<li><span class=\"partly\"></span>" +
            EscapeHtml(content.legend.partly) + "</li>\n</ul>\n";
  }
  page += "</header>\n<div id=\"layout\">\n<div id=\"view\">\n<div id=\"stage\">\n";
  page +=
      "<img id=\"picture\" alt=\"the template as dravex reads it\" src=\"data:image/bmp;base64,";
  // The text so far ends inside the open src attribute, so nothing but base64 may follow until the
  // quote that closes it.
  out(page);
  // The picture goes out as it is encoded, never held whole as text.
  Base64Stream image(out);
  picture.SaveToSink([&](const std::uint8_t* data, std::size_t size) { image.Add(data, size); });
  // Base64 turns three bytes into four characters, so a remainder of one or two bytes can be
  // padded only once the picture has ended, and before the closing quote.
  image.Finish();
  // Assigned, not appended: the earlier text has already gone out and would be sent twice.
  page = "\">\n<div id=\"pieces\"></div>\n<div id=\"names\" aria-hidden=\"true\"></div>\n";
  page += "</div>\n</div>\n";
  page += "<aside>\n<div id=\"details\" aria-live=\"polite\">Point at a piece or focus it.</div>\n";
  if (paint) {
    page += "<div id=\"filter\"><label><input id=\"to-paint\" type=\"checkbox\"> Only pieces ";
    page += "still to paint</label> <span id=\"paint-counts\"></span></div>\n";
  }
  page += "<p id=\"no-match\" hidden></p>\n";
  page += "<ul id=\"list\" aria-label=\"pieces\"></ul>\n</aside>\n</div>\n";
  // The type makes this a data block that the browser does not run. It stands before the script,
  // which runs as soon as it is parsed and so finds the data and the elements above in place.
  page += "<script type=\"application/json\" id=\"data\">" + json + "</script>\n";
  page += "<script>" + std::string(kPageScript.Text()) + "</script>\n</body>\n</html>\n";
  out(page);
}

// Holds the whole page in memory, the picture's base64 included, which is about a third larger
// than its bytes.
std::string RenderPage(const TBitmap& picture, const PageContent& content) {
  std::string page;
  WritePage(picture, content, [&](std::string_view text) { page += text; });
  return page;
}

}  // namespace dravex::kit
