// The .Call routine of the file job's steps (upfirdn_sigmf()), which read,
// decode, filter, encode and write a run of ranges through buffers made
// once for the run, over the codec of core/sample_formats.h. Every
// allocation through R runs under the unwind protection (r_safe.h), and so
// does every call into R while buffers or files are held, so that a failed
// allocation, an error or an interrupt releases them on its way out.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "call_routines.h"
#include "core/kernels.h"
#include "core/sample_formats.h"
#include "r_safe.h"

namespace {

// Stops for the data file `name`, which did what `what` says.
[[noreturn]] void stop_for(const std::string& name, const char* what) {
  Rcpp::stop("The SigMF data file '" + name + "' " + what + ".");
}

// A data file's sample type: Format with the parts of a sample (2 where
// complex) and the channels.
struct Layout {
  tolmaven::samples::Format format;
  std::size_t parts;
  std::size_t channels;
  std::size_t sample_bytes() const {
    return static_cast<std::size_t>(format.size) * parts * channels;
  }
};

// c(kind, size, big, complex, channels) from d on, as R's layout gives them.
Layout layout_of(const double* d) {
  const tolmaven::samples::Format f{static_cast<int>(d[0]), static_cast<int>(d[1]),
                                    d[2] != 0};
  return Layout{f,
                d[3] != 0 ? std::size_t(2) : std::size_t(1),
                static_cast<std::size_t>(d[4])};
}

// One step, a row of the plan: outputs first .. first + count - 1 of the
// whole, written from byte first * (output's sample bytes) on, computed as
// outputs from `window_first` on of the window of `size` samples from input
// sample `start`; progress is reported after it where `report` is set.
struct Step {
  double start, size, window_first, first, count, report;
};

// The taps and rates, as the kernel takes them.
struct Filter {
  const double* h;
  std::size_t m;
  bool complex;
  double up, down;
};

// A run of steps: the two data files, open for the whole run, and the
// buffers, sized for the largest step and reused by every step.
class FileJob {
 public:
  FileJob(const std::string& in_name, const Layout& from,
          const std::string& out_name, const Layout& to, const Filter& filter)
      : in_name_(in_name), out_name_(out_name), from_(from), to_(to),
        filter_(filter), y_doubles_(from.parts == 2 || filter.complex ? 2 : 1),
        in_(in_name, std::ios::binary),
        out_(out_name, std::ios::binary | std::ios::in | std::ios::out) {
    if (!in_) stop_for(in_name_, "cannot be opened");
    if (!out_) stop_for(out_name_, "cannot be opened");
  }

  void reserve(std::size_t most_in, std::size_t most_out) {
    in_bytes_.resize(most_in * from_.sample_bytes());
    window_.resize(most_in * from_.channels * from_.parts);
    outputs_.resize(most_out * to_.channels * y_doubles_);
    out_bytes_.resize(most_out * to_.sample_bytes());
  }

  // Runs step s; false, with nothing written, where the output's type
  // cannot hold an output, `unfit` then that value.
  bool run(const Step& s, double& unfit) {
    const std::size_t n = s.size, count = s.count;
    read(s.start, n);
    for (std::size_t c = 0; c < from_.channels; ++c) {
      tolmaven::core::upfirdn(window_.data() + c * n * from_.parts, n, from_.parts == 2,
                              filter_.h, filter_.m, filter_.complex, filter_.up,
                              filter_.down, static_cast<std::size_t>(s.window_first),
                              count, outputs_.data() + c * count * y_doubles_);
    }
    std::size_t bad_part = 0;
    const std::size_t bad = tolmaven::samples::encode(
        to_.format, outputs_.data(), y_doubles_ == 2, count, to_.channels,
        to_.parts, out_bytes_.data(), bad_part);
    if (bad < count * to_.channels) {
      unfit = outputs_[y_doubles_ == 2 ? 2 * bad + bad_part : bad];
      return false;
    }
    out_.seekp(static_cast<std::streamoff>(s.first * to_.sample_bytes()));
    out_.write(reinterpret_cast<const char*>(out_bytes_.data()),
               static_cast<std::streamsize>(count * to_.sample_bytes()));
    if (!out_.flush()) stop_for(out_name_, "could not be written");
    return true;
  }

 private:
  // Samples start .. start + n - 1 of the input, decoded into the window.
  void read(double start, std::size_t n) {
    const std::size_t bytes = n * from_.sample_bytes();
    in_.seekg(static_cast<std::streamoff>(start * from_.sample_bytes()));
    in_.read(reinterpret_cast<char*>(in_bytes_.data()), static_cast<std::streamsize>(bytes));
    if (static_cast<std::size_t>(in_.gcount()) != bytes) {
      stop_for(in_name_, "ended before the samples to read");
    }
    tolmaven::samples::decode(from_.format, in_bytes_.data(), n, from_.channels,
                              from_.parts, window_.data());
  }

  const std::string in_name_, out_name_;
  const Layout from_, to_;
  const Filter filter_;
  const std::size_t y_doubles_;
  std::ifstream in_;
  std::fstream out_;
  std::vector<unsigned char> in_bytes_, out_bytes_;
  std::vector<double> window_, outputs_;
};

}  // namespace

// Runs the steps of `plan` (a matrix of the columns of Step, a row a step)
// from the data file files[1] (of the sample type layouts[1:5]) into the
// existing data file files[2] (layouts[6:10]), with the taps h and the
// rates c(up, down), calling `progress` after each step that says so.
// NULL when done; where the output's type cannot hold an output, that
// value (a double) instead, and the steps stop.
extern "C" SEXP tolmaven_upfirdn_file(SEXP files, SEXP layouts, SEXP h,
                                      SEXP rates, SEXP plan, SEXP progress) {
  BEGIN_RCPP
  h = tolmaven::materialized(h);
  const bool h_complex = TYPEOF(h) == CPLXSXP;
  const Filter filter{h_complex ? reinterpret_cast<const double*>(COMPLEX(h)) : REAL(h),
                      static_cast<std::size_t>(Rf_xlength(h)), h_complex,
                      REAL(rates)[0], REAL(rates)[1]};
  const std::size_t steps = Rf_nrows(plan);
  const double* columns = REAL(plan);
  auto step_at = [=](std::size_t i) {
    return Step{columns[i], columns[steps + i], columns[2 * steps + i],
                columns[3 * steps + i], columns[4 * steps + i], columns[5 * steps + i]};
  };
  FileJob job(CHAR(STRING_ELT(files, 0)), layout_of(REAL(layouts)),
              CHAR(STRING_ELT(files, 1)), layout_of(REAL(layouts) + 5), filter);
  std::size_t most_in = 0, most_out = 0;
  for (std::size_t i = 0; i < steps; ++i) {
    most_in = std::max(most_in, static_cast<std::size_t>(step_at(i).size));
    most_out = std::max(most_out, static_cast<std::size_t>(step_at(i).count));
  }
  job.reserve(most_in, most_out);
  for (std::size_t i = 0; i < steps; ++i) {
    if (i > 0) tolmaven::check_interrupt();
    const Step step = step_at(i);
    double unfit = 0;
    if (!job.run(step, unfit)) {
      Rcpp::NumericVector value = tolmaven::unfilled(1);
      value[0] = unfit;
      return value;
    }
    if (step.report != 0 && progress != R_NilValue) tolmaven::call_function(progress);
  }
  return R_NilValue;
  END_RCPP
}
