#include "Includes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool IsRooted(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         path.find(':') != std::string::npos;
}

std::string CurrentDirectory() {
  // Without a readable current directory the path stays relative; opening it
  // then fails and is reported like any other missing file.
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return std::string();
  std::string dir(cwd);
  free(cwd);
  return dir;
}

}  // namespace

std::string ResolveIncludePath(const std::string& include,
                               const std::string& from) {
  std::string path = include;
  if (!IsRooted(path)) {
    size_t slash = from.find_last_of("/\\");
    if (slash != std::string::npos) path = from.substr(0, slash + 1) + path;
  }
  if (!IsRooted(path)) {
    std::string cwd = CurrentDirectory();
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

ReadResult ReadScriptFile(const std::string& path, std::string& code) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ReadResult::OpenFailed;
  if (!S_ISREG(info.st_mode)) return ReadResult::LoadFailed;

  // O_NONBLOCK keeps a file swapped for a FIFO after the stat from blocking.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ReadResult::OpenFailed;

  ReadResult result = ReadResult::Ok;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > INT_MAX) {
    result = ReadResult::LoadFailed;
  } else {
    code.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < code.size()) {
      ssize_t n = read(fd, &code[done], code.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = ReadResult::LoadFailed;
        break;
      }
      if (n == 0) break;  // the file shrank since fstat
      done += static_cast<size_t>(n);
    }
    code.resize(done);
  }
  close(fd);
  return result;
}
