// Resolving and reading the files that scripts name in #include.
#pragma once

#include <string>

// The absolute, folded path of `include` as written in the section `from`.
std::string ResolveIncludePath(const std::string& include,
                               const std::string& from);

enum class ReadResult { Ok, OpenFailed, LoadFailed };

// Reads the whole file at `path` in byte mode. Only regular files are read,
// and opening never blocks: a FIFO, socket, device or directory is a
// LoadFailed.
ReadResult ReadScriptFile(const std::string& path, std::string& code);
