// The .Call routine of the file job's steps (upfirdn_sigmf()), which read,
// decode, filter, encode and write a run of ranges through buffers made
// once for the run, over the codec of core/sample_formats.h, writing
// through the checked output of core/checked_files.h. Every
// allocation through R runs under the unwind protection (r_safe.h), and so
// does every call into R while buffers or files are held, so that a failed
// allocation, an error or an interrupt releases them on its way out.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "call_routines.h"
#include "core/checked_files.h"
#include "core/codes.h"
#include "core/fft_filter.h"
#include "core/kernels.h"
#include "core/upfirdn_windows.h"
#include "core/sample_formats.h"
#include "argument_checks.h"
#include "r_safe.h"
#include "upfirdn_vectors.h"

namespace {

// What went wrong with one of the job's files, for R to word: the
// core::FileProblem, the file, 1 for the input, 2 for the output, and the
// system's reason where it gave one.
struct FileFailure {
  int problem;
  int file;
  std::string reason;
};

using tolmaven::samples::Layout;

// The fields of a layout vector.
constexpr std::size_t kLayoutFields = 0 TOLMAVEN_LAYOUT_FIELDS(TOLMAVEN_COUNT_CODE);

// One step, a row of the plan (core::PlanColumn): outputs first .. first +
// count - 1 of the whole, written from the output's sample `at` on (at =
// first, or first less the outputs a resampling drops for its delay),
// computed from the window of input samples they take
// (core/upfirdn_windows.h); progress is reported after it where `report`
// is set.
struct Step {
  std::size_t first, count, at;
  bool report;
  tolmaven::core::UpfirdnWindow window;
};

// The taps, the rates and how the outputs are computed (core::Method).
struct Filter {
  const double* h;
  std::size_t m;
  bool complex;
  std::size_t up, down;
  int method;
};

// A run of steps: the two data files, open for the whole run, and the
// buffers, sized for the largest step and reused by every step.
class FileJob {
 public:
  FileJob(const std::string& in_name, const Layout& from,
          const std::string& out_name, const Layout& to, const Filter& filter)
      : from_(from), to_(to),
        filter_(filter), y_doubles_(from.parts == 2 || filter.complex ? 2 : 1),
        in_(in_name, std::ios::binary), out_(out_name, true) {
    if (!in_) throw FileFailure{tolmaven::core::kFileNotOpened, 1, ""};
    if (!out_.ok()) throw FileFailure{tolmaven::core::kFileNotOpened, 2, out_.reason()};
  }

  void reserve(std::size_t most_in, std::size_t most_out) {
    in_bytes_.resize(most_in * from_.sample_bytes());
    window_.resize(most_in * from_.channels * from_.parts);
    outputs_.resize(most_out * to_.channels * y_doubles_);
    out_bytes_.resize(most_out * to_.sample_bytes());
  }

  // Runs step s; false, with nothing written, where the output's type
  // cannot hold an output, `unfit` then that value and `problem` why
  // (core::SampleProblem).
  bool run(const Step& s, double& unfit, int& problem) {
    const std::size_t n = s.window.size, count = s.count;
    // No outputs: nothing to read or write, however many channels.
    if (count == 0) return true;
    read(s.window.start, n);
    for (std::size_t c = 0; c < from_.channels; ++c) {
      filter(window_.data() + c * n * from_.parts, n, s.first - s.window.shift, count,
             outputs_.data() + c * count * y_doubles_);
    }
    tolmaven::samples::Misfit misfit;
    const std::size_t bad = tolmaven::samples::encode(
        to_.format, outputs_.data(), y_doubles_ == 2, count, to_.channels,
        to_.parts, out_bytes_.data(), misfit);
    if (bad < count * to_.channels) {
      unfit = outputs_[y_doubles_ == 2 ? 2 * bad + misfit.part : bad];
      problem = misfit.problem;
      return false;
    }
    if (!out_.write_at(static_cast<std::uint64_t>(s.at) * to_.sample_bytes(),
                       out_bytes_.data(), count * to_.sample_bytes())) {
      throw FileFailure{tolmaven::core::kFileNotWritten, 2, out_.reason()};
    }
    return true;
  }

  // Flushes and closes the output, whose last writes may fail only now.
  void finish() {
    if (!out_.close()) throw FileFailure{tolmaven::core::kFileNotWritten, 2, out_.reason()};
  }

 private:
  // Outputs first .. first + count - 1 of the window x of n samples into
  // y, by the filter's method.
  void filter(const double* x, std::size_t n, std::size_t first, std::size_t count,
              double* y) {
    namespace core = tolmaven::core;
    const bool x_complex = from_.parts == 2;
    const std::size_t h_doubles = filter_.m * (filter_.complex ? 2 : 1);
    if (!core::fft_chosen(filter_.method, n, filter_.m, filter_.up, filter_.down, x_complex,
                          filter_.complex, x, n * from_.parts, filter_.h, h_doubles)) {
      core::upfirdn(x, n, x_complex, filter_.h, filter_.m, filter_.complex,
                    static_cast<double>(filter_.up), static_cast<double>(filter_.down),
                    first, count, y);
      return;
    }
    core::FftFilter fft(x, n, x_complex, filter_.h, filter_.m, filter_.complex, filter_.up,
                        filter_.down);
    if (!fft.ready()) throw tolmaven::FftBuffersShort();
    fft.run(first, count, y);
  }

