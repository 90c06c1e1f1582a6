// The page's style and script (page.css, page.js beside this file), as the
// build embedded them: their bytes, and the Content-Security-Policy source
// that allows each inline, made from the same bytes at build time
// (cmake/EmbedFile.cmake).
#pragma once

#include <cstddef>
#include <string_view>

namespace dravex::kit {

struct PageFile {
  const unsigned char* bytes;
  std::size_t size;
  const char* csp_source;  // "sha256-" and the base64 of the bytes' SHA-256

  std::string_view Text() const { return {reinterpret_cast<const char*>(bytes), size}; }
};

extern const PageFile kPageStyle;
extern const PageFile kPageScript;

}  // namespace dravex::kit
