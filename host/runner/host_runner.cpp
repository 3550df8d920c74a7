// host-runner: the last step of run.sh, which execs it, so that this process is the one its caller
// knows as run.sh (a kill of run.sh, timeout, an IDE's stop button, a service manager).
//
//   host-runner HOST [ARGUMENT]...
//
// Starts HOST (the build's run-host) with the arguments, waits for it, and ends with its status; a
// host that ends with 75 (the controller's reset) is started again with the same arguments.
//
// A SIGINT, SIGTERM or SIGHUP that this process gets is passed on to the host as it is, but one:
// the terminal's own SIGINT (a Ctrl-C typed there), which the system sends to the terminal's
// foreground process group. The host is in this process's group, so it got that one itself, and a
// copy would be a second request. The system says which it was (si_code SI_KERNEL for the
// terminal's, SI_USER or SI_QUEUE for one a program sent), so no guess is made from the groups.
// A signal ignored as this process began (a script's background job, nohup) stays ignored, in the
// host too; the others are the host's as the system has them by default.
//
// Where this process is killed outright (SIGKILL) while the host runs, the host gets a SIGHUP, as
// from a closed terminal: it saves what changed and ends, and holds no data directory for long.
//
// The status, as run.sh's: the host's own (128 + N where signal N ended it); but where a signal came
// here and the host then ended by it, well (0) or for a reset, that signal's (the one who sent it
// asked for the stop), and no host starts again.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStopping[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kStoppingCount = sizeof kStopping / sizeof kStopping[0];
// The controller asked for a reset: the host saved what changed and ends to be started again.
constexpr int kRestart = 75;

// 128 + the first stopping signal that came here, or 0.
volatile sig_atomic_t stopped = 0;
// The first stopping signal that came here, or 0.
volatile sig_atomic_t first_signal = 0;
// The host while it runs (not yet reaped), or 0.
volatile sig_atomic_t host = 0;

void OnStop(int number, siginfo_t* info, void*) {
  int saved = errno;
  if (stopped == 0) {
    stopped = 128 + number;
    first_signal = number;
  }
  bool from_terminal = number == SIGINT && info != nullptr && info->si_code == SI_KERNEL;
  if (host > 0 && !from_terminal) {
    kill(static_cast<pid_t>(host), number);
  }
  errno = saved;
}

void Say(const char* text) {
  // Nothing is left to tell a lost line to.
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// One line, and the end: _exit, as a child of the fork must not run what its parent's exit runs.
[[noreturn]] void Fail(const char* what, int error) {
  std::fprintf(stderr, "Error: the host could not be started: %s (%s).\n", what, std::strerror(error));
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: host-runner HOST [ARGUMENT]...\n", stderr);
    return 2;
  }
  sigset_t stopping, original;
  sigemptyset(&stopping);
  for (int number : kStopping) {
    sigaddset(&stopping, number);
  }
  sigprocmask(SIG_SETMASK, nullptr, &original);
  // The signals this process takes: those not ignored as it began.
  bool taken[kStoppingCount] = {};
  for (size_t i = 0; i < kStoppingCount; i++) {
    struct sigaction was {};
    if (sigaction(kStopping[i], nullptr, &was) == 0 && was.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction on {};
    on.sa_sigaction = OnStop;
    on.sa_flags = SA_SIGINFO | SA_RESTART;
    on.sa_mask = stopping;
    taken[i] = sigaction(kStopping[i], &on, nullptr) == 0;
  }
  pid_t self = getpid();
  for (;;) {
    if (stopped != 0) {
      return stopped;
    }
    // A signal while the host is being started waits until it can be passed on to it.
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    pid_t child = fork();
    if (child < 0) {
      Fail("no new process", errno);
    }
    if (child == 0) {
      for (size_t i = 0; i < kStoppingCount; i++) {
        if (taken[i]) {
          signal(kStopping[i], SIG_DFL);
        }
      }
      prctl(PR_SET_PDEATHSIG, SIGHUP);
      if (getppid() != self) {
        // This process was gone before the child could ask for the SIGHUP.
        raise(SIGHUP);
      }
      sigprocmask(SIG_SETMASK, &original, nullptr);
      execv(argv[1], argv + 1);
      Fail(argv[1], errno);
    }
    host = child;
    sigprocmask(SIG_SETMASK, &original, nullptr);
    // Waited for without reaping it, so that a signal never goes to an id the system gave away.
    siginfo_t ended {};
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0) {
      if (errno != EINTR) {
        Fail("its end could not be waited for", errno);
      }
    }
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    host = 0;
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &original, nullptr);
    int status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    if (stopped != 0) {
      // The host's end stands where the signal cut short what its stop waited on (status 1).
      bool well = status == 128 + first_signal || status == kRestart || status == 0;
      return well ? stopped : status;
    }
    if (status != kRestart) {
      return status;
    }
    Say("Restarting the controller...\n");
  }
}