  // Samples start .. start + n - 1 of the input, decoded into the window.
  void read(std::size_t start, std::size_t n) {
    const std::size_t bytes = n * from_.sample_bytes();
    in_.seekg(static_cast<std::streamoff>(start * from_.sample_bytes()));
    in_.read(reinterpret_cast<char*>(in_bytes_.data()), static_cast<std::streamsize>(bytes));
    if (static_cast<std::size_t>(in_.gcount()) != bytes) {
      throw FileFailure{tolmaven::core::kFileEnded, 1};
    }
    tolmaven::samples::decode(from_.format, in_bytes_.data(), n, from_.channels,
                              from_.parts, window_.data());
  }

  const Layout from_, to_;
  const Filter filter_;
  const std::size_t y_doubles_;
  std::ifstream in_;
  tolmaven::files::CheckedOutput out_;
  std::vector<unsigned char> in_bytes_, out_bytes_;
  std::vector<double> window_, outputs_;
};

// The job of tolmaven_upfirdn_file(), below.
SEXP run_file_job(SEXP files, SEXP layouts, SEXP h, SEXP rates, SEXP samples, SEXP method,
                  SEXP plan, SEXP progress) {
  namespace core = tolmaven::core;
  h = tolmaven::materialized(h);
  const bool h_complex = TYPEOF(h) == CPLXSXP;
  const Filter filter{h_complex ? reinterpret_cast<const double*>(COMPLEX(h)) : REAL(h),
                      static_cast<std::size_t>(Rf_xlength(h)), h_complex,
                      core::whole_factor(REAL(rates)[0]), core::whole_factor(REAL(rates)[1]),
                      Rf_asInteger(method)};
  const core::UpfirdnGrid grid(filter.m, filter.up, filter.down);
  const std::size_t n = core::whole_factor(Rf_asReal(samples));
  const std::size_t steps = Rf_nrows(plan);
  const double* columns = REAL(plan);
  auto step_at = [=](std::size_t i) {
    const auto column = [=](core::PlanColumn c) { return columns[c * steps + i]; };
    const std::size_t first = static_cast<std::size_t>(column(core::kPlanFirst));
    const std::size_t count = static_cast<std::size_t>(column(core::kPlanCount));
    const std::size_t at = static_cast<std::size_t>(column(core::kPlanAt));
    return Step{first, count, at, column(core::kPlanReport) != 0,
                core::window_of(grid, first, count, n)};
  };
  FileJob job(CHAR(STRING_ELT(files, 0)), tolmaven::samples::layout_of(REAL(layouts)),
              CHAR(STRING_ELT(files, 1)), tolmaven::samples::layout_of(REAL(layouts) + kLayoutFields),
              filter);
  std::size_t most_in = 0, most_out = 0;
  for (std::size_t i = 0; i < steps; ++i) {
    const Step step = step_at(i);
    most_in = std::max(most_in, step.window.size);
    most_out = std::max(most_out, step.count);
  }
  job.reserve(most_in, most_out);
  for (std::size_t i = 0; i < steps; ++i) {
    if (i > 0) tolmaven::check_interrupt();
    const Step step = step_at(i);
    double unfit = 0;
    int problem = 0;
    if (!job.run(step, unfit, problem)) {
      Rcpp::NumericVector value = tolmaven::unfilled(2);
      value[0] = unfit;
      value[1] = problem;
      return value;
    }
    if (step.report && progress != R_NilValue) tolmaven::call_function(progress);
  }
  job.finish();
  return R_NilValue;
}

}  // namespace

// Runs the steps of `plan` (a matrix of the columns of core::PlanColumn, a
// row a step) from the data file files[1] (of `samples` samples, of the
// sample type of the first layout in `layouts`) into the existing data
// file files[2] (the second layout), with the taps h and the rates c(up,
// down), by the core::Method `method`, calling `progress` after each step
// that says so. NULL when done; where the output's type cannot hold an
// output, c(that value, core::SampleProblem) instead, and the steps stop;
// where a file fails, list(core::FileProblem, 1 for the input or 2 for the
// output, the system's reason or ""), the files closed; where the FFT path
// has no memory for its buffers, c(0, core::kNoMemory), an integer vector.
extern "C" SEXP tolmaven_upfirdn_file(SEXP files, SEXP layouts, SEXP h, SEXP rates,
                                      SEXP samples, SEXP method, SEXP plan,
                                      SEXP progress) {
  BEGIN_RCPP
  try {
    return run_file_job(files, layouts, h, rates, samples, method, plan, progress);
  } catch (const FileFailure& failure) {
    return Rcpp::unwindProtect([&] {
      SEXP report = PROTECT(Rf_allocVector(VECSXP, 3));
      SET_VECTOR_ELT(report, 0, Rf_ScalarInteger(failure.problem));
      SET_VECTOR_ELT(report, 1, Rf_ScalarInteger(failure.file));
      SET_VECTOR_ELT(report, 2, Rf_mkString(failure.reason.c_str()));
      UNPROTECT(1);
      return report;
    });
  } catch (const tolmaven::FftBuffersShort&) {
    return tolmaven::bad_argument(0, tolmaven::core::kNoMemory);
  }
  END_RCPP
}

