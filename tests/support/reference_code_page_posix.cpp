// The reference conversion through the C library's iconv.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "reference_code_page.hpp"

namespace fixture {
namespace {

std::string iconv_name(unsigned code_page) {
  return code_page == kReferenceUtf8 ? "UTF-8" : "CP" + std::to_string(code_page);
}

}  // namespace

std::optional<std::string> reference_convert(unsigned from, unsigned to, std::string_view text) {
  const std::string from_name = iconv_name(from);
  const std::string to_name = iconv_name(to);
  iconv_t converter = iconv_open(to_name.c_str(), from_name.c_str());
  // A reference that is missing must fail the tests, not answer "not convertible".
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "iconv cannot convert %s to %s\n", from_name.c_str(), to_name.c_str());
    std::abort();
  }
  std::string in(text);
  std::string out(4 * text.size() + 16, '\0');
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  // Without //TRANSLIT or //IGNORE, iconv fails on a byte the source does not define and
  // on a character the target lacks.
  const std::size_t result = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace fixture
