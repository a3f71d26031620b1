#include "EngineThread.h"

#include <angelscript.h>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#else
#include <sys/mman.h>
#endif
#ifdef __linux__
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <climits>
#endif

#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr size_t kGuardSize = 64 * 1024;
// Twice the most any construct was seen to take per nesting level, and room
// for everything that does not nest.
constexpr size_t kStackPerLevel = 8 * 1024;
constexpr size_t kCallerMargin = 1024 * 1024;
// How long a side spins before it sleeps: long enough to cover the gap
// between a build and the next check's reset, which includes loading the
// sections (a 20-file project takes 0.4 ms), since waking a sleeping thread
// costs tens of microseconds on a virtual machine; short enough to cost
// nothing while an editor is idle. With one CPU to run on (by affinity or
// by the control group's quota), the side that spins only keeps the other
// from running, so both sleep at once.
constexpr auto kSpinTime = std::chrono::microseconds(2000);

// CPUs' worth of time the process may use by its control group's quota
// (cgroup v2, then v1), or 0 when there is no quota.
double CpuQuota() {
  double quota = 0, period = 0;
  if (FILE* file = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    if (std::fscanf(file, "%lf %lf", &quota, &period) != 2) quota = 0;
    std::fclose(file);
  } else if (FILE* file = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "r")) {
    if (std::fscanf(file, "%lf", &quota) != 1) quota = 0;
    std::fclose(file);
    if (FILE* file = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "r")) {
      if (std::fscanf(file, "%lf", &period) != 1) period = 0;
      std::fclose(file);
    }
  }
  return quota > 0 && period > 0 ? quota / period : 0;
}

bool CanSpin() {
#ifdef __linux__
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2) return false;
#else
  if (std::thread::hardware_concurrency() < 2) return false;
#endif
  double quota = CpuQuota();
  return quota == 0 || quota >= 2;
}

// Sleeps while `word` holds `expected` (or until woken), and wakes all that
// sleep on `word`: each system's own address wait. libstdc++'s atomic wait
// is not used where it has no futex, since its fallback can miss a wake-up.
void SleepWhile(std::atomic<unsigned>& word, unsigned expected) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<unsigned*>(&word), FUTEX_WAIT_PRIVATE,
          expected, nullptr, nullptr, 0);
#elif defined(_WIN32)
  WaitOnAddress(&word, &expected, sizeof expected, INFINITE);
#else
  word.wait(expected);
#endif
}

void WakeAll(std::atomic<unsigned>& word) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<unsigned*>(&word), FUTEX_WAKE_PRIVATE,
          INT_MAX, nullptr, nullptr, 0);
#elif defined(_WIN32)
  WakeByAddressAll(&word);
#else
  word.notify_all();
#endif
}

// One spin's pause: lets the other hardware thread of the core run.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// Waits until `word` is no longer `from`, spinning first, then sleeping with
// `asleep` set so that the other side knows to wake us.
unsigned WaitWhile(std::atomic<unsigned>& word, unsigned from,
                   std::atomic<bool>& asleep, bool spin) {
  auto deadline = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned spins = 0; spin; spins++) {
    unsigned now = word.load(std::memory_order_acquire);
    if (now != from) return now;
    if ((spins & 255) == 255 && std::chrono::steady_clock::now() > deadline)
      break;
    CpuRelax();
  }
  for (;;) {
    asleep.store(true);
    unsigned now = word.load();
    if (now != from) {
      asleep.store(false);
      return now;
    }
    SleepWhile(word, from);
    asleep.store(false);
  }
}

void Publish(std::atomic<unsigned>& word, unsigned value,
             std::atomic<bool>& otherAsleep) {
  word.store(value);
  if (otherAsleep.load()) WakeAll(word);
}

