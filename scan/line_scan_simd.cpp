#include "scan/line_scan_simd.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "scan/line_scan.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

// The line scan and the line copy, many bytes at once.
//
// Value list: each 64-byte block is classified at once into masks of
// hexadecimal digits and of white space. Up to the first byte that is
// neither, every run of digits that white space follows is a value as the
// stepwise scan reads it: its last digit's position comes from the masks,
// its value from the eight bytes that end there, several values per
// register (the bytes up to the last non-digit cleared, the nibbles
// gathered into one word: the run's last eight digits, the low 32 bits the
// number keeps). At the byte that stopped the blocks (a sign, a 0x prefix,
// a value that a comma ends) the stepwise scan takes one step, and the
// blocks go on after it. AVX-512 looks each byte's class up by a byte
// permute, takes the positions by a byte compress, and gathers each value's
// bytes by a permute of the block and the one before it.
//
// Line head: masks of the first 32 bytes (digits, hexadecimal digits,
// white space, the zero byte) give each field's end as the first bit past a
// run of ones; a sign, a 0x prefix or a longer head is scanned step by step.
// Line copy: blocks of 16 to 64 bytes, the LF found in the same pass.
// Lines that a quiet run only counts (blank ones, other text): masks of 64
// bytes give each line's first byte that is not white space, and all the
// lines of a block before a record or a comment count at once; a short
// comment after them is found in the same masks.
//
// x86 is little-endian: the first byte of text is the lowest of a word.

namespace lorvex {
namespace {

std::size_t copy_to_line_end_scalar(const unsigned char* src, std::size_t reach, char* dst) {
  const void* lf = std::memchr(src, '\n', reach);
  const std::size_t at =
      lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - src) : reach;
  std::memcpy(dst, src, at < reach ? at + 1 : reach);
  return at;
}

}  // namespace

#if defined(__x86_64__) && defined(__SSE2__)
namespace {

#define LORVEX_TARGET_AVX2 [[gnu::target("avx2,bmi,bmi2")]]

constexpr std::size_t block_size = 64;
constexpr std::size_t max_blocks = 20;  // more than a 1199-character line needs

// The masks of the blocks from a point of the list up to its first byte
// that is neither a digit nor white space (there is one: the zero byte),
// one bit per byte; the bits from that byte on are 0.
struct list_masks {
  std::uint64_t digit[max_blocks];
  std::uint64_t white[max_blocks + 1];  // and a last 0
  std::size_t used;                     // blocks; 0 when the list runs on past max_blocks
  std::size_t stop;                     // where that byte is
};

// Clears the bits from the first byte that is neither on; returns the
// mask of the bytes that are neither, 0 when the block holds none.
[[gnu::always_inline]] inline std::uint64_t cut_at_other(std::uint64_t& digit, std::uint64_t& white) {
  const std::uint64_t other = ~(digit | white);
  const std::uint64_t before_other = (other & (0 - other)) - 1;  // all bits when other == 0
  digit &= before_other;
  white &= before_other;
  return other;
}

// Stores block b's masks, cut at its first byte that is neither; when it
// has one, the blocks end there (used, stop and the last 0 are set) and
// the result is true.
[[gnu::always_inline]] inline bool store_block(list_masks& m, std::size_t b, std::uint64_t digit,
                                               std::uint64_t white) {
  const std::uint64_t other = cut_at_other(digit, white);
  const bool stops = other != 0;
  m.digit[b] = digit;
  m.white[b] = white;
  if (stops) {
    m.used = b + 1;
    m.stop = b * block_size + static_cast<std::size_t>(std::countr_zero(other));
    m.white[b + 1] = 0;
  }
  return stops;
}

[[gnu::always_inline]] inline bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The blocks stopped at stop, and every run before it that white space
// follows is a value already: when stop is the line's zero byte and no
// digit stands right before it (between from and stop), the list has
// ended and needs no stepwise step.
[[gnu::always_inline]] inline bool list_ends_at(const char* stop, const char* from) {
  return *stop == '\0' && (stop == from || !is_hex_digit(stop[-1]));
}

[[gnu::always_inline]] inline std::int64_t word_at(const char* p) {
  std::int64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// ---- SSE2: 16 bytes at a time.

// lo <= c <= hi for each byte, compared as signed bytes: the bytes from
// 0x80 on are in no range of ASCII characters.
inline __m128i in_range(__m128i c, char lo, char hi) {
  return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(lo - 1))),
                       _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi + 1)), c));
}

inline __m128i hex_digit_bytes(__m128i c) {
  return _mm_or_si128(in_range(c, '0', '9'), in_range(_mm_or_si128(c, _mm_set1_epi8(0x20)), 'a', 'f'));
}

