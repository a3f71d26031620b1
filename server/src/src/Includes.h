// Resolving and reading the files that scripts name in #include.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Files.h"

// The absolute, folded path of `include` as written in the section `from`.
std::string ResolveIncludePath(const std::string& include,
                               const std::string& from);

// Where a host looks for included files besides the including file's folder.
struct IncludeOptions {
  struct Folder {
    std::string dir;  // absolute and folded, without a trailing slash
    bool tree;        // given as "dir/**": its whole tree is searched
  };
  std::vector<Folder> folders;
  // Added to a name without one that names no file ("" for none).
  std::string extension;
  // Confined, an include may only name a file that lies, with its links
  // followed, in one of `within` (absolute and folded) or of `folders`.
  bool confined = false;
  std::vector<std::string> within;
};

// A folder as given: "dir/**" (or "**") stands for dir's tree; a relative
// one is taken from the current directory.
IncludeOptions::Folder IncludeFolder(const std::string& given);

// Where confined includes may reach: the options' `within` folders and
// their include folders, with links followed.
class IncludeBound {
 public:
  explicit IncludeBound(const IncludeOptions& options);

  // Whether `path`, with its links followed, lies in one of the folders.
  bool Reaches(const std::string& path);
  // The folders' real paths are read again when next asked.
  void Forget() { real.clear(); }

 private:
  std::vector<std::string> folders;
  std::vector<std::string> real;
};

// The path each #include names under a host's conventions. Without options
// it is ResolveIncludePath's. Otherwise the first file that exists of: the
// path beside the including file, then under each folder in order (a name
// beginning with '/' is tried under the folders first, then as written),
// a tree folder matching the name's last segments anywhere below it (the
// fewest segments deep, then the first in byte order). Failing that, the
// same with the extension added; failing that, the path beside the
// including file, so that the failure names it.
class IncludeSearch {
 public:
  IncludeSearch() = default;
  explicit IncludeSearch(IncludeOptions options);

  std::string Resolve(const std::string& include, const std::string& from);
  // Whether an include may name `path`: always, unless the options confine
  // includes; then only when it lies within their folders.
  bool Reaches(const std::string& path) { return !bound || bound->Reaches(path); }
  // Makes the trees listed so far be checked before their next use, so
  // that files made since are found: a tree is listed again only when one
  // of its folders changed (a host checking root after root over one tree
  // lists it once).
  void Forget() {
    generation++;
    if (bound) bound->Forget();
  }

 private:
  // The file names below a tree folder: file name -> paths relative to the
  // folder, fewest segments first, then in byte order.
  using Tree = std::map<std::string, std::vector<std::string>>;

  // Resolve's path, before it is written the system's way.
  std::string Search(const std::string& include, const std::string& from);
  bool Find(const std::string& name, const std::string& from,
            std::string& found);
  bool FindInTree(const IncludeOptions::Folder& folder,
                  const std::string& name, std::string& found);
  const Tree& TreeOf(const std::string& dir);

  // A tree as listed, with each of its folders as it was then.
  struct Listing {
    Tree tree;
    std::vector<std::pair<std::string, files::Stamp>> folders;
    bool settled = true;     // every folder's stamp can be trusted
    unsigned checked = 0;    // the generation it was last known current in
  };
  bool Current(const Listing& listing) const;

  IncludeOptions options;
  std::map<std::string, Listing> trees;
  unsigned generation = 1;
  std::shared_ptr<IncludeBound> bound;  // null when includes are not confined
};

enum class ReadResult { Ok, OpenFailed, LoadFailed, TooLarge };

// Far more than any script: the size the CLI and the language server
// refuse roots at (lib/files.js).
constexpr size_t kMaxScriptSize = size_t{256} << 20;

// Reads the whole file at `path` in byte mode. Only regular files are read,
// and opening never blocks: a FIFO, socket, device or directory is a
// LoadFailed. A file over `limit` bytes is TooLarge, and is not read.
ReadResult ReadScriptFile(const std::string& path, std::string& code,
                          size_t limit = kMaxScriptSize);

// Why a file over `limit` bytes is refused, in the words roots are refused
// with: "is larger than 256 MiB, far more than any script".
std::string TooLargeReason(size_t limit, const std::string& what);