// The lowest address of the calling thread's stack, or null if unknown.
char* CallerStackLimit() {
#if defined(_WIN32)
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  // The lowest pages are the guard the system moves down as the stack grows.
  return low ? reinterpret_cast<char*>(low) + 64 * 1024 : nullptr;
#elif defined(__APPLE__)
  pthread_t self = pthread_self();
  return static_cast<char*>(pthread_get_stackaddr_np(self)) - pthread_get_stacksize_np(self);
#else
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return nullptr;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return static_cast<char*>(low);
#endif
}

}  // namespace

bool EngineThread::FitsCallerStack(long nesting) {
#ifdef TOLVI_BENCH_CALLER_STACK
  return true;  // bench/ builds this to measure what the hand-off costs
#endif
#ifdef __EMSCRIPTEN__
  return true;  // one thread, whose stack the instance's memory holds
#endif
  if (nesting == kUnbounded) return false;
  thread_local char* const limit = CallerStackLimit();
  char here;
  if (limit == nullptr || &here < limit) return false;
  size_t left = static_cast<size_t>(&here - limit);
  return left > kCallerMargin + static_cast<size_t>(nesting) * kStackPerLevel;
}

#ifdef _WIN32
void EngineThread::StartThread() {
  spin = CanSpin();
  // The stack is reserved, not committed; Windows keeps a guard page below
  // the committed part of every stack.
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(kStackSize),
                                    &EngineThread::Start, this,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0)
    throw std::system_error(errno, std::generic_category(),
                            "cannot start the engine thread");
  thread = reinterpret_cast<void*>(handle);
  started = true;
}

EngineThread::~EngineThread() {
  if (!started) return;
  Publish(state, kStop, workerAsleep);
  WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread));
}

unsigned __stdcall EngineThread::Start(void* self) {
  static_cast<EngineThread*>(self)->Loop();
  return 0;
}
#else
void EngineThread::StartThread() {
  // The stack is reserved, not committed: only the pages a deep script
  // touches cost memory. A guard region below it turns an overflow into a
  // fault rather than a write into other memory.
#ifndef MAP_NORESERVE
#define MAP_NORESERVE 0
#endif
#ifndef MAP_STACK
#define MAP_STACK 0
#endif
  stack = mmap(nullptr, kStackSize + kGuardSize, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) throw std::bad_alloc();
  mprotect(stack, kGuardSize, PROT_NONE);

  spin = CanSpin();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, static_cast<char*>(stack) + kGuardSize,
                        kStackSize);
  int error = pthread_create(&thread, &attributes, &EngineThread::Start, this);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    munmap(stack, kStackSize + kGuardSize);
    stack = nullptr;
    throw std::system_error(error, std::generic_category(),
                            "cannot start the engine thread");
  }
  started = true;
}

EngineThread::~EngineThread() {
  if (!started) return;
  Publish(state, kStop, workerAsleep);
  pthread_join(thread, nullptr);
  munmap(stack, kStackSize + kGuardSize);
}

void* EngineThread::Start(void* self) {
  static_cast<EngineThread*>(self)->Loop();
  return nullptr;
}
#endif

void EngineThread::Loop() {
  for (;;) {
    unsigned now = state.load(std::memory_order_acquire);
    while (now != kPosted && now != kStop)
      now = WaitWhile(state, now, workerAsleep, spin);
    if (now == kStop) return;
    try {
      job(jobArg);
    } catch (...) {
      failure = std::current_exception();
    }
    // The engine keeps data for each thread that used it, freed only while
    // an engine still exists: free this thread's now, not at its end.
    asThreadCleanup();
    Publish(state, kDone, callerAsleep);
  }
}

void EngineThread::RunJob(void (*work)(void*), void* arg) {
  if (!started) StartThread();
  job = work;
  jobArg = arg;
  failure = nullptr;
  Publish(state, kPosted, workerAsleep);
  WaitWhile(state, kPosted, callerAsleep, spin);
  state.store(kIdle, std::memory_order_relaxed);
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}
