// A bound on how deep the engine's parser and compiler will recurse for a
// section, found before the engine sees the code.
//
// Both recurse on the native stack for each nested bracket, for each ?: and
// assignment chained in one expression, and for each if/else/loop nested in
// a statement. Counting those on the token stream is cheap and, unlike the
// real recursion, cannot overflow. A section whose count passes kMaxNesting
// is refused with an error; everything below it fits the engine thread's
// stack (EngineThread::kStackSize) with room to spare, since no construct
// costs more than about 4 KiB of stack per counted level.
#pragma once

#include <angelscript.h>

#include <string>
#include <unordered_set>

constexpr long kMaxNesting = 100000;

struct NestingReport {
  long deepest = 0;  // the highest count reached
  bool tooDeep = false;
  int row = 0;
  int col = 0;
};

// The words defined for #if; the blocks of every other word are left out.
using DefinedWords = std::unordered_set<std::string>;

// Mirrors the builder in leaving out #if blocks, so what is counted is what
// the engine will parse.
NestingReport CheckNesting(asIScriptEngine* engine, const char* code,
                           size_t length, const DefinedWords& defined);

// The same answer where it can be had without the count: code of a few
// hundred bytes without directives nests no deeper than its length.
NestingReport BoundNesting(asIScriptEngine* engine, const char* code,
                           size_t length, const DefinedWords& defined);