inline __m128i white_bytes(__m128i c) {
  return _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), in_range(c, '\t', '\r'));
}

inline std::uint64_t bits_of(__m128i m) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
}

// The value of the digits that end each 64-bit lane of w (in its top
// byte), in the low 32 bits of the lane.
inline __m128i lane_values(__m128i w) {
  // Every byte up to the last one that is not a digit is cut.
  __m128i cut = _mm_andnot_si128(hex_digit_bytes(w), _mm_set1_epi8(-1));
  cut = _mm_or_si128(cut, _mm_srli_epi64(cut, 8));
  cut = _mm_or_si128(cut, _mm_srli_epi64(cut, 16));
  cut = _mm_or_si128(cut, _mm_srli_epi64(cut, 32));
  // '0'-'9' keep their low nibble; 'A'-'F' and 'a'-'f' (bit 6 set) add 9.
  const __m128i letter = _mm_and_si128(_mm_srli_epi16(w, 6), _mm_set1_epi8(1));
  const __m128i nibbles = _mm_andnot_si128(
      cut,
      _mm_add_epi8(_mm_and_si128(w, _mm_set1_epi8(0x0F)), _mm_add_epi8(letter, _mm_slli_epi16(letter, 3))));
  // Two digits per 16 bits, four per 32 (the first digits the higher), then
  // the eight.
  const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                                     _mm_srli_epi16(nibbles, 8));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010100));
  return _mm_or_si128(_mm_slli_epi64(quads, 16), _mm_srli_epi64(quads, 32));
}

struct sse2_path {
  static void classify(const char* p, list_masks& m) {
    for (std::size_t b = 0; b < max_blocks; ++b) {
      std::uint64_t digit = 0;
      std::uint64_t white = 0;
      for (int i = 0; i < 4; ++i) {
        const __m128i c =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b * block_size + std::ptrdiff_t{16} * i));
        digit |= bits_of(hex_digit_bytes(c)) << (16 * i);
        white |= bits_of(white_bytes(c)) << (16 * i);
      }
      if (store_block(m, b, digit, white)) return;
    }
    m.used = 0;
  }

  // The values of the runs that end at text[last[i]], i < n, rounded up to
  // a whole pair (last[] and values have room for it).
  static void values_at(const char* text, const std::uint32_t* last, int n, std::int32_t* values) {
    for (int i = 0; i < n; i += 2) {
      const __m128i w = _mm_set_epi64x(word_at(text + last[i + 1] - 7), word_at(text + last[i] - 7));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values + i),
                       _mm_shuffle_epi32(lane_values(w), _MM_SHUFFLE(2, 0, 2, 0)));
    }
  }
  static constexpr int group = 2;
};

// ---- AVX2: 32 bytes at a time.

LORVEX_TARGET_AVX2 inline __m256i in_range_avx2(__m256i c, char lo, char hi) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(static_cast<char>(lo - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), c));
}

LORVEX_TARGET_AVX2 inline __m256i hex_digit_bytes_avx2(__m256i c) {
  return _mm256_or_si256(in_range_avx2(c, '0', '9'),
                         in_range_avx2(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), 'a', 'f'));
}

LORVEX_TARGET_AVX2 inline __m256i white_bytes_avx2(__m256i c) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(' ')), in_range_avx2(c, '\t', '\r'));
}

LORVEX_TARGET_AVX2 inline std::uint64_t bits_of_avx2(__m256i m) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(m)));
}

// As lane_values, for four lanes.
LORVEX_TARGET_AVX2 inline __m256i lane_values_avx2(__m256i w) {
  __m256i cut = _mm256_andnot_si256(hex_digit_bytes_avx2(w), _mm256_set1_epi8(-1));
  cut = _mm256_or_si256(cut, _mm256_srli_epi64(cut, 8));
  cut = _mm256_or_si256(cut, _mm256_srli_epi64(cut, 16));
  cut = _mm256_or_si256(cut, _mm256_srli_epi64(cut, 32));
  const __m256i letter = _mm256_and_si256(_mm256_srli_epi16(w, 6), _mm256_set1_epi8(1));
  const __m256i nibbles =
      _mm256_andnot_si256(cut, _mm256_add_epi8(_mm256_and_si256(w, _mm256_set1_epi8(0x0F)),
                                               _mm256_add_epi8(letter, _mm256_slli_epi16(letter, 3))));
  const __m256i pairs = _mm256_maddubs_epi16(nibbles, _mm256_set1_epi16(0x0110));
  const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010100));
  return _mm256_or_si256(_mm256_slli_epi64(quads, 16), _mm256_srli_epi64(quads, 32));
}

