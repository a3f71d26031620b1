/*
 * Wraps the file system calls that differ between Windows and POSIX, with one of the two sets
 * compiled in under the same names. The Windows half turns each UTF-8 path into UTF-16 before a
 * call and turns names back afterwards, while the POSIX half passes the bytes through. The calls
 * share no state and report failure by value: an empty string, Kind::Missing, a ReadStatus, or no
 * visits at all. A caller that caches a folder takes its Stamp first, asks Settled whether that
 * stamp is old enough to rely on, then lists the folder and later compares a new Stamp with the
 * old.
 */
#include "Files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace files {

#ifdef _WIN32

namespace {

// The first call only measures, the second fills. The length is passed explicitly, so the measured
// size has no terminator in it, and empty text gives size 0 and an empty result.
std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

std::string Utf8(const wchar_t* text, size_t length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                                 nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                      narrow.data(), size, nullptr, nullptr);
  return narrow;
}

}  // namespace

// For example, "c:/game/a.as" becomes "C:\game\a.as".
std::string SystemPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.size() >= 2 && path[1] == ':' && path[0] >= 'a' && path[0] <= 'z')
    path[0] = static_cast<char>(path[0] - 'a' + 'A');
  return path;
}

std::string CurrentDirectory() {
  // With no buffer the call returns the size including the terminator; on success the second call
  // returns the length without it. A length of `size` or more therefore means the directory
  // changed to a longer one in between, and the buffer holds no usable name.
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::string();
  std::wstring dir(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, dir.data());
  if (length == 0 || length >= size) return std::string();
  return Utf8(dir.data(), length);
}

Kind KindOf(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // Every failure to read the attributes counts as Missing, not only an absent file.
  if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
  return Kind::File;
}

ReadStatus ReadRegular(const std::string& path, size_t limit, std::string& bytes) {
  // Sharing all three ways lets other programs write, rename or delete the file while it is open
  // here.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadStatus::OpenFailed;
  ReadStatus status = ReadStatus::Ok;
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    status = ReadStatus::NotRegular;
  } else if (static_cast<unsigned long long>(size.QuadPart) > limit) {
    // The size is checked before `bytes` is resized, so a refused file costs no memory. A file of
    // exactly `limit` bytes is still read.
    status = ReadStatus::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD read = 0;
      if (!ReadFile(file, &bytes[done], static_cast<DWORD>(bytes.size() - done),
                    &read, nullptr)) {
        status = ReadStatus::ReadFailed;
        break;
      }
      if (read == 0) break;  // the file shrank since its size was read
      done += read;
    }
    // Cuts off the zeros that the resize put in and no read replaced. A file that shrank is thus
    // Ok with fewer bytes, and after ReadFailed `bytes` holds the part that was read.
    bytes.resize(done);
  }
  CloseHandle(file);
  return status;
}

std::string RealPath(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; access 0 is enough to ask
  // for the name.
  HANDLE file = CreateFileW(Wide(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::wstring real(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, real.data(), MAX_PATH, FILE_NAME_NORMALIZED);
  // When the buffer is too small the returned length counts the terminator, on success it does
  // not. So the string is resized to exactly that length, and a good second call returns less than
  // real.size().
  if (length >= MAX_PATH) {
    real.resize(length);
    length = GetFinalPathNameByHandleW(file, real.data(), length, FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  if (length == 0 || length >= real.size()) return std::string();
  // The name comes as \\?\C:\dir; includes are named C:/dir.
  size_t start = real.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
  std::string narrow = Utf8(real.data() + start, length - start);
  for (char& c : narrow) if (c == '\\') c = '/';
  return narrow;
}

Stamp StampOf(const std::string& path) {
  // Stays Missing with zeros when the attributes cannot be read. On Windows `changed` and
  // `identity` are not filled in and keep their 0.
  Stamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
               : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)  ? Kind::Other
                                                                  : Kind::File;
  // 100 ns ticks since 1601, as nanoseconds since 1970.
  long long ticks = (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
  // Ticks equal to the constant give 0, and one tick more gives 100.
  stamp.modified = (ticks - 116444736000000000LL) * 100;
  stamp.size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return stamp;
}

void ListFolder(const std::string& dir,
                const std::function<void(const std::string&, bool)>& visit) {
  WIN32_FIND_DATAW entry;
  HANDLE handle = FindFirstFileW(Wide(dir + "/*").c_str(), &entry);
  if (handle == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = Utf8(entry.cFileName, wcslen(entry.cFileName));
    if (name == "." || name == "..") continue;
    // Directory links and junctions carry both attributes, so they are visited as non-folders.
    bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                  !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    visit(name, folder);
  } while (FindNextFileW(handle, &entry));
  FindClose(handle);
}

#else

std::string SystemPath(std::string path) { return path; }

std::string CurrentDirectory() {
  // Given no buffer, getcwd allocates one of the needed size, which has to be freed here.
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return std::string();
  std::string dir(cwd);
  free(cwd);
  return dir;
}

Kind KindOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return Kind::Missing;
  if (S_ISDIR(info.st_mode)) return Kind::Folder;
  return S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
}

ReadStatus ReadRegular(const std::string& path, size_t limit, std::string& bytes) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ReadStatus::OpenFailed;
  // Checked before opening, since merely opening a device or FIFO can have effects of its own.
  if (!S_ISREG(info.st_mode)) return ReadStatus::NotRegular;

  // O_NONBLOCK keeps a file swapped for a FIFO after the stat from blocking.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ReadStatus::OpenFailed;

  ReadStatus status = ReadStatus::Ok;
  // The path may name something else since the stat, so type and size are taken again from the
  // descriptor, which is what will be read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    status = ReadStatus::NotRegular;
  } else if (static_cast<unsigned long long>(info.st_size) > limit) {
    status = ReadStatus::TooLarge;
  } else {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = read(fd, &bytes[done], bytes.size() - done);
      // A signal interrupted the read before it got any data: the same read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        status = ReadStatus::ReadFailed;
        break;
      }
      if (n == 0) break;  // the file shrank since fstat
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  return status;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string resolved(real);
  free(real);
  return resolved;
}

Stamp StampOf(const std::string& path) {
  Stamp stamp;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return stamp;
  stamp.kind = S_ISDIR(info.st_mode) ? Kind::Folder : S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
  stamp.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  // The entry's change time also moves on a rename or a change of permissions, which leave the
  // modification time alone.
  stamp.changed = static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
  stamp.size = static_cast<long long>(info.st_size);
  // Device 2 and inode 5 give 0x200000005, so a file replaced by another with the same times and
  // size still differs.
  stamp.identity = (static_cast<unsigned long long>(info.st_dev) << 32) ^ info.st_ino;
  return stamp;
}

void ListFolder(const std::string& dir,
                const std::function<void(const std::string&, bool)>& visit) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return;
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    // Some file systems do not give the type while listing. lstat, unlike stat, does not follow a
    // link, so a link to a folder stays a non-folder here too.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info;
      folder = lstat((dir + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    visit(name, folder);
  }
  closedir(handle);
}

#endif

// Measures from the later of the two times. An age of exactly two seconds is not settled yet, nor
// is a time in the future, whose age is negative. A Missing stamp has zeros for times and so
// counts as settled.
bool Settled(const Stamp& stamp) {
  long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  long long latest = stamp.modified > stamp.changed ? stamp.modified : stamp.changed;
  return now - latest > 2000000000LL;
}

}  // namespace files
