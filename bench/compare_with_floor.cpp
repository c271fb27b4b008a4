// Times the export against its I/O floor, side by side, with the invoice written to a
// tmpfs and to the disk; counts the system calls of each and the program's instructions
// per position.
// Usage: compare_with_floor PROGRAM FLOOR DATA_FOLDER TMPFS_FOLDER N... [--against OTHER]
//        [--instructions SMALL LARGE] [-- OPTION...]
// For each N, DATA_FOLDER/N holds the tables of an invoice with N positions. A first run
// of the export (also the warm-up: tables into the page cache) tells how many bytes the
// invoice has; after one warm-up of the floor the commands run alternately (A B A B ...,
// or A B C C B A A B C ... with --against) for the rounds, so that all see the same
// machine state, each round once with the invoice on the disk beside the tables and
// once in TMPFS_FOLDER:
//   A: PROGRAM [OPTION...] out.txt    B: FLOOR floor.txt BYTES
//   C: OTHER [OPTION...] other.txt    (another build of the program, to compare with)
// FLOOR (io_floor) reads the same three tables whole and puts a file of the invoice's
// size in place of floor.txt as a careful writer does, syncs included, parsing nothing.
// On a tmpfs a sync costs nothing, so the ratio there is the program's own work; on the
// disk it is what a user waits for. Prints per N and place the median wall times, the
// median and quartiles of the per-round ratios to the floor, nanoseconds per position,
// peak resident memory and the page faults (the median), which unlike the times do not
// depend on what else the machine is doing; a row for A, and one for C. After the rows
// of each N, the system calls of one run of each command, counted by strace in runs of
// their own after the rounds (a traced run is slow, and is not timed): A and C replacing
// the invoice, as in the rounds, and making it where there was none (a first export).
// With --instructions, last, the instructions per position of A (and C), counted by
// valgrind's callgrind, which gives the same count on any machine, however busy: the
// difference between a run at LARGE positions and one at SMALL over the difference of
// positions, so that what a run pays whatever its size drops out. DATA_FOLDER/SMALL and
// DATA_FOLDER/LARGE hold their tables too. Fails, saying so, where strace (or, with
// --instructions, valgrind) is missing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Sample {
  double seconds;
  long peak_kib;
  long page_faults;
};

std::vector<char*> argv_of(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Waits for child and returns its wall time since start, peak resident memory and page
// faults; ends this program if the child failed.
Sample wait_for(pid_t child, std::chrono::steady_clock::time_point start,
                const std::vector<std::string>& arguments, const std::string& folder) {
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "compare_with_floor: %s failed in %s\n", arguments[0].c_str(),
                 folder.c_str());
    std::exit(1);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {elapsed.count(), usage.ru_maxrss, usage.ru_minflt + usage.ru_majflt};
}

// Runs arguments in folder with standard output and standard error to /dev/null.
// posix_spawn, unlike fork, copies no page of this process, so the faults counted are
// the command's own; but the peak memory it reports is this process's.
Sample run(const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = argv_of(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return wait_for(child, start, arguments, folder);
}

// As run, through fork, whose child starts with only this process's few pages of its
// own: its peak memory is the command's.
Sample run_for_peak_memory(const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = argv_of(arguments);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return wait_for(child, start, arguments, folder);
}

// The value below which the given fraction of values lie, the nearest one taken.
double quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

double median(const std::vector<double>& values) { return quantile(values, 0.5); }

long file_size(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    std::fprintf(stderr, "compare_with_floor: no invoice at %s\n", path.c_str());
    std::exit(1);
  }
  return static_cast<long>(status.st_size);
}

// The full name of a command on the PATH; ends this program, saying what the command
// is for, where there is none: a count that cannot be made is no count of zero.
std::string command_on_path(const std::string& name, const char* purpose) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = std::min(folders.find(':'), folders.size());
    const std::string folder(folders.substr(0, colon));
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    folders.remove_prefix(std::min(colon + 1, folders.size()));
  }
  std::fprintf(stderr,
               "compare_with_floor: %s, which %s, is not on the PATH "
               "(scripts/install-deps bench installs it)\n",
               name.c_str(), purpose);
  std::exit(1);
}

// A file's whole text; ends this program if it cannot be read.
std::string text_of(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "compare_with_floor: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::string text;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  std::fclose(file);
  return text;
}

// The system calls of one run of command in folder: strace writes a line for each
// (execve first, exit_group last) to trace. A call that another process of the run
// interrupts takes a second line, "<... read resumed>", which is not another call.
long count_system_calls(const std::string& strace, const std::string& folder,
                        const std::vector<std::string>& command, const std::string& trace) {
  std::vector<std::string> traced = {strace, "-f", "-qq", "-e", "signal=none", "-o", trace};
  traced.insert(traced.end(), command.begin(), command.end());
  run(folder, traced);
  const std::string text = text_of(trace);
  (void)std::remove(trace.c_str());
  long calls = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty() && line.find(" resumed>") == std::string_view::npos) ++calls;
    start = end + 1;
  }
  if (calls == 0) {
    std::fprintf(stderr, "compare_with_floor: strace counted no call of %s in %s\n",
                 command[0].c_str(), folder.c_str());
    std::exit(1);
  }
  return calls;
}