struct avx2_path {
  LORVEX_TARGET_AVX2 static void classify(const char* p, list_masks& m) {
    for (std::size_t b = 0; b < max_blocks; ++b) {
      const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + b * block_size));
      const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + b * block_size + 32));
      const std::uint64_t digit =
          bits_of_avx2(hex_digit_bytes_avx2(c0)) | bits_of_avx2(hex_digit_bytes_avx2(c1)) << 32;
      const std::uint64_t white = bits_of_avx2(white_bytes_avx2(c0)) | bits_of_avx2(white_bytes_avx2(c1))
                                                                           << 32;
      if (store_block(m, b, digit, white)) return;
    }
    m.used = 0;
  }

  // As sse2_path::values_at, rounded up to four.
  LORVEX_TARGET_AVX2 static void values_at(const char* text, const std::uint32_t* last, int n,
                                           std::int32_t* values) {
    const __m256i even_lanes = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (int i = 0; i < n; i += 4) {
      const __m256i w = _mm256_setr_epi64x(word_at(text + last[i] - 7), word_at(text + last[i + 1] - 7),
                                           word_at(text + last[i + 2] - 7), word_at(text + last[i + 3] - 7));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i),
                       _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(lane_values_avx2(w), even_lanes)));
    }
  }
  static constexpr int group = 4;
};

// ---- AVX-512: a block at a time, eight values per register.

#define LORVEX_TARGET_AVX512 \
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt")]]

// For the g-th eight values of a block's positions: each 64-bit lane l
// gathers the eight bytes that end at position 8g + l of the block, from
// the block (table bytes 64 to 127) and the one before it (0 to 63).
constexpr struct window_index_table {
  alignas(64) unsigned char spread[8][64];  // position byte of each lane, in all its bytes
  alignas(64) unsigned char back[64];       // 64 - 7 + the byte's place in its lane
  alignas(64) unsigned char gather[64];     // byte 4l + j of the values: byte 6 - 2j of lane l
  constexpr window_index_table() : spread(), back(), gather() {
    for (int g = 0; g < 8; ++g)
      for (int i = 0; i < 64; ++i) spread[g][i] = static_cast<unsigned char>(8 * g + i / 8);
    for (int i = 0; i < 64; ++i) back[i] = static_cast<unsigned char>(64 - 7 + i % 8);
    for (int i = 0; i < 32; ++i) gather[i] = static_cast<unsigned char>(8 * (i / 4) + 6 - 2 * (i % 4));
  }
} window_indexes;

// The class of each ASCII byte: a hexadecimal digit's value, 0x40 for
// white space, 0xFF for any other byte. A byte permute looks up 64 bytes
// at once in its two halves, by the low seven bits of each byte; bytes from
// 0x80 on are other bytes whatever they find there.
constexpr unsigned char white_class = 0x40;
constexpr struct byte_class_table {
  alignas(64) unsigned char value[128];
  constexpr byte_class_table() : value() {
    for (int c = 0; c < 128; ++c) {
      value[c] = 0xFF;
      if (c >= '0' && c <= '9') value[c] = static_cast<unsigned char>(c - '0');
      if (c >= 'a' && c <= 'f') value[c] = static_cast<unsigned char>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') value[c] = static_cast<unsigned char>(c - 'A' + 10);
      if (c == ' ' || (c >= '\t' && c <= '\r')) value[c] = white_class;
    }
  }
} byte_classes;

struct class_tables {
  __m512i low;   // bytes 0 to 63
  __m512i high;  // bytes 64 to 127
};

LORVEX_TARGET_AVX512 inline class_tables load_class_tables() {
  return {_mm512_load_si512(byte_classes.value), _mm512_load_si512(byte_classes.value + 64)};
}

struct byte_classes_of {
  __m512i value;        // the class of each byte
  std::uint64_t digit;  // hexadecimal digits
  std::uint64_t white;  // white space
};

LORVEX_TARGET_AVX512 inline byte_classes_of classify_bytes(__m512i c, const class_tables& t) {
  // Bytes from 0x80 on keep their own value, above every class but other.
  const __m512i value = _mm512_mask2_permutex2var_epi8(t.low, c, ~_mm512_movepi8_mask(c), t.high);
  return {value, _mm512_cmplt_epu8_mask(value, _mm512_set1_epi8(16)),
          _mm512_cmpeq_epi8_mask(value, _mm512_set1_epi8(static_cast<char>(white_class)))};
}

