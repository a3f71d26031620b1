#include "Budget.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// What one outermost context may spend.
constexpr long kStatementBudget = 1000000;
constexpr long long kMemoryBudget = 64LL << 20;
// Discarding a module frees its garbage-collected objects in time that
// grows with the square of their number (a linked list of 10,000 takes
// about a second), so that number is capped too.
constexpr asUINT kLiveObjectBudget = 10000;
// The engine grows a context's call stack ten calls at a time, copying it
// whole: recursing N calls deep takes time that grows with N squared
// (30,000 take 1.6 s), far before what the calls hold reaches the memory
// budget. Constructing a value member is two calls, so this lets 10,000
// classes nest by value.
constexpr asUINT kCallDepthBudget = 20000;
// The time script code may take, counted in the processor time of the
// thread it runs on, so that a busy machine does not stop it sooner than
// an idle one; checked every kClockEvery statements, as reading the clock
// costs more than a statement.
constexpr long long kTimeBudgetNs = 5000000000LL;
constexpr long kClockEvery = 256;

// Nanoseconds of processor time the calling thread has used (or, where it
// cannot be read, of time since some fixed point).
long long ThreadTimeNs() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) * 100;
#else
  timespec now;
  // Where the thread has no clock of its own (WebAssembly), the time that
  // passes stands for it, so that script code is still bounded in time.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0 &&
      clock_gettime(CLOCK_MONOTONIC, &now) != 0)
    return 0;
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
#endif
}

// Bytes the engine holds, counted on the thread that allocates or frees
// them: script code runs on one thread, so what it holds between two of its
// statements is the change since its context started. Blocks freed on
// another thread than the one that allocated them make a thread's count
// drift, never a context's change. The engine allocates often, so the
// count is kept where reading it costs least: with initial-exec, a plain
// load instead of a call to look the variable up; on Windows, where
// mingw's thread_local is emulated by a call and a lock, in a slot of the
// system's own that the thread's block holds.
#ifdef _WIN32
DWORD HeldSlot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}
long long EngineHeld() {
  return static_cast<long long>(reinterpret_cast<intptr_t>(TlsGetValue(HeldSlot())));
}
void AddEngineHeld(long long bytes) {
  TlsSetValue(HeldSlot(), reinterpret_cast<void*>(static_cast<intptr_t>(EngineHeld() + bytes)));
}
#else
__attribute__((tls_model("initial-exec"))) thread_local long long engineHeld = 0;
long long EngineHeld() { return engineHeld; }
void AddEngineHeld(long long bytes) { engineHeld += bytes; }
#endif

// Each block starts with its size, so that freeing it counts it off; the
// header keeps the alignment malloc gives.
constexpr size_t kHeader = alignof(std::max_align_t);

void* EngineAlloc(size_t size) {
  auto* block = static_cast<char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<size_t*>(block) = size;
  AddEngineHeld(static_cast<long long>(size));
  return block + kHeader;
}

void EngineFree(void* memory) {
  if (memory == nullptr) return;
  char* block = static_cast<char*>(memory) - kHeader;
  AddEngineHeld(-static_cast<long long>(*reinterpret_cast<size_t*>(block)));
  std::free(block);
}

const char* const kLimitReached = ", the limit for script code run while checking";

}  // namespace

void CountEngineMemory() {
  asSetGlobalMemoryFunctions(EngineAlloc, EngineFree);
}

TeardownBudget::TeardownBudget() : statementsLeft(kStatementBudget) {}

void ScriptBudget::Enter() {
  if (activeContexts++ != 0) return;
  statementsRun = 0;
  startedNs = ThreadTimeNs();
  heldAtStart = EngineHeld();
}

void ScriptBudget::Leave() {
  if (--activeContexts == 0 && teardown) teardown->spentNs += ThreadTimeNs() - startedNs;
}

bool ScriptBudget::Exceeded(asIScriptContext* context) {
  Stop reason = Stop::None;
  asUINT liveObjects = 0;
  context->GetEngine()->GetGCStatistics(&liveObjects);
  if (++statementsRun > kStatementBudget ||
      (teardown && --teardown->statementsLeft < 0))
    reason = Stop::Statements;
  else if (EngineHeld() - heldAtStart > kMemoryBudget)
    reason = Stop::Memory;
  else if (liveObjects > kLiveObjectBudget)
    reason = Stop::Objects;
  else if (context->GetCallstackSize() > kCallDepthBudget)
    reason = Stop::Calls;
  else if (statementsRun % kClockEvery == 0 && OutOfTime())
    reason = Stop::Time;
  if (reason == Stop::None) return false;
  if (stop == Stop::None) stop = reason;
  return true;
}

// A teardown's script code shares one allowance of time.
bool ScriptBudget::OutOfTime() const {
  long long spent = ThreadTimeNs() - startedNs;
  return spent > kTimeBudgetNs || (teardown && teardown->spentNs + spent > kTimeBudgetNs);
}

void ScriptBudget::TearDownWith(std::shared_ptr<TeardownBudget> budget) {
  teardown = std::move(budget);
}

std::string ScriptBudget::StopText(Stop reason) {
  std::string what;
  switch (reason) {
    case Stop::Statements:
      what = std::to_string(kStatementBudget) + " statements";
      break;
    case Stop::Memory:
      what = "allocating " + std::to_string(kMemoryBudget >> 20) + " MiB";
      break;
    case Stop::Objects:
      what = "creating " + std::to_string(kLiveObjectBudget) + " objects";
      break;
    case Stop::Time:
      what = std::to_string(kTimeBudgetNs / 1000000000LL) + " seconds";
      break;
    default:
      what = "nesting " + std::to_string(kCallDepthBudget) + " calls";
      break;
  }
  return "The initialization was stopped after " + what + kLimitReached;
}
