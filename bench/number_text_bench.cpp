// Cost of one number's text: format_number on the numbers a timing file
// gives (list values, rates, periods), on random doubles of every magnitude,
// and the general exact path alone on the realistic numbers; and
// format_quotient, the converter's path for list values, on the same list
// values given as value and clock rate.
//
// Each iteration formats one number of a fixed pool, so the time column
// reads as nanoseconds per number; "chars" is the mean length of the text.
//
// Then whole value lists as record lines hold them, at each vector level
// (level 0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512; a level this processor does
// not run is skipped): their text (format_quotient_list) and the scan of
// their text (scan_value_list). Each iteration is one list; "per_value" is
// the time per value.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert/number_text.h"
#include "scan/line_scan.h"
#include "simd/kernels.h"

namespace {

constexpr std::size_t pool_size = std::size_t{1} << 16;
constexpr double clocks_khz[] = {1000.0, 2000.0, 500.0, 10000.0};

// A hex number of 1 to max_digits digits, the digit count weighted like
// the generator's: mostly 4 and 5 digits.
std::uint32_t logger_number(std::mt19937_64& rng, int max_digits) {
  static constexpr int weights[] = {2, 5, 18, 45, 30};
  int total = 0;
  for (int d = 0; d < max_digits; ++d) total += weights[d];
  int pick = static_cast<int>(rng() % static_cast<std::uint64_t>(total));
  int digits = 1;
  while (pick >= weights[digits - 1]) {
    pick -= weights[digits - 1];
    ++digits;
  }
  const std::uint32_t low = digits == 1 ? 1u : std::uint32_t{1} << (4 * (digits - 1));
  const std::uint32_t high = std::uint32_t{1} << (4 * digits);
  return low + static_cast<std::uint32_t>(rng() % (high - low));
}

// A list value as the converter sees it: the value and its clock rate.
struct list_value {
  std::int32_t value;
  int clock;  // index into clocks_khz
};

struct realistic_numbers {
  std::vector<double> mix;  // in record order: rate, period, values
  std::vector<double> values;
  std::vector<list_value> list;  // the same values
  std::vector<double> rates;
  std::vector<double> periods;
};

// Records as the logger writes them, computed the way the converter does.
const realistic_numbers& realistic() {
  static const realistic_numbers numbers = [] {
    realistic_numbers r;
    std::mt19937_64 rng(20261211);
    while (r.values.size() < pool_size || r.rates.size() < pool_size || r.mix.size() < pool_size) {
      const int clock_index = static_cast<int>(rng() % 4);
      const double clock = clocks_khz[clock_index];
      const double count = static_cast<double>(logger_number(rng, 4));
      const double ticks = static_cast<double>(logger_number(rng, 5));
      const double period = ticks / clock;
      const double rate = count / period;
      r.periods.push_back(period);
      r.rates.push_back(rate);
      r.mix.push_back(rate);
      r.mix.push_back(period);
      const int n = 8 + static_cast<int>(rng() % 57);
      for (int i = 0; i < n; ++i) {
        double v = static_cast<double>(logger_number(rng, 5));
        if (rng() % 500 == 0) v = -v;
        const double value = v * 16.0 / clock;
        r.values.push_back(value);
        r.list.push_back({static_cast<std::int32_t>(v), clock_index});
        r.mix.push_back(value);
      }
    }
    r.mix.resize(pool_size);
    r.values.resize(pool_size);
    r.list.resize(pool_size);
    r.rates.resize(pool_size);
    r.periods.resize(pool_size);
    return r;
  }();
  return numbers;
}

// Finite doubles from uniformly random bit patterns: every exponent alike.
const std::vector<double>& random_bits() {
  static const std::vector<double> numbers = [] {
    std::vector<double> r;
    std::mt19937_64 rng(7);
    while (r.size() < pool_size) {
      const double v = std::bit_cast<double>(rng());
      if (std::isfinite(v)) r.push_back(v);
    }
    return r;
  }();
  return numbers;
}

// Formats one number of the pool per iteration with format(number, text).
template <typename Number, typename Format>
void format_pool(benchmark::State& state, Format format, const std::vector<Number>& pool) {
  char text[lorvex::number_text_max];
  std::size_t i = 0;
  std::size_t chars = 0;
  for (auto _ : state) {
    char* const end = format(pool[i], text);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    chars += static_cast<std::size_t>(end - text);
    i = (i + 1) & (pool_size - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["chars"] = static_cast<double>(chars) / static_cast<double>(state.iterations());
}

void format_realistic_mix(benchmark::State& s) { format_pool(s, lorvex::format_number, realistic().mix); }
void format_list_values(benchmark::State& s) { format_pool(s, lorvex::format_number, realistic().values); }
void format_rates(benchmark::State& s) { format_pool(s, lorvex::format_number, realistic().rates); }
void format_periods(benchmark::State& s) { format_pool(s, lorvex::format_number, realistic().periods); }
void format_random_bits(benchmark::State& s) { format_pool(s, lorvex::format_number, random_bits()); }
void exact_realistic_mix(benchmark::State& s) {
  format_pool(s, lorvex::format_number_exact, realistic().mix);
}

// The forms are made once per clock rate, as the converter makes one per
// record line.
void quotient_list_values(benchmark::State& state) {
  lorvex::quotient_form forms[4];
  for (int c = 0; c < 4; ++c)
    forms[c] = lorvex::make_quotient_form(16, static_cast<std::int32_t>(clocks_khz[c]));
  const auto format = [&forms](const list_value& v, char* out) {
    return lorvex::format_quotient(v.value, forms[v.clock], out);
  };
  format_pool(state, format, realistic().list);
}

// Value lists of 8 to 64 values, each with its clock rate, and the same
// list as the text of a record line (its list from offset 26) in a buffer
// with the room after it that the scan may read.
struct record_list {
  int clock;  // index into clocks_khz
  std::vector<std::int32_t> values;
  std::vector<char> line;
};
constexpr std::size_t list_pool_size = 1024;
constexpr std::int32_t list_offset = 26;

const std::vector<record_list>& realistic_lists() {
  static const std::vector<record_list> lists = [] {
    std::vector<record_list> r;
    std::mt19937_64 rng(20261213);
    while (r.size() < list_pool_size) {
      record_list l;
      l.clock = static_cast<int>(rng() % 4);
      std::string text = "*000000000042,3E8,4C,E2FD,";
      const int n = 8 + static_cast<int>(rng() % 57);
      for (int i = 0; i < n; ++i) {
        const std::uint32_t v = logger_number(rng, 5);
        const bool negative = rng() % 500 == 0;
        l.values.push_back(negative ? -static_cast<std::int32_t>(v) : static_cast<std::int32_t>(v));
        char hex[16];
        (void)std::snprintf(hex, sizeof hex, "%s%X ", negative ? "-" : "", v);
        text += hex;
      }
      text.back() = '\n';
      l.line.assign(text.begin(), text.end());
      l.line.resize(text.size() + 1 + lorvex::line_padding, '\0');
      r.push_back(std::move(l));
    }
    return r;
  }();
  return lists;
}

// The kernels of level N, the N-th table of this build, made the run's;
// false (the benchmark skipped) when there is none or the processor does
// not run it.
bool use_level(benchmark::State& state) {
  const auto tables = lorvex::simd::all_kernels();
  const auto n = static_cast<std::size_t>(state.range(0));
  if (n >= tables.size() || !lorvex::simd::runs(*tables[n])) {
    state.SkipWithError("no such level on this processor");
    return false;
  }
  lorvex::simd::use_kernels(*tables[n]);
  state.SetLabel(tables[n]->name);
  return true;
}

void per_value(benchmark::State& state, std::size_t values) {
  state.SetItemsProcessed(static_cast<std::int64_t>(values));
  state.counters["per_value"] = benchmark::Counter(static_cast<double>(values),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void quotient_list(benchmark::State& state) {
  if (!use_level(state)) return;
  lorvex::quotient_form forms[4];
  for (int c = 0; c < 4; ++c)
    forms[c] = lorvex::make_quotient_form(16, static_cast<std::int32_t>(clocks_khz[c]));
  static char text[lorvex::max_list_values * lorvex::quotient_piece_room];
  const std::vector<record_list>& lists = realistic_lists();
  std::size_t i = 0;
  std::size_t values = 0;
  for (auto _ : state) {
    const record_list& l = lists[i];
    const int count = static_cast<int>(l.values.size());
    char* const end = lorvex::format_quotient_list(l.values.data(), count, forms[l.clock], text);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    values += l.values.size();
    i = (i + 1) & (list_pool_size - 1);
  }
  per_value(state, values);
}

void value_list_scan(benchmark::State& state) {
  if (!use_level(state)) return;
  std::int32_t values_out[lorvex::max_list_values];
  const std::vector<record_list>& lists = realistic_lists();
  std::size_t i = 0;
  std::size_t values = 0;
  for (auto _ : state) {
    const int count =
        lorvex::scan_value_list(lists[i].line.data(), list_offset, values_out, lorvex::max_list_values);
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
    values += static_cast<std::size_t>(count);
    i = (i + 1) & (list_pool_size - 1);
  }
  per_value(state, values);
}

}  // namespace

BENCHMARK(format_realistic_mix);
BENCHMARK(format_list_values);
BENCHMARK(quotient_list_values);
BENCHMARK(format_rates);
BENCHMARK(format_periods);
BENCHMARK(format_random_bits);
BENCHMARK(exact_realistic_mix);
BENCHMARK(quotient_list)->ArgName("level")->DenseRange(0, 3);
BENCHMARK(value_list_scan)->ArgName("level")->DenseRange(0, 3);

BENCHMARK_MAIN();