// As lane_values, for eight lanes of byte classes, as eight 32-bit values.
// The bytes up to the last one that is not a digit are cut in a general
// register: the vector units are the busier.
LORVEX_TARGET_AVX512 inline __m256i lane_values_avx512(__m512i classes) {
  std::uint64_t cut = ~_mm512_cmplt_epu8_mask(classes, _mm512_set1_epi8(16));
  cut |= (cut >> 1) & 0x7F7F7F7F7F7F7F7Fu;
  cut |= (cut >> 2) & 0x3F3F3F3F3F3F3F3Fu;
  cut |= (cut >> 4) & 0x0F0F0F0F0F0F0F0Fu;
  const __m512i nibbles = _mm512_maskz_mov_epi8(~cut, classes);
  // Two digits per 16 bits, each pair a byte of the value, the first pair
  // the highest: one byte permute gathers the four bytes of each lane,
  // lowest first, into the eight 32-bit values.
  const __m512i pairs = _mm512_maddubs_epi16(nibbles, _mm512_set1_epi16(0x0110));
  return _mm512_castsi512_si256(_mm512_permutexvar_epi8(_mm512_load_si512(window_indexes.gather), pairs));
}

LORVEX_TARGET_AVX512 int scan_values_avx512(const char* line, std::int32_t offset, std::int32_t* values,
                                            int max_values) {
  const char* p = line + offset;
  int count = 0;
  const __m512i iota =
      _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928, 0x2726252423222120,
                       0x1F1E1D1C1B1A1918, 0x1716151413121110, 0x0F0E0D0C0B0A0908, 0x0706050403020100);
  const __m512i back = _mm512_load_si512(window_indexes.back);
  const class_tables tables = load_class_tables();
  while (count < max_values) {
    // Blocks from p to the first byte that is neither a digit nor white
    // space; resume is where the stepwise step then begins.
    __m512i previous = _mm512_set1_epi8(-1);  // the classes before the first block: other bytes
    std::size_t resume = 0;
    bool stopped = false;
    std::size_t stop = 0;  // the byte that stopped the blocks
    for (std::size_t b = 0; b < max_blocks && !stopped; ++b) {
      const char* const block = p + b * block_size;
      const __m512i c = _mm512_loadu_si512(block);
      const byte_classes_of k = classify_bytes(c, tables);
      std::uint64_t digit = k.digit;
      std::uint64_t white = k.white;
      const std::uint64_t other = cut_at_other(digit, white);
      stopped = other != 0;
      const char next = block[block_size];  // read only when this block has no other byte
      const std::uint64_t next_white =
          !stopped && (next == ' ' || (next >= '\t' && next <= '\r')) ? std::uint64_t{1} << 63 : 0;
      const std::uint64_t ends = digit & ((white >> 1) | next_white);
      int n = std::popcount(ends);
      if (n > max_values - count) n = max_values - count;
      if (n > 0) {
        // Sixteen values whatever n is (a block mostly holds 8 to 16; the
        // stores keep n of them), more only for a block of short values.
        const __m512i positions = _mm512_maskz_compress_epi8(ends, iota);
        const auto kept = static_cast<std::uint32_t>(_bzhi_u32(0xFFFFu, static_cast<unsigned>(n)));
        for (int g = 0; g < 2 || 8 * g < n; ++g) {
          const __m512i index = _mm512_add_epi8(
              _mm512_permutexvar_epi8(_mm512_load_si512(window_indexes.spread[g]), positions), back);
          const __m512i windows = _mm512_permutex2var_epi8(previous, index, k.value);
          const auto group_kept = static_cast<__mmask8>(
              g < 2 ? kept >> (8 * g) : _bzhi_u32(0xFFu, static_cast<unsigned>(n - 8 * g)));
          _mm256_mask_storeu_epi32(values + count + std::ptrdiff_t{8} * g, group_kept,
                                   lane_values_avx512(windows));
        }
        count += n;
        const auto last =
            static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << (n - 1), ends)));
        resume = b * block_size + last + 1;
        if (count == max_values) return count;
      }
      if (stopped) stop = b * block_size + static_cast<std::size_t>(std::countr_zero(other));
      previous = k.value;
    }
    if (stopped && list_ends_at(p + stop, p + resume)) return count;
    p += resume;
    if (!stopped) break;  // longer than a line: the rest step by step
    // The byte that stopped the blocks: one step of the stepwise scan.
    if ((p = scan_list_step(p, &values[count])) == nullptr) return count;
    ++count;
  }
  while (count < max_values && (p = scan_list_step(p, &values[count])) != nullptr) ++count;
  return count;
}

// ---- The line's head, from masks of its first 32 bytes.

constexpr std::size_t head_size = 32;

// Bits 0 to 31, one per byte, each mask in a word of its own: a word
// assembled in memory from two stores waits for both.
struct head_masks {
  std::uint64_t decimal;  // '0' to '9'
  std::uint64_t hex;      // hexadecimal digits
  std::uint64_t white;    // white space
  std::uint64_t zero;     // the zero byte
};

