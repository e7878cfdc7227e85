#include "convert/comment.h"

#include <algorithm>
#include <cstring>

namespace lorvex {

void copy_comment_line(text_output& out, std::string_view text, bool ends_line) {
  char* const p = reserve(out, std::max(text.size(), std::size_t{64}) + 2);
  // The most, and all that a quiet run hands on, with one copy of fixed
  // length.
  std::memcpy(p, text.data(), text.size() < 64 ? 64 : text.size());
  char* const end = p + text.size();
  out.len = static_cast<std::size_t>((ends_line ? copy_text(end, crlf) : end) - out.buf.get());
}

void copy_comment_line(text_output& out, const char* line) {
  const std::string_view text(line);
  const bool ends_line = text.ends_with('\n');
  copy_comment_line(out, ends_line ? text.substr(0, text.size() - 1) : text, ends_line);
}

}  // namespace lorvex
