// What script code run while checking may spend: global initialisers that
// never end, and script destructors run when a module is discarded, are
// stopped here. Counted first, so that the same script gives the same
// diagnostics; processor time stops only code whose statements are each slow
// (copying large objects over and over), which no count bounds in time.
#pragma once

#include <angelscript.h>

#include <memory>
#include <string>

// Has the engine allocate through functions that count the bytes it holds;
// once per process, before any engine exists.
void CountEngineMemory();

// Statements left to all the script code that one teardown runs: an
// engine's, or every engine's of an environment once its teardown has begun.
struct TeardownBudget {
  bool begun = false;
  long statementsLeft;
  // Processor time its script code has taken so far.
  long long spentNs = 0;
  TeardownBudget();
};

class ScriptBudget {
 public:
  enum class Stop { None, Statements, Memory, Objects, Calls, Time };

  // An outermost context starts or ends; nested ones (a destructor run by an
  // initialiser) share its budget.
  void Enter();
  void Leave();

  // Called before each statement: true when the context must be aborted.
  bool Exceeded(asIScriptContext* context);

  // Why script code was stopped since the last ClearStop, the first reason.
  Stop stopped() const { return stop; }
  void ClearStop() { stop = Stop::None; }

  // From now on all script code draws on `teardown` too.
  void TearDownWith(std::shared_ptr<TeardownBudget> teardown);

  static std::string StopText(Stop reason);

 private:
  bool OutOfTime() const;

  int activeContexts = 0;
  long statementsRun = 0;
  long long startedNs = 0;
  long long heldAtStart = 0;
  Stop stop = Stop::None;
  std::shared_ptr<TeardownBudget> teardown;
};
