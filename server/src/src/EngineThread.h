// A thread with a large stack that runs the engine's work while the
// JavaScript thread waits. The engine's parser and compiler recurse on the
// native stack, about 4 KiB per nesting level, far past the 8 MiB a main
// thread has.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <exception>

class EngineThread {
 public:
  EngineThread();
  ~EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // Runs `work` on the thread and returns when it is done; an exception it
  // throws is thrown again here.
  template <typename Work>
  void Run(Work& work) {
#ifdef TOLVI_BENCH_CALLER_STACK
    work();  // bench/ builds this to measure what the hand-off costs
#else
    RunJob([](void* w) { (*static_cast<Work*>(w))(); }, &work);
#endif
  }

  static constexpr size_t kStackSize = size_t(1) << 30;

 private:
  enum State : unsigned { kIdle, kPosted, kDone, kStop };

  void RunJob(void (*job)(void*), void* arg);
  void Loop();
  static void* Start(void* self);

  pthread_t thread;
  void* stack;
  std::atomic<unsigned> state{kIdle};
  std::atomic<bool> workerAsleep{false};
  std::atomic<bool> callerAsleep{false};
  void (*job)(void*) = nullptr;
  void* jobArg = nullptr;
  std::exception_ptr failure;
};
