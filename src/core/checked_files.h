// Files written with every step checked: opening, seeking, writing,
// flushing and closing, each of which can fail on a full disk, over a
// quota or a size limit, or on a network file system only when the file
// is closed. The first failure is kept with the system's reason (errno's
// text), and every later step does nothing. Standard C++ only: no R.
#ifndef TOLMAVEN_CORE_CHECKED_FILES_H
#define TOLMAVEN_CORE_CHECKED_FILES_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace tolmaven {
namespace files {

class CheckedOutput {
 public:
  // A new file `name` (an existing one is truncated), or, `in_place`, an
  // existing file opened for writing without truncating it.
  CheckedOutput(const std::string& name, bool in_place);
  // Closes the file where close() was not called: only on a way out after
  // a failure, whose report is already kept or no longer wanted.
  ~CheckedOutput() = default;
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  // n bytes at the end of what was written so far, or at byte `offset`;
  // false once any step has failed.
  bool write(const unsigned char* bytes, std::size_t n);
  bool write_at(std::uint64_t offset, const unsigned char* bytes, std::size_t n);
  // Flushes and closes the file; false where either failed, or any step
  // before.
  bool close();

  bool ok() const { return reason_.empty(); }
  // What failed, in the system's words ("No space left on device"); empty
  // while nothing has.
  const std::string& reason() const { return reason_; }

 private:
  bool check(bool done);

  std::ofstream file_;
  std::string reason_;
};

// A new file `name` of `size` bytes, all 0: the end is reached by seeking
// and writing the last byte, so where the file system allows, the file
// takes no space until it is written. Empty where done, else the reason.
std::string make_file(const std::string& name, std::uint64_t size);

// `n` bytes written to a new file `name`. Empty where done, else the
// reason.
std::string write_file(const std::string& name, const unsigned char* bytes,
                       std::size_t n);

}  // namespace files
}  // namespace tolmaven

#endif