// The instructions one run of command in folder executes, as callgrind counts them: the
// number after "summary:" (or "totals:") in the record it writes.
long long count_instructions(const std::string& valgrind, const std::string& folder,
                             const std::vector<std::string>& command, const std::string& record) {
  std::vector<std::string> counted = {valgrind, "-q", "--tool=callgrind",
                                      "--callgrind-out-file=" + record};
  counted.insert(counted.end(), command.begin(), command.end());
  run(folder, counted);
  const std::string text = text_of(record);
  (void)std::remove(record.c_str());
  for (const char* key : {"\nsummary:", "\ntotals:"}) {
    const std::size_t found = text.find(key);
    if (found != std::string::npos) {
      const long long instructions = std::atoll(text.c_str() + found + std::strlen(key));
      if (instructions > 0) return instructions;
    }
  }
  std::fprintf(stderr, "compare_with_floor: callgrind's record of %s in %s has no total\n",
               command[0].c_str(), folder.c_str());
  std::exit(1);
}

// A count with a comma between thousands, as the documents write figures: 1,028.
std::string with_thousands(long long count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return count < 0 ? "-" + digits : digits;
}

// One program's runs at one size, each beside the floor's run of the same round.
struct Runs {
  std::vector<std::string> command;
  long peak_kib = 0;
  std::vector<double> seconds = {}, ratios = {}, page_faults = {};
  long calls = 0;               // of a run as in the rounds
  long first_export_calls = 0;  // of a run that finds no invoice to replace

  void add(const Sample& sample, const Sample& floor) {
    seconds.push_back(sample.seconds);
    ratios.push_back(sample.seconds / floor.seconds);
    page_faults.push_back(static_cast<double>(sample.page_faults));
  }
};

void print_row(const std::string& label, long positions, std::size_t rounds, const Runs& runs,
               const Runs& floor) {
  const double seconds = median(runs.seconds);
  std::printf("%-14s %10ld %6zu %10.3f %10.3f %6.2f %5.2f-%-6.2f %9.1f %9ld %7.0f %7.0f\n",
              label.c_str(), positions, rounds, seconds * 1e3, median(floor.seconds) * 1e3,
              median(runs.ratios), quantile(runs.ratios, 0.25), quantile(runs.ratios, 0.75),
              seconds * 1e9 / static_cast<double>(positions), runs.peak_kib,
              median(runs.page_faults), median(floor.page_faults));
}

}  // namespace

// The runs of one place the invoice is written to.
struct Place {
  std::string name;    // "disk" or "tmpfs"
  std::string prefix;  // of the outputs' names: none on the disk, beside the tables
  Runs program, against, floor;
};

// The system calls of a build of the program in folder: replacing the invoice a run
// left, as every round does, then a first export, the invoice removed before it.
void count_program_calls(const std::string& strace, const std::string& folder,
                         const std::string& trace, Runs& runs) {
  const std::string& output = runs.command.back();
  const std::string invoice = output.front() == '/' ? output : folder + "/" + output;
  runs.calls = count_system_calls(strace, folder, runs.command, trace);
  if (std::remove(invoice.c_str()) != 0) {
    std::fprintf(stderr, "compare_with_floor: no invoice at %s to remove\n", invoice.c_str());
    std::exit(1);
  }
  runs.first_export_calls = count_system_calls(strace, folder, runs.command, trace);
}