LORVEX_TARGET_AVX2 head_masks head_masks_avx2(const char* line) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
  const __m256i decimal = in_range_avx2(c, '0', '9');
  const __m256i hex =
      _mm256_or_si256(decimal, in_range_avx2(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), 'a', 'f'));
  return {bits_of_avx2(decimal), bits_of_avx2(hex), bits_of_avx2(white_bytes_avx2(c)),
          bits_of_avx2(_mm256_cmpeq_epi8(c, _mm256_setzero_si256()))};
}

head_masks head_masks_sse2(const char* line) {
  head_masks m{0, 0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + std::ptrdiff_t{16} * i));
    const __m128i decimal = in_range(c, '0', '9');
    const __m128i hex = _mm_or_si128(decimal, in_range(_mm_or_si128(c, _mm_set1_epi8(0x20)), 'a', 'f'));
    m.decimal |= bits_of(decimal) << (16 * i);
    m.hex |= bits_of(hex) << (16 * i);
    m.white |= bits_of(white_bytes(c)) << (16 * i);
    m.zero |= bits_of(_mm_cmpeq_epi8(c, _mm_setzero_si128())) << (16 * i);
  }
  return m;
}

[[gnu::always_inline]] inline int hex_digit_value(char c) { return (c & 0x0F) + ((c >> 6) & 1) * 9; }

// The low 32 bits of the hexadecimal digits line[start, end): their last
// eight, from the word that ends with them when the line holds one.
[[gnu::always_inline]] inline std::uint32_t run_value(const char* line, std::size_t start, std::size_t end) {
  if (end < 8) {
    std::uint32_t v = 0;
    for (std::size_t i = start; i < end; ++i)
      v = v * 16u + static_cast<std::uint32_t>(hex_digit_value(line[i]));
    return v;
  }
  std::uint64_t x;
  std::memcpy(&x, line + end - 8, 8);  // the last digit in the top byte
  const std::size_t length = end - start;
  if (length < 8) x &= ~std::uint64_t{0} << (8 * (8 - length));
  x = (x & 0x0F0F0F0F0F0F0F0Fu) + ((x >> 6) & 0x0101010101010101u) * 9;
  x = __builtin_bswap64(x);  // the last digit in the lowest byte
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFu;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(x | (x >> 16));
}

// The line grammar over the masks: kind, id and the three header fields
// with their separators, white space anywhere between them, ending where
// the line text does. A sign or a 0x prefix before a number, and a head
// that the masked bytes do not hold, are left to the stepwise scan: then
// it returns false and changes nothing.
// Inlined into each level's head, so that the masks stay in registers
// whatever the optimiser would choose for a call shared by three levels.
[[gnu::always_inline]] inline bool line_from_masks(const char* line, const head_masks& m, scanned_line& s) {
  const auto past_white = [&m](std::size_t at) {
    return at + static_cast<std::size_t>(std::countr_one(m.white >> at));
  };
  const auto at_zero = [&m](std::size_t at) { return ((m.zero >> at) & 1) != 0; };
  std::size_t at = past_white(0);
  if (at >= head_size) return false;
  if (at_zero(at)) {
    s.has_value_list = false;
    s.fields_converted = -1;
    return true;
  }
  const char kind = line[at++];
  int fields = 1;
  std::size_t id_at = 0;
  std::size_t id_length = 0;
  std::uint32_t header[3] = {};
  std::size_t values_at = 0;
  bool has_list = false;
  at = past_white(at);
  if (at >= head_size) return false;
  const auto id_run = static_cast<std::size_t>(std::countr_one(m.decimal >> at));
  if (at + id_run >= head_size && id_run < 12) return false;  // more digits may follow
  if (id_run > 0) {
    id_at = at;
    id_length = id_run < 12 ? id_run : 12;
    at += id_length;
    fields = 2;
    for (std::uint32_t& field : header) {
      at = past_white(at);
      if (at >= head_size) return false;
      if (at_zero(at)) break;  // no separator
      at = past_white(at + 1);
      if (at + 1 >= head_size) return false;
      const char c = line[at];
      if (c == '+' || c == '-' || (c == '0' && (line[at + 1] | 0x20) == 'x')) return false;
      const auto run = static_cast<std::size_t>(std::countr_one(m.hex >> at));
      if (run == 0) break;  // no number
      if (at + run >= head_size) return false;
      field = run_value(line, at, at + run);
      at += run;
      ++fields;
    }
    if (fields == 5) {
      at = past_white(at);
      if (at >= head_size) return false;
      if (!at_zero(at)) {  // the fourth separator
        const char* p = line + at + 1;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        values_at = static_cast<std::size_t>(p - line);
        has_list = true;
      }
    }
  }

  s.has_value_list = has_list;
  s.kind = kind;
  s.fields_converted = fields;
  if (fields >= 2) {
    // The id and zero bytes after it, as two words.
    std::uint64_t id_low;
    std::uint64_t id_high;
    std::memcpy(&id_low, line + id_at, 8);
    std::memcpy(&id_high, line + id_at + 8, 8);
    const std::size_t id_bits = 8 * id_length;
    id_low &= id_bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << id_bits) - 1;
    id_high &= id_bits <= 64 ? 0 : (std::uint64_t{1} << (id_bits - 64)) - 1;
    std::memcpy(s.id_digits, &id_low, 8);
    std::memcpy(s.id_digits + 8, &id_high, 8);
  }
  if (fields >= 3) s.clock_khz = static_cast<std::int32_t>(header[0]);
  if (fields >= 4) s.count = static_cast<std::int32_t>(header[1]);
  if (fields >= 5) s.ticks = static_cast<std::int32_t>(header[2]);
  if (has_list) s.values_offset = static_cast<std::int32_t>(values_at);
  return true;
}

