'use strict';
// The paths the server knows files by, and the URIs the client knows them by.
const path = require('path');
const { fileURLToPath, pathToFileURL } = require('url');

// A document not yet saved (untitled:) is checked under a name in a folder
// that is not on disk: it has no folder of its own, so its includes find
// what an absolute path or the include paths reach, and nothing beside it.
// Other schemes (git:, vfs) show other versions of files on disk, which
// would show their diagnostics twice; they are not checked.
const UNSAVED = path.join(path.sep, ':unsaved:');

// On Windows a drive letter is written in upper case, as the system and the
// engine's include resolution write it, whatever case the client's URI has
// (VS Code sends "file:///c%3A/..."): one file, one path.
const systemPath = process.platform === 'win32'
  ? (file) => file.replace(/^[a-z](?=:)/, (drive) => drive.toUpperCase())
  : (file) => file;

// The path of a file: URI, or the name of an unsaved document; null for
// other schemes and for what names no file (a NUL would cut the name short
// where the engine reads it).
function pathOf(uri) {
  try {
    const file = uri.startsWith('file:') ? systemPath(fileURLToPath(uri))
      : uri.startsWith('untitled:') ? path.join(UNSAVED, encodeURIComponent(uri)) : null;
    return file && !file.includes('\0') ? file : null;
  } catch {
    return null;
  }
}

// The URI of a path (an unsaved document's own URI), or the file: URI of a
// name's bytes (a Buffer) where they are not UTF-8: each byte a character
// of its own, whose UTF-8 escape is put back as the byte's, as an editor
// opening those bytes names them.
function fileUri(file) {
  if (typeof file === 'string') {
    return path.dirname(file) === UNSAVED ? decodeURIComponent(path.basename(file)) : pathToFileURL(file).href;
  }
  return pathToFileURL(file.toString('latin1')).href.replace(/%C([23])%([89AB][0-9A-F])/g,
    (escape, lead, low) => `%${(parseInt(low, 16) + (lead === '3' ? 0x40 : 0)).toString(16).toUpperCase()}`);
}

module.exports = { pathOf, fileUri };
