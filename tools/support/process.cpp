// Test support for running programs: child processes, whole files, scratch
// folders and the help files the build ships.
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The VmHWM of a running process in KiB, -1 once it has ended.
long peak_resident_kib(pid_t pid) {
    // A line such as "VmHWM:   5120 kB" gives 5120, as strtol skips the blanks and stops at the
    // unit. A process that has ended but is not yet reaped has no such line.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Waits for a child up to a limit, killing it past the limit; with peak_kib,
// follows its peak resident memory meanwhile.
int wait_for(child& c, std::chrono::milliseconds limit, long* peak_kib) {
    // Covers a child that failed to start and one already waited for.
    if (c.pid <= 0) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            break;
        }
        // Any error but an interruption means there is no such child to wait for, so its pid is
        // forgotten.
        if (r < 0 && errno != EINTR) {
            c.pid = -1;
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            // Blocks until the killed child is reaped, so no zombie stays behind; the status then
            // reports SIGKILL.
            waitpid(c.pid, &status, 0);
            break;
        }
        if (peak_kib) {
            *peak_kib = std::max(*peak_kib, peak_resident_kib(c.pid));
        }
        // Shorter steps while measuring: the kernel keeps the peak itself, so only growth after
        // the last reading can be missed.
        std::this_thread::sleep_for(peak_kib ? 2ms : 10ms);
    }
    // Once reaped, the number may be given to another process, so it must not be used for a later
    // kill.
    c.pid = -1;
    // Puts both kinds of ending in one number, as shells do: exit code 3 gives 3, death by SIGKILL
    // (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's side of start_child: its streams, environment and limits,
// then the program.
[[noreturn]] void run_child(std::vector<char*>& argv, const env_change& env, const std::string& out,
                            const std::string& err, const std::string& cwd, int keep_fd,
                            pid_t parent) {
    // The streams are opened before the changes of user and folder below, so relative paths count
    // from the parent's folder and the files are opened with its rights.
    int o = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.empty() ? "/dev/null" : err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) {
        _exit(127);
    }
    dup2(o, 1);
    dup2(e, 2);
    int in = open(env.input.empty() ? "/dev/null" : env.input.c_str(), O_RDONLY);
    if (in < 0) {
        _exit(127);
    }
    dup2(in, 0);
    if (keep_fd >= 0) {
        // Clears close-on-exec for this one descriptor, so that it stays open in the program.
        fcntl(keep_fd, F_SETFD, 0);
    }
    // Removal comes before setting, so a name in both lists ends up set.
    for (const auto& name : env.unset) {
        unsetenv(name.c_str());
    }
    for (const auto& [name, value] : env.set) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (env.stack_kib > 0) {
        const rlim_t bytes = static_cast<rlim_t>(env.stack_kib) * 1024;
        // Sets the soft and the hard limit alike, so an ordinary program can't raise its own limit
        // again.
        const rlimit stack{bytes, bytes};
        setrlimit(RLIMIT_STACK, &stack);
    }
    if (env.file_bytes > 0) {
        // Ignored, the signal leaves the write to fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = static_cast<rlim_t>(env.file_bytes);
        const rlimit size{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &size);
    }
    constexpr uid_t nobody = 65534;
    // The order matters: groups, then group, then user. After setuid has given up root, the other
    // two would be refused. A test not running as root has nothing to give up and skips this.
    if (env.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        _exit(126);
    }
    // Comes after the change of user, so that user must be able to enter the folder.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
        _exit(127);
    }
    // The child ends with the test that started it, even when the test
    // is killed for taking too long. Set last: a change of user clears it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        // Also taken when the parent ended before prctl was in force, since its death would then
        // send no signal.
        _exit(127);
    }
    // Looks the program up on PATH as it stands after the changes above, so a PATH in env.set
    // decides which one runs.
    execvp(argv[0], argv.data());
    _exit(127);
}

} // namespace

// Returns only when the child has reached its exec or ended, so a signal sent right afterwards
// meets the program and not the setup in run_child. A failed exec isn't reported here: it shows as
// status 127 from finish_child.
child start_child(const std::vector<std::string>& args, const env_change& env,
                  const std::string& out, const std::string& err, const std::string& cwd,
                  int keep_fd) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Closed by the exec: reading it to its end waits for the exec.
    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t parent = getpid();
    child c;
    c.pid = fork();
    if (c.pid == 0) {
        close(exec_pipe[0]);
        run_child(argv, env, out, err, cwd, keep_fd, parent);
    }
    // The parent must give up its own write end, or the read below would wait on it for ever.
    close(exec_pipe[1]);
    char ignored;
    // Nothing is ever written: read returns 0 when the child's end closes. Only an interrupted
    // read is repeated.
    while (c.pid > 0 && read(exec_pipe[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(exec_pipe[0]);
    return c;
}

int finish_child(child& c, std::chrono::milliseconds limit) {
    return wait_for(c, limit, nullptr);
}

int finish_child_measured(child& c, std::chrono::milliseconds limit, long& peak_kib) {
    // Stays -1 when the child ends before the first reading.
    peak_kib = -1;
    return wait_for(c, limit, &peak_kib);
}

// Runs a program to its end, for at most a minute, and returns its standard output; the error
// stream goes to /dev/null. Calls with the same dir share cmd.out, so each one overwrites the
// last.
std::string output_of(const std::vector<std::string>& args, const env_change& env,
                      const std::string& dir, int& status) {
    std::string out = dir + "/cmd.out";
    child c = start_child(args, env, out, "");
    status = finish_child(c, 60s);
    return read_whole_file(out);
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start_pos = 0;
    while (start_pos <= p.size()) {
        size_t end = p.find(':', start_pos);
        // Without a further colon the length is npos, which takes the rest of the string.
        std::string dir = p.substr(start_pos, end == std::string::npos ? end : end - start_pos);
        dir += '/';
        dir += name;
        // An empty entry in PATH leaves just "/" and the name, exactly name.size() + 1 characters,
        // and is passed over.
        if (dir.size() > name.size() + 1 && access(dir.c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start_pos = end + 1;
    }
    return false;
}

std::string asan_options_with(const std::string& more) {
    const char* old = std::getenv("ASAN_OPTIONS");
    // Keeps the options already set and adds the new ones after a colon, the separator of that
    // variable.
    return old ? std::string(old) + ":" + more : more;
}

bool checker_report(const std::string& err) {
    return err.find("ERROR: AddressSanitizer") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos ||
           err.find("runtime error") != std::string::npos;
}

// A file that can't be opened gives "", the same as an empty one; start_web_server can thus poll
// for output without a test of its own.
std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole_file(const std::string& path, const std::string& bytes) {
    // The stream lives only for this statement, so the bytes are written out and the file closed
    // before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string make_temp_dir() {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) {
        base = "/tmp";
    }
    std::string tmpl = base + "/curvana-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable copy ending in a zero byte. The
    // result is "" when the folder could not be made.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* d = mkdtemp(buf.data());
    return d ? std::string(d) : std::string();
}

std::string shipped_help(const std::string& name) {
    return read_whole_file(std::string(CURVANA_SOURCE_DIR) + "/help/" + name);
}

// Copies the built .hlp files, replacing those already in dir. Failures to open the build folder
// or to copy go into ec and are not passed on, so a caller notices them only by the files not
// being there.
void copy_help_files_to(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CURVANA_BUILD_DIR, ec)) {
        if (entry.path().extension() == ".hlp") {
            fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        }
    }
}