// The AVX-512 head: its masks from compares into mask registers, and the
// grammar over them in the same function.
LORVEX_TARGET_AVX512 bool scan_head_avx512(const char* line, scanned_line& s) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
  const __mmask32 decimal =
      _mm256_cmplt_epu8_mask(_mm256_sub_epi8(c, _mm256_set1_epi8('0')), _mm256_set1_epi8(10));
  const __mmask32 letter = _mm256_cmplt_epu8_mask(
      _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a')),
      _mm256_set1_epi8(6));
  const __mmask32 white =
      _mm256_cmpeq_epi8_mask(c, _mm256_set1_epi8(' ')) |
      _mm256_cmplt_epu8_mask(_mm256_sub_epi8(c, _mm256_set1_epi8('\t')), _mm256_set1_epi8(5));
  const head_masks m{decimal, static_cast<std::uint64_t>(decimal | letter), white,
                     _mm256_cmpeq_epi8_mask(c, _mm256_setzero_si256())};
  return line_from_masks(line, m, s);
}

// ---- The line copy.

std::size_t copy_to_line_end_sse2(const unsigned char* src, std::size_t reach, char* dst) {
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t i = 0;; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, lf)));
    if (found != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(found));
      return at < reach ? at : reach;
    }
    if (i + 16 >= reach) return reach;
  }
}

LORVEX_TARGET_AVX2 std::size_t copy_to_line_end_avx2(const unsigned char* src, std::size_t reach, char* dst) {
  const __m256i lf = _mm256_set1_epi8('\n');
  for (std::size_t i = 0;; i += 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), c);
    const auto found = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, lf)));
    if (found != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(found));
      return at < reach ? at : reach;
    }
    if (i + 32 >= reach) return reach;
  }
}

LORVEX_TARGET_AVX512 std::size_t copy_to_line_end_avx512(const unsigned char* src, std::size_t reach,
                                                         char* dst) {
  const __m512i lf = _mm512_set1_epi8('\n');
  for (std::size_t i = 0;; i += 64) {
    const __m512i c = _mm512_loadu_si512(src + i);
    // Two halves: the head scan loads the first 32 bytes, and a load
    // from a narrower part of a wider store waits for the store to land.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm512_castsi512_si256(c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), _mm512_extracti64x4_epi64(c, 1));
    const std::uint64_t found = _mm512_cmpeq_epi8_mask(c, lf);
    if (found != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(found));
      return at < reach ? at : reach;
    }
    if (i + 64 >= reach) return reach;
  }
}

// ---- The value list.

// The eight bytes before a run may reach before the list: the line holds
// them (the list starts at its eighth character at the earliest), and a
// first value right after a separator that is itself a digit is read
// stepwise.
template <typename Path>
int scan_values(const char* line, std::int32_t offset, std::int32_t* values, int max_values) {
  if (offset < 8) return scan_value_list(line, offset, values, max_values, vector_level::scalar);
  const char* p = line + offset;
  int count = 0;
  if (max_values > 0 && is_hex_digit(p[-1])) {
    if ((p = scan_list_step(p, &values[count])) == nullptr) return count;
    ++count;
  }
  list_masks m;
  std::uint32_t last[max_list_values + Path::group];
  std::int32_t spare[max_list_values + Path::group];
  while (count < max_values) {
    Path::classify(p, m);
    if (m.used == 0) break;  // longer than a line: the rest step by step
    const char* const stop = p + m.stop;
    // The last digits of the runs that white space follows.
    int n = 0;
    for (std::size_t b = 0; b < m.used; ++b) {
      std::uint64_t ends = m.digit[b] & ((m.white[b] >> 1) | (m.white[b + 1] << 63));
      const auto base = static_cast<std::uint32_t>(b * block_size);
      while (ends != 0) {
        last[n++] = base + static_cast<std::uint32_t>(std::countr_zero(ends));
        ends &= ends - 1;
      }
    }
    if (n > max_values - count) n = max_values - count;
    if (n > 0) {
      for (int i = n; i < n + Path::group - 1; ++i) last[i] = last[n - 1];
      if (count + n + Path::group <= max_values) {
        Path::values_at(p, last, n, values + count);
      } else {
        Path::values_at(p, last, n, spare);
        std::memcpy(values + count, spare, static_cast<std::size_t>(n) * sizeof(std::int32_t));
      }
      count += n;
      p += last[n - 1] + 1;
      if (count == max_values) return count;
    }
    if (list_ends_at(stop, p)) return count;
    // The byte that stopped the blocks: one step of the stepwise scan.
    if ((p = scan_list_step(p, &values[count])) == nullptr) return count;
    ++count;
  }
  while (count < max_values && (p = scan_list_step(p, &values[count])) != nullptr) ++count;
  return count;
}

}  // namespace

