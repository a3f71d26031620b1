#include "Includes.h"

#include <algorithm>

#include "Files.h"

namespace {

bool IsRooted(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         path.find(':') != std::string::npos;
}

// Whether `path` names something that can be included: anything but a
// folder (a FIFO is found, and then refused when it is read).
bool Exists(const std::string& path) {
  files::Kind kind = files::KindOf(path);
  return kind != files::Kind::Missing && kind != files::Kind::Folder;
}

bool HasExtension(const std::string& name) {
  size_t start = name.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > start;
}

// `name` as segments below a folder, "." and empty ones left out; empty
// when a ".." leaves the folder's tree, where no tree can match it.
std::vector<std::string> Segments(const std::string& name) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string segment = name.substr(start, end - start);
    if (segment == "..") return {};
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    start = end + 1;
  }
  return segments;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

size_t Depth(const std::string& relative) {
  return std::count(relative.begin(), relative.end(), '/');
}

}  // namespace

IncludeOptions::Folder IncludeFolder(const std::string& given) {
  IncludeOptions::Folder folder{given, false};
  if (given == "**" || EndsWith(given, "/**") || EndsWith(given, "\\**")) {
    folder.tree = true;
    folder.dir = given.substr(0, given.size() - 2);
  }
  if (folder.dir.empty()) folder.dir = ".";
  // Made absolute and folded as an included path is; "dir/" folds "dir/.".
  folder.dir = ResolveIncludePath(folder.dir + "/", "");
  while (!folder.dir.empty() && folder.dir.back() == '/') folder.dir.pop_back();
  return folder;
}

IncludeSearch::IncludeSearch(IncludeOptions options)
    : options(std::move(options)) {
  if (this->options.confined) bound = std::make_shared<IncludeBound>(this->options);
}

std::string IncludeSearch::Resolve(const std::string& include,
                                   const std::string& from) {
  return files::SystemPath(Search(include, from));
}

std::string IncludeSearch::Search(const std::string& include,
                                  const std::string& from) {
  if (options.folders.empty() && options.extension.empty())
    return ResolveIncludePath(include, from);
  std::string found;
  if (Find(include, from, found)) return found;
  if (!options.extension.empty() && !HasExtension(include) &&
      Find(include + options.extension, from, found))
    return found;
  return ResolveIncludePath(include, from);
}

IncludeBound::IncludeBound(const IncludeOptions& options) : folders(options.within) {
  for (const IncludeOptions::Folder& folder : options.folders) folders.push_back(folder.dir);
}

bool IncludeBound::Reaches(const std::string& path) {
  if (real.empty()) {
    for (const std::string& folder : folders) {
      // A folder that is not there holds nothing; its name is kept, so the
      // list is read once.
      std::string found = files::RealPath(folder.empty() ? "/" : folder);
      real.push_back(found.empty() ? folder : found);
    }
  }
  // What the path names once every link is followed: a link inside a folder
  // to a file outside it reaches outside.
  std::string target = files::RealPath(path);
  if (target.empty()) return true;  // nothing there: opening it fails as it would
  for (const std::string& bound : real) {
    if (bound.empty()) continue;
    if (target == bound || (target.compare(0, bound.size(), bound) == 0 &&
                            (bound.back() == '/' || target[bound.size()] == '/')))
      return true;
  }
  return false;
}

bool IncludeSearch::Find(const std::string& name, const std::string& from,
                         std::string& found) {
  bool fromRoot = !name.empty() && (name[0] == '/' || name[0] == '\\');
  if (!fromRoot) {
    found = ResolveIncludePath(name, from);
    if (Exists(found)) return true;
    // A drive letter or a URL-like name is nobody's relative path.
    if (IsRooted(name)) return false;
  }
  size_t start = name.find_first_not_of("/\\");
  std::string relative = start == std::string::npos ? "" : name.substr(start);
  for (const IncludeOptions::Folder& folder : options.folders) {
    found = ResolveIncludePath(relative, folder.dir + "/");
    if (Exists(found)) return true;
    if (folder.tree && FindInTree(folder, relative, found)) return true;
  }
  if (fromRoot) {
    found = ResolveIncludePath(name, from);
    if (Exists(found)) return true;
  }
  return false;
}

