// The system's files, as the includes see them: the calls that differ
// between POSIX systems and Windows, with paths in UTF-8 on both.
#pragma once

#include <functional>
#include <string>

namespace files {

// The process's current directory, or "" when it cannot be read (it was
// removed, say).
std::string CurrentDirectory();

enum class Kind { Missing, File, Folder, Other };

// `path` as the system writes it: on Windows with backslashes and an upper
// case drive letter, so that one file has one name whichever way a script or
// a caller spelled it; elsewhere as it is.
std::string SystemPath(std::string path);

// What `path` names, following links.
Kind KindOf(const std::string& path);

enum class ReadStatus { Ok, OpenFailed, NotRegular, TooLarge, ReadFailed };

// Reads the whole regular file at `path` in byte mode, up to `limit` bytes.
// Opening never blocks: a FIFO, socket or device is NotRegular.
ReadStatus ReadRegular(const std::string& path, size_t limit, std::string& bytes);

// What a file or folder was when last changed, to tell whether what was
// read of it still holds: its modification time, size and identity. `kind`
// is Missing when nothing is there.
struct Stamp {
  Kind kind = Kind::Missing;
  long long modified = 0;  // nanoseconds since the epoch
  long long changed = 0;   // the same for the entry itself (0 where unknown)
  long long size = 0;
  unsigned long long identity = 0;
  bool operator==(const Stamp& other) const {
    return kind == other.kind && modified == other.modified && changed == other.changed &&
           size == other.size && identity == other.identity;
  }
};
Stamp StampOf(const std::string& path);

// Whether a stamp can be trusted to change with the next change: a change
// made in the same tick of the file system's clock as the last one may
// leave the stamp as it was, so a stamp younger than two seconds is not.
bool Settled(const Stamp& stamp);

// The path of what `path` names with every link followed, or "" when
// nothing is there.
std::string RealPath(const std::string& path);

// Calls `visit(name, isFolder)` for each entry of the folder `dir` but "."
// and "..". A link is never a folder here, so that walking a tree by it
// cannot loop.
void ListFolder(const std::string& dir,
                const std::function<void(const std::string&, bool)>& visit);

}  // namespace files