// The line's kind: the first of its first 16 bytes that is not white
// space, without a branch per byte; 16 when all are. Blank and indented
// lines come in runs of any length, which a loop per byte mispredicts.
std::size_t first_text(const char* line) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  // The complement of the 16 mask bits has bit 16 set: 16 when all are.
  return static_cast<std::size_t>(std::countr_zero(~bits_of(white_bytes(c))));
}

namespace {

// Lines that are neither data records nor comments, 64 bytes at a time.
// Per block: the LF bytes, the white space other than LF, the '*' and '#'
// bytes and the zero bytes. Each line starts at the block's start or
// after a LF; adding the starts to the white-space mask carries each start
// over the white space that leads its line, onto the line's first other
// byte (its LF when the line is blank). Those bytes, up to the first '*'
// or '#' among them, are the plain lines; they pass with one count, so
// that runs of such lines of every kind and length cost no branch per
// line. A comment that ends them, whole in the block and without a zero
// byte, is handed on from the same masks.
struct line_masks {
  std::uint64_t lf = 0;
  std::uint64_t white = 0;  // but LF
  std::uint64_t mark = 0;   // '*' and '#'
  std::uint64_t zero = 0;
};

inline line_masks line_masks_sse2(const unsigned char* p) {
  line_masks m;
  for (std::size_t i = 0; i < 4; ++i) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i is_lf = _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'));
    m.lf |= bits_of(is_lf) << (16 * i);
    m.white |= bits_of(_mm_andnot_si128(is_lf, white_bytes(c))) << (16 * i);
    m.mark |=
        bits_of(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('*')), _mm_cmpeq_epi8(c, _mm_set1_epi8('#'))))
        << (16 * i);
    m.zero |= bits_of(_mm_cmpeq_epi8(c, _mm_setzero_si128())) << (16 * i);
  }
  return m;
}

LORVEX_TARGET_AVX2 inline line_masks line_masks_avx2(const unsigned char* p) {
  line_masks m;
  for (std::size_t i = 0; i < 2; ++i) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i is_lf = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('\n'));
    m.lf |= bits_of_avx2(is_lf) << (32 * i);
    m.white |= bits_of_avx2(_mm256_andnot_si256(is_lf, white_bytes_avx2(c))) << (32 * i);
    m.mark |= bits_of_avx2(_mm256_or_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('*')),
                                           _mm256_cmpeq_epi8(c, _mm256_set1_epi8('#'))))
              << (32 * i);
    m.zero |= bits_of_avx2(_mm256_cmpeq_epi8(c, _mm256_setzero_si256())) << (32 * i);
  }
  return m;
}

LORVEX_TARGET_AVX512 inline line_masks line_masks_avx512(const unsigned char* p) {
  const __m512i c = _mm512_loadu_si512(p);
  line_masks m;
  m.lf = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('\n'));
  m.white = (_mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8(' ')) |
             _mm512_cmplt_epu8_mask(_mm512_sub_epi8(c, _mm512_set1_epi8('\t')), _mm512_set1_epi8(5))) &
            ~m.lf;
  m.mark =
      _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('*')) | _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('#'));
  m.zero = _mm512_testn_epi8_mask(c, c);
  return m;
}

