'use strict';
// Reading the files that checks start from (roots, interface dumps, project
// files) as the engine's include handler reads an include: a FIFO, a device
// or a link to one never blocks and is never read, and a file far larger than
// any script is refused before it is read.
const fs = require('fs');

// Far more than any script or dump (a million-line script is about 30 MiB).
const MAX_FILE_SIZE = 256 * 1024 * 1024;

// A file that could not be read: `file` as given, `reason` as a user would
// put it, `code` the system's code or ENOTREG / EFBIG for what is refused.
class FileError extends Error {
  constructor(file, reason, code) {
    super(`cannot read ${file}: ${reason}`);
    this.name = 'FileError';
    this.file = file;
    this.reason = reason;
    this.code = code;
  }
}

function kindOf(stats) {
  if (stats.isDirectory()) return 'is a directory';
  if (stats.isFIFO()) return 'is a FIFO, not a regular file';
  if (stats.isSocket()) return 'is a socket, not a regular file';
  return 'is a device, not a regular file';
}

// The bytes of `file` (a string or, for a name that is not UTF-8, a Buffer);
// throws a FileError.
function readFile(file) {
  let fd;
  try {
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOCTTY);
  } catch (error) {
    throw new FileError(file, error.message, error.code);
  }
  try {
    const stats = fs.fstatSync(fd);
    if (!stats.isFile()) throw new FileError(file, kindOf(stats), stats.isDirectory() ? 'EISDIR' : 'ENOTREG');
    if (stats.size > MAX_FILE_SIZE) {
      throw new FileError(file, `is larger than ${MAX_FILE_SIZE / 1024 / 1024} MiB, far more than any script`, 'EFBIG');
    }
    // The size fstat gave, or less if the file shrank meanwhile.
    const buffer = Buffer.allocUnsafe(stats.size);
    let length = 0;
    for (let n; length < buffer.length && (n = fs.readSync(fd, buffer, length, buffer.length - length, null)) > 0;) {
      length += n;
    }
    return buffer.subarray(0, length);
  } catch (error) {
    if (error instanceof FileError) throw error;
    throw new FileError(file, error.message, error.code);
  } finally {
    fs.closeSync(fd);
  }
}

// The bytes of `file`, or '' where it cannot be read or is refused: for
// texts that only help to place or show results.
function readOrEmpty(file) {
  try {
    return readFile(file);
  } catch {
    return '';
  }
}

module.exports = { readFile, readOrEmpty, FileError, MAX_FILE_SIZE };