bool IncludeSearch::FindInTree(const IncludeOptions::Folder& folder,
                               const std::string& name, std::string& found) {
  std::vector<std::string> segments = Segments(name);
  if (segments.empty()) return false;
  std::string tail;
  for (const std::string& segment : segments) tail += "/" + segment;

  const Tree& tree = TreeOf(folder.dir);
  auto named = tree.find(segments.back());
  if (named == tree.end()) return false;
  for (const std::string& relative : named->second) {
    std::string path = "/" + relative;
    if (EndsWith(path, tail) && Exists(folder.dir + path)) {
      found = folder.dir + path;
      return true;
    }
  }
  return false;
}

bool IncludeSearch::Current(const Listing& listing) const {
  if (!listing.settled) return false;
  for (const auto& [folder, stamp] : listing.folders)
    if (!(files::StampOf(folder) == stamp)) return false;
  return true;
}

const IncludeSearch::Tree& IncludeSearch::TreeOf(const std::string& dir) {
  auto known = trees.find(dir);
  if (known != trees.end()) {
    Listing& listing = known->second;
    if (listing.checked == generation) return listing.tree;
    if (Current(listing)) {
      listing.checked = generation;
      return listing.tree;
    }
    trees.erase(known);
  }
  Listing& listing = trees[dir];
  listing.checked = generation;
  Tree& tree = listing.tree;

  // Linked folders are not followed, so that a link back up cannot loop.
  // Each folder's stamp is taken before it is listed: a change while it is
  // read shows at the next check.
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::string relative = std::move(pending.back());
    pending.pop_back();
    std::string folderPath = dir + "/" + relative;
    files::Stamp stamp = files::StampOf(folderPath);
    if (!files::Settled(stamp)) listing.settled = false;
    listing.folders.emplace_back(folderPath, stamp);
    files::ListFolder(folderPath, [&](const std::string& entryName, bool folder) {
      std::string path = relative.empty() ? entryName : relative + "/" + entryName;
      if (folder)
        pending.push_back(path);
      else
        tree[entryName].push_back(path);
    });
  }
  for (auto& named : tree) {
    std::sort(named.second.begin(), named.second.end(),
              [](const std::string& a, const std::string& b) {
                size_t depthA = Depth(a), depthB = Depth(b);
                return depthA != depthB ? depthA < depthB : a < b;
              });
  }
  return tree;
}

std::string ResolveIncludePath(const std::string& include,
                               const std::string& from) {
  std::string path = include;
  if (!IsRooted(path)) {
    size_t slash = from.find_last_of("/\\");
    if (slash != std::string::npos) path = from.substr(0, slash + 1) + path;
  }
  if (!IsRooted(path)) {
    // Without a readable current directory the path stays relative; opening
    // it then fails and is reported like any other missing file.
    std::string cwd = files::CurrentDirectory();
    if (!cwd.empty()) path = cwd + "/" + path;
  }

  std::replace(path.begin(), path.end(), '\\', '/');

  for (size_t pos = 0; (pos = path.find("/./", pos)) != std::string::npos;)
    path.erase(pos + 1, 2);

  // A "/../" with no directory in front of it ends the folding and stays.
  for (size_t pos; (pos = path.find("/../")) != std::string::npos;) {
    if (pos == 0) break;
    size_t parent = path.rfind('/', pos - 1);
    if (parent == std::string::npos) break;
    path.erase(parent, pos + 3 - parent);
  }
  return path;
}

ReadResult ReadScriptFile(const std::string& path, std::string& code, size_t limit) {
  switch (files::ReadRegular(path, limit, code)) {
    case files::ReadStatus::Ok:
      return ReadResult::Ok;
    case files::ReadStatus::OpenFailed:
      return ReadResult::OpenFailed;
    case files::ReadStatus::TooLarge:
      return ReadResult::TooLarge;
    default:
      return ReadResult::LoadFailed;
  }
}

std::string TooLargeReason(size_t limit, const std::string& what) {
  return "is larger than " + std::to_string(limit >> 20) + " MiB, far more than any " + what;
}
