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
  const std::size_t length = std::strlen(line);
  const bool ends_line = length > 0 && line[length - 1] == '\n';
  copy_comment_line(out, std::string_view(line, ends_line ? length - 1 : length), ends_line);
}

}  // namespace lorvex
