#pragma once
// Comment lines, copied to the output unchanged: the one copy of every
// comment, for the lines read one by one and for those that a quiet run
// finds among the lines it only counts (skip_plain_lines).
#include <string_view>

#include "base/text_output.h"

namespace lorvex {

// Writes a comment line: its text, which holds no LF, then a line end when
// the line had one. 64 bytes are readable from text.data().
void copy_comment_line(text_output& out, std::string_view text, bool ends_line);

// Writes a comment line as read_line delivers it: the line text, up to its
// zero byte, ending in its LF when it had one; in a buffer with
// line_padding bytes after that zero byte.
void copy_comment_line(text_output& out, const char* line);

}  // namespace lorvex
