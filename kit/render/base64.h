// Base64, for the page's embedded picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace dravex::kit {

// Standard base64 with "=" padding.
std::string Base64(std::string_view bytes);
// The same, appended to `text`.
void AppendBase64(std::string& text, std::string_view bytes);

// Base64 of bytes that come in runs, handed on in pieces of text as it goes,
// so that a large picture is never held whole as text.
class Base64Stream {
 public:
  explicit Base64Stream(std::function<void(std::string_view)> out) : out_(std::move(out)) {}
  void Add(const std::uint8_t* data, std::size_t size);
  // The last digits and the padding.
  void Finish();

 private:
  std::function<void(std::string_view)> out_;
  std::uint8_t carry_[2] = {};
  std::size_t carried_ = 0;
  std::string text_;
};

}  // namespace dravex::kit
