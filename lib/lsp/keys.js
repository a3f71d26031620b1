'use strict';
// The keys the server keeps roots and what it publishes under: a root (of
// a project, or one that an open document outside every project led to),
// the errors of a project file, and the note on an open document that no
// root reaches. Paths are absolute, so no two kinds of key collide.
const crypto = require('crypto');

// Root `file` of project file `project` (null outside every project).
const rootKey = (project, file) => `${project || ''}\n${file}`;
const projectKey = (file) => `project\n${file}`;
const unreachedKey = (file) => `unreached\n${file}`;
// A short key of a text: of a config's entries, of a file's version.
const hash = (text) => crypto.createHash('sha1').update(text).digest('base64');

module.exports = { rootKey, projectKey, unreachedKey, hash };
