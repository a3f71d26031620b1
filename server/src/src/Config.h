// Configuring an engine from what a host registers, given as a list of
// entries applied in order: interface dumps (the text that the SDK's
// WriteConfigToFile writes) and declaration files. Everything registered is
// a placeholder: none of it may run, so the engine is left with the
// initialisation of global variables off.
#pragma once

#include <angelscript.h>

#include <chrono>
#include <string>
#include <vector>

#include "Includes.h"
#include "Message.h"

// Far more than any host registers: an interface file over this size is
// refused unread.
constexpr size_t kMaxInterfaceSize = size_t{16} << 20;

// When reading and registering an interface must have ended: a host's
// interface takes well under a second, a hostile one could take the
// process's time.
class InterfaceDeadline {
 public:
  InterfaceDeadline() : end(std::chrono::steady_clock::now() + kTime) {}
  bool Passed() const { return std::chrono::steady_clock::now() > end; }
  static std::string Reason() {
    return "Reading the interface was stopped after " + std::to_string(kTime.count()) +
           " seconds, the limit for an interface";
  }

 private:
  static constexpr std::chrono::seconds kTime{10};
  std::chrono::steady_clock::time_point end;
};

// One entry: its text, and the name it goes by in refusals (for a
// declaration file, also the path its includes are resolved against).
struct ConfigSource {
  std::string name;
  std::string text;
  // Where its #include may reach, when includes are confined.
  std::shared_ptr<IncludeBound> bound;
};

// Why a declaration of an entry was refused: where (row and col from 1; 0
// where unknown) and the reason.
struct Refusal {
  std::string section;
  int row = 0;
  int col = 0;
  std::string reason;
  // The whole text for an Error: "FILE:ROW:COL: reason", or for a dump
  // "Invalid interface dump, line ROW: reason", after the file's name.
  std::string text;
  // Refused only for naming what was itself not registered.
  bool dependent = false;
};

inline Refusal MakeRefusal(const std::string& section, int row, int col,
                           const std::string& reason) {
  Refusal refusal;
  refusal.section = section;
  refusal.row = row;
  refusal.col = col;
  refusal.reason = reason;
  return refusal;
}

// What one declaration of a declaration file registered, where it is, and
// the comment directly before it (without its markers).
struct Declared {
  std::string kind;  // function, property, enum, typedef, funcdef, class,
                     // interface, method, constructor, behaviour, enumvalue
  std::string name;
  std::string ns;
  std::string parent;  // the class, interface or enum it belongs to
  std::string declaration;
  std::string section;
  int row;
  int col;
  std::string comment;
  // What it registered, as the engine finds it again (see CommentKey); ""
  // for an enum value, whose comment stays with the record alone.
  std::string key;
  // From a file that only documents: what it says of something that
  // another entry registered, which goes before what that entry said.
  bool documents = false;
};

// The warning for an entry with nothing in it.
extern const char* const kDeclaresNothing;

// The string factory of configured engines: each constant is kept as a
// copy of its bytes.
asIStringFactory& StringConstants();

// Tells the two kinds of entry apart by their content: a dump when its
// first line that is neither blank, a // comment nor a bare "enum NAME" is
// a dump line (a keyword of the format followed by its arguments, quoted
// after the keywords that declarations use too).
bool IsDump(const std::string& text);

// Registers every entry on a fresh `engine`, whose message callback it
// replaces, and records what the declaration files declared. Returns every
// refusal, in the order met; the engine is of no use after one. What is
// worth saying of an entry that was taken (a warning, information) goes to
// `notes`.
std::vector<Refusal> ConfigureEngine(asIScriptEngine* engine,
                                     const std::vector<ConfigSource>& entries,
                                     std::vector<Declared>& declared,
                                     std::vector<Message>& notes);
