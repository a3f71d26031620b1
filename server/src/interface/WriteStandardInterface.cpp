// Writes the package's standard interface, as a dump and as declarations:
// run by the build, so both always match the engine and the add-ons they
// are built from.
#include <angelscript.h>
#include <scripthelper.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../src/InterfaceWriter.h"
#include "StandardInterface.h"

static void PrintMessage(const asSMessageInfo* msg, void* errors) {
  if (msg->type == asMSGTYPE_ERROR) ++*static_cast<int*>(errors);
  std::fprintf(stderr, "%s (%d, %d): %s\n", msg->section, msg->row, msg->col,
               msg->message);
}

namespace {

// A registration in a dump, with the namespace and access lines it is under.
struct Entry {
  std::string nameSpace;
  std::string access;
  std::string line;
  std::string Key() const { return nameSpace + '\n' + access + '\n' + line; }
};

std::vector<Entry> Entries(asIScriptEngine* engine) {
  std::stringstream dump;
  WriteConfigToStream(engine, dump);
  std::vector<Entry> entries;
  std::string line;
  std::string nameSpace = "namespace \"\"";
  std::string access = "access ffffffff";
  while (std::getline(dump, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.compare(0, 2, "//") == 0) continue;
    if (line.compare(0, 10, "namespace ") == 0) nameSpace = line;
    else if (line.compare(0, 7, "access ") == 0) access = line;
    else entries.push_back({nameSpace, access, line});
  }
  return entries;
}

// What `after` registers that `before` does not.
std::vector<Entry> Added(const std::vector<Entry>& before, const std::vector<Entry>& after) {
  std::map<std::string, int> had;
  for (const Entry& entry : before) ++had[entry.Key()];
  std::vector<Entry> added;
  for (const Entry& entry : after) {
    int& count = had[entry.Key()];
    if (count > 0) --count;
    else added.push_back(entry);
  }
  return added;
}

// An add-on's own part of the dump, each entry under its namespace and access.
std::string PieceText(const char* addOn, const std::vector<Entry>& entries) {
  std::string text = std::string("// AngelScript ") + ANGELSCRIPT_VERSION_STRING +
                     ", the standard add-on " + addOn + "\n";
  std::string nameSpace;
  std::string access;
  for (const Entry& entry : entries) {
    if (entry.nameSpace != nameSpace) text += (nameSpace = entry.nameSpace) + "\n";
    if (entry.access != access) text += (access = entry.access) + "\n";
    text += entry.line + "\n";
  }
  return text;
}

}  // namespace

// Besides DUMP (NAME.cfg) and DECLARATIONS, each add-on's own part of the
// dump, as NAME-ADDON.cfg beside DUMP: what a host that registers only some
// of the add-ons configures with those it registers, in their order.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DUMP DECLARATIONS\n", argv[0]);
    return 2;
  }
  asIScriptEngine* engine = asCreateScriptEngine();
  int errors = 0;
  engine->SetMessageCallback(asFUNCTION(PrintMessage), &errors, asCALL_CDECL);
  std::vector<const char*> addOns;
  std::map<std::string, std::vector<Entry>> pieces;
  std::vector<Entry> before;
  for (const AddOnStep& step : StandardAddOnSteps()) {
    step.add(engine);
    std::vector<Entry> after = Entries(engine);
    std::vector<Entry>& piece = pieces[step.addOn];
    if (piece.empty()) addOns.push_back(step.addOn);
    for (const Entry& entry : Added(before, after)) piece.push_back(entry);
    before = after;
  }
  int written = errors == 0 ? WriteConfigToFile(engine, argv[1]) : -1;
  const char* failed = written < 0 ? argv[1] : nullptr;
  std::string stem = argv[1];
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".cfg") == 0) stem.resize(stem.size() - 4);
  std::vector<std::string> pieceFiles;
  for (const char* addOn : addOns) pieceFiles.push_back(stem + "-" + addOn + ".cfg");
  for (size_t n = 0; failed == nullptr && n < addOns.size(); n++) {
    std::ofstream out(pieceFiles[n], std::ios::binary);
    out << PieceText(addOns[n], pieces[addOns[n]]);
    if (!out.flush()) failed = pieceFiles[n].c_str();
  }
  if (failed == nullptr) {
    // The real registrations keep the parameters' names.
    std::ofstream declarations(argv[2], std::ios::binary);
    declarations << WriteDeclarations(engine);
    if (!declarations.flush()) failed = argv[2];
  }
  engine->ShutDownAndRelease();
  if (failed != nullptr) {
    std::fprintf(stderr, "%s: cannot write the standard interface to %s\n",
                 argv[0], failed);
    return 1;
  }
  return 0;
}
