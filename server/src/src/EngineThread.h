// Where the engine's work runs. The engine's parser and compiler recurse on
// the native stack, up to about 4 KiB per nesting level: far past the 8 MiB
// of a main thread (4 MiB in a worker thread) for deeply nested code. Work
// whose nesting is counted and fits the calling thread's stack runs there,
// since handing it to another thread costs more than a small check itself;
// deeper work runs on a thread with a large stack while the caller waits.
//
// Building and discarding a module also recurse in ways no count of the code
// bounds: the compiler expands a call's default args in place, so a chain of
// functions whose defaults call the next recurses once per function, as do
// releasing a chain of objects and the destructors it runs. Such work is
// kUnbounded and always runs on the thread.
#pragma once

#ifndef _WIN32
#include <pthread.h>
#endif

#include <atomic>
#include <cstddef>
#include <exception>

class EngineThread {
 public:
  EngineThread() = default;
  ~EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  static constexpr long kUnbounded = -1;

  // Runs `work`, which nests at most `nesting` levels deep (or kUnbounded),
  // and returns when it is done; an exception it throws is thrown again here.
  template <typename Work>
  void Run(Work& work, long nesting) {
    if (FitsCallerStack(nesting)) {
      work();
      return;
    }
    RunJob([](void* w) { (*static_cast<Work*>(w))(); }, &work);
  }

  static constexpr size_t kStackSize = size_t(1) << 30;

 private:
  enum State : unsigned { kIdle, kPosted, kDone, kStop };

  static bool FitsCallerStack(long nesting);
  void StartThread();
  void RunJob(void (*job)(void*), void* arg);
  void Loop();
#ifdef _WIN32
  static unsigned __stdcall Start(void* self);
#else
  static void* Start(void* self);
#endif

  bool started = false;
  bool spin = false;  // whether waiting spins before it sleeps
#ifdef _WIN32
  void* thread = nullptr;  // the thread's HANDLE
#else
  pthread_t thread;
#endif
  void* stack = nullptr;
  std::atomic<unsigned> state{kIdle};
  std::atomic<bool> workerAsleep{false};
  std::atomic<bool> callerAsleep{false};
  void (*job)(void*) = nullptr;
  void* jobArg = nullptr;
  std::exception_ptr failure;
};
