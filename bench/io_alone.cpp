// The reads and writes of a quiet run and nothing else: the time a
// converter cannot go below.
//
//     io_alone INPUT OUTPUT LENGTH
//
// Reads INPUT as lorvex does (128 KiB at a time, to its end) and writes a
// new OUTPUT of LENGTH bytes (the size of lorvex's output for INPUT) as
// lorvex does: in writes of a full 512 KiB buffer, each made once the
// input read so far would have filled it, so that reads and writes
// alternate as in a run. The bytes written are the input's own.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t read_size = std::size_t{128} * 1024;
constexpr std::size_t write_size = std::size_t{512} * 1024;

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: io_alone INPUT OUTPUT LENGTH\n");
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY);
  if (in < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const off_t in_size = ::lseek(in, 0, SEEK_END);
  ::lseek(in, 0, SEEK_SET);
  const auto length = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 10));
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::vector<char> block(read_size);
  std::vector<char> buffer(write_size);
  std::uint64_t read_total = 0;
  std::uint64_t written = 0;
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = ::read(in, block.data(), read_size);
    if (n < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (n == 0) break;
    read_total += static_cast<std::uint64_t>(n);
    // The output that this much input gives, in the proportion of the whole.
    const std::uint64_t due = in_size > 0 ? static_cast<std::uint64_t>(static_cast<double>(length) *
                                                                       static_cast<double>(read_total) /
                                                                       static_cast<double>(in_size))
                                          : 0;
    while (written + filled < due) {
      const std::size_t take = std::min<std::uint64_t>(
          {static_cast<std::uint64_t>(n), write_size - filled, due - written - filled});
      std::memcpy(buffer.data() + filled, block.data(), take);
      filled += take;
      if (filled == write_size) {
        if (!write_all(out, buffer.data(), filled)) {
          std::perror(argv[2]);
          return 1;
        }
        written += filled;
        filled = 0;
      }
    }
  }
  while (written + filled < length) {
    const std::size_t take = std::min<std::uint64_t>(write_size - filled, length - written - filled);
    std::memset(buffer.data() + filled, '0', take);
    filled += take;
    if (filled == write_size || written + filled == length) {
      if (!write_all(out, buffer.data(), filled)) {
        std::perror(argv[2]);
        return 1;
      }
      written += filled;
      filled = 0;
    }
  }
  if (filled > 0 && !write_all(out, buffer.data(), filled)) return 1;
  ::close(in);
  return ::close(out) == 0 ? 0 : 1;
}