// Takes the plain lines of the block at text + at whose masks are m, and
// the comment after them; returns whether the next block goes on.
[[gnu::always_inline]] inline bool take_plain_lines(line_masks m, const unsigned char* text, std::size_t n,
                                                    std::size_t& at, plain_lines_found& found) {
  if (n - at < block_size) m.lf &= (std::uint64_t{1} << (n - at)) - 1;
  if (m.lf == 0) return false;  // no whole line here: read_line takes it
  // The starts of the lines that end in this block, the last LF's line
  // the last of them.
  const std::uint64_t through_last = ~std::uint64_t{0} >> std::countl_zero(m.lf);
  const std::uint64_t starts = (1 | (m.lf << 1)) & through_last;
  const std::uint64_t first = (m.white + starts) & ~m.white;
  const std::uint64_t stop = first & m.mark;
  // The lines before the first that stops, all of them when none does.
  const std::uint64_t ends = stop != 0 ? m.lf & ((stop & (0 - stop)) - 1) : m.lf;
  found.lines += static_cast<std::size_t>(std::popcount(ends));
  const auto start = static_cast<std::size_t>(64 - std::countl_zero(ends));  // of the line after them
  at += start;
  if (stop == 0) return true;
  // A data record or a comment; the comment's line ends in this block.
  const auto kind_at = static_cast<std::size_t>(std::countr_zero(stop));
  const auto end = static_cast<std::size_t>(std::countr_zero(m.lf & (~std::uint64_t{0} << kind_at)));
  const std::uint64_t line = (~std::uint64_t{0} << start) & ((std::uint64_t{1} << end) - 1);
  if (text[at - start + kind_at] == '#' && (m.zero & line) == 0) {
    const unsigned char* const from = text + at;
    const std::size_t length = end - start;
    found.comment_text = length > 0 && from[length - 1] == '\r' ? length - 1 : length;
    found.comment_bytes = length + 1;
  }
  return false;
}

// The blocks from text on, with the masks of one level.
template <line_masks (*masks_at)(const unsigned char*)>
[[gnu::always_inline]] inline plain_lines_found plain_lines_by(const unsigned char* text, std::size_t n) {
  plain_lines_found found;
  std::size_t at = 0;
  while (at < n && take_plain_lines(masks_at(text + at), text, n, at, found)) {
  }
  found.bytes = at;
  return found;
}

plain_lines_found plain_lines_sse2(const unsigned char* text, std::size_t n) {
  return plain_lines_by<line_masks_sse2>(text, n);
}

// The wider levels with the processor's own bit count, which every
// processor that runs AVX2 has; without it each count is a call.
[[gnu::target("avx2,bmi,bmi2,popcnt")]] plain_lines_found plain_lines_avx2(const unsigned char* text,
                                                                           std::size_t n) {
  return plain_lines_by<line_masks_avx2>(text, n);
}

LORVEX_TARGET_AVX512 plain_lines_found plain_lines_avx512(const unsigned char* text, std::size_t n) {
  return plain_lines_by<line_masks_avx512>(text, n);
}

}  // namespace

plain_lines_found plain_lines(vector_level level, const unsigned char* text, std::size_t n) {
  if (level == vector_level::avx512) return plain_lines_avx512(text, n);
  if (level == vector_level::avx2) return plain_lines_avx2(text, n);
  if (level == vector_level::sse2) return plain_lines_sse2(text, n);
  return {};
}

bool scan_head_vector(vector_level level, const char* line, scanned_line& s) {
  if (level == vector_level::avx512) return scan_head_avx512(line, s);
  return line_from_masks(line, level >= vector_level::avx2 ? head_masks_avx2(line) : head_masks_sse2(line),
                         s);
}

std::size_t copy_to_line_end(vector_level level, const unsigned char* src, std::size_t reach, char* dst) {
  if (level == vector_level::avx512) return copy_to_line_end_avx512(src, reach, dst);
  if (level == vector_level::avx2) return copy_to_line_end_avx2(src, reach, dst);
  if (level == vector_level::sse2) return copy_to_line_end_sse2(src, reach, dst);
  return copy_to_line_end_scalar(src, reach, dst);
}

int scan_value_list_vector(vector_level level, const char* line, std::int32_t offset, std::int32_t* values,
                           int max_values) {
  if (level == vector_level::avx512) return scan_values_avx512(line, offset, values, max_values);
  if (level == vector_level::avx2) return scan_values<avx2_path>(line, offset, values, max_values);
  return scan_values<sse2_path>(line, offset, values, max_values);
}

#else

std::size_t first_text(const char*) { return 0; }

plain_lines_found plain_lines(vector_level, const unsigned char*, std::size_t) { return {}; }

bool scan_head_vector(vector_level, const char*, scanned_line&) { return false; }

std::size_t copy_to_line_end(vector_level, const unsigned char* src, std::size_t reach, char* dst) {
  return copy_to_line_end_scalar(src, reach, dst);
}

int scan_value_list_vector(vector_level, const char* line, std::int32_t offset, std::int32_t* values,
                           int max_values) {
  return scan_value_list(line, offset, values, max_values, vector_level::scalar);
}

#endif

}  // namespace lorvex
