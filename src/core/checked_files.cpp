// errno is cleared before each step and read right after a failed one:
// the streams write through the C library, which sets it.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/checked_files.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace tolmaven {
namespace files {

CheckedOutput::CheckedOutput(const std::string& name, bool in_place) {
  errno = 0;
  const std::ios::openmode mode =
      std::ios::binary | std::ios::out | (in_place ? std::ios::in : std::ios::trunc);
  file_.open(name, mode);
  check(file_.is_open());
}

bool CheckedOutput::check(bool done) {
  if (done || !ok()) return ok();
  reason_ = errno != 0 ? std::strerror(errno) : "the system gave no reason";
  return false;
}

bool CheckedOutput::write(const unsigned char* bytes, std::size_t n) {
  if (!ok()) return false;
  // A stream writes at most the largest streamsize at once.
  constexpr std::size_t kMost = std::numeric_limits<std::streamsize>::max();
  while (n > 0) {
    const std::size_t part = n < kMost ? n : kMost;
    errno = 0;
    file_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(part));
    if (!check(!file_.fail())) return false;
    bytes += part;
    n -= part;
  }
  return true;
}

bool CheckedOutput::write_at(std::uint64_t offset, const unsigned char* bytes,
                             std::size_t n) {
  if (!ok()) return false;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
    reason_ = "the offset is beyond what a stream can seek to";
    return false;
  }
  errno = 0;
  file_.seekp(static_cast<std::streamoff>(offset));
  return check(!file_.fail()) && write(bytes, n);
}

bool CheckedOutput::close() {
  if (!file_.is_open()) return ok();
  errno = 0;
  const bool flushed = !file_.flush().fail();
  check(flushed);
  errno = 0;
  file_.close();
  return check(!file_.fail());
}

std::string make_file(const std::string& name, std::uint64_t size) {
  CheckedOutput out(name, false);
  const unsigned char zero = 0;
  if (size > 0) out.write_at(size - 1, &zero, 1);
  out.close();
  return out.reason();
}

std::string write_file(const std::string& name, const unsigned char* bytes,
                       std::size_t n) {
  CheckedOutput out(name, false);
  out.write(bytes, n);
  out.close();
  return out.reason();
}

}  // namespace files
}  // namespace tolmaven