// A place's line of system calls, a run each: "system calls, disk:  program 76 (first
// export 56), floor 37".
void print_calls(const Place& place, bool against) {
  std::printf("system calls, %-6s program %ld (first export %ld)", (place.name + ":").c_str(),
              place.program.calls, place.program.first_export_calls);
  if (against) {
    std::printf(", against %ld (first export %ld)", place.against.calls,
                place.against.first_export_calls);
  }
  std::printf(", floor %ld\n", place.floor.calls);
}

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: compare_with_floor PROGRAM FLOOR DATA_FOLDER TMPFS_FOLDER N... "
                 "[--against OTHER] [--instructions SMALL LARGE] [-- OPTION...]\n");
    return 2;
  }
  const std::string floor = argv[2];
  const std::string data = argv[3];
  const std::string tmpfs = argv[4];
  std::vector<std::string> sizes, options;
  std::string other, small, large;
  for (int i = 5; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      options.assign(argv + i + 1, argv + argc);
      break;
    }
    if (argument == "--against" && i + 1 < argc) {
      other = argv[++i];
    } else if (argument == "--instructions") {
      small = i + 1 < argc ? argv[++i] : "";
      large = i + 1 < argc ? argv[++i] : "";
      if (std::atol(small.c_str()) <= 0 || std::atol(large.c_str()) <= std::atol(small.c_str())) {
        std::fprintf(stderr,
                     "compare_with_floor: --instructions takes two sizes, the smaller "
                     "first\n");
        return 2;
      }
    } else {
      sizes.emplace_back(argument);
    }
  }
  // Both tools are looked for before the first round, not after minutes of them.
  const std::string strace = command_on_path("strace", "counts the system calls");
  const std::string valgrind =
      small.empty() ? "" : command_on_path("valgrind", "counts the instructions");
  const auto command_of = [&options](const std::string& program, const std::string& output) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(output);
    return command;
  };

  std::printf("%-14s %10s %6s %10s %10s %6s %12s %9s %9s %7s %7s\n", "", "positions", "rounds",
              "ms", "floor ms", "ratio", "quartiles", "ns/pos", "peak KiB", "faults", "floor");
  for (const std::string& size : sizes) {
    const long positions = std::atol(size.c_str());
    const std::string folder = data + "/" + size;
    // Many rounds where a run takes a millisecond, six (an even number, for the order
    // of two builds) where it takes a second.
    const auto rounds = static_cast<std::size_t>(std::clamp(2000000L / positions, 6L, 400L));

    std::vector<Place> places = {{"disk", "", {}, {}, {}},
                                 {"tmpfs", tmpfs + "/" + size + "-", {}, {}, {}}};
    for (Place& place : places) {
      // Warm-up: tables into the page cache; the peak memory.
      const std::string& prefix = place.prefix;
      place.program = Runs{command_of(argv[1], prefix + "out.txt")};
      place.program.peak_kib = run_for_peak_memory(folder, place.program.command).peak_kib;
      place.against = Runs{command_of(other, prefix + "other.txt")};
      if (!other.empty()) {
        place.against.peak_kib = run_for_peak_memory(folder, place.against.command).peak_kib;
      }
      const std::string invoice = prefix.empty() ? folder + "/out.txt" : prefix + "out.txt";
      place.floor = Runs{{floor, prefix + "floor.txt", std::to_string(file_size(invoice))}};
      place.floor.peak_kib = run_for_peak_memory(folder, place.floor.command).peak_kib;
    }
    for (std::size_t round = 0; round < rounds; ++round) {
      for (Place& place : places) {
        // With another build, every other round starts with it: a run that follows a
        // large invoice may find the system still busy with that invoice's pages.
        const bool program_first = other.empty() || round % 2 == 0;
        Runs& first = program_first ? place.program : place.against;
        Runs& second = program_first ? place.against : place.program;
        const Sample first_sample = run(folder, first.command);
        const Sample floor_sample = run(folder, place.floor.command);
        first.add(first_sample, floor_sample);
        place.floor.add(floor_sample, floor_sample);
        if (!other.empty()) second.add(run(folder, second.command), floor_sample);
      }
    }
    // The calls, counted in runs of their own now that the rounds are over.
    const std::string trace = tmpfs + "/" + size + "-calls.txt";
    for (Place& place : places) {
      count_program_calls(strace, folder, trace, place.program);
      if (!other.empty()) count_program_calls(strace, folder, trace, place.against);
      place.floor.calls = count_system_calls(strace, folder, place.floor.command, trace);
    }
    for (const Place& place : places) {
      print_row("program " + place.name, positions, rounds, place.program, place.floor);
      if (!other.empty()) {
        print_row("against " + place.name, positions, rounds, place.against, place.floor);
      }
    }
    for (const Place& place : places) print_calls(place, !other.empty());
    // The tmpfs's invoices go: they take memory.
    for (const char* name : {"out.txt", "other.txt", "floor.txt"}) {
      (void)std::remove((tmpfs + "/" + size + "-" + name).c_str());
    }
    std::fflush(stdout);
  }

  if (!small.empty()) {
    const std::string invoice = tmpfs + "/instructions-out.txt";
    const std::string record = tmpfs + "/instructions-callgrind.out";
    // Each run a first export to the tmpfs, so that the two differ only by their
    // positions.
    const auto instructions_at = [&](const std::string& program, const std::string& size) {
      (void)std::remove(invoice.c_str());
      const long long instructions =
          count_instructions(valgrind, data + "/" + size, command_of(program, invoice), record);
      (void)std::remove(invoice.c_str());
      return instructions;
    };
    const long long small_positions = std::atoll(small.c_str());
    const long long large_positions = std::atoll(large.c_str());
    const auto print_per_position = [&](const char* label, const std::string& program) {
      const long long at_small = instructions_at(program, small);
      const long long at_large = instructions_at(program, large);
      const double per_position = static_cast<double>(at_large - at_small) /
                                  static_cast<double>(large_positions - small_positions);
      std::printf(" %s %s (%s - %s)", label, with_thousands(std::llround(per_position)).c_str(),
                  with_thousands(at_large).c_str(), with_thousands(at_small).c_str());
    };
    std::printf("instructions per position (callgrind, %s - %s positions):",
                with_thousands(large_positions).c_str(), with_thousands(small_positions).c_str());
    print_per_position("program", argv[1]);
    if (!other.empty()) {
      std::printf(";");
      print_per_position("against", other);
    }
    std::printf("\n");
  }
  return 0;
}
