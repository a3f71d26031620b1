'use strict';
// The language server over standard input and output.
const util = require('util');
const {
  createConnection, ProposedFeatures, StreamMessageReader, StreamMessageWriter,
} = require('vscode-languageserver/node');
const { Server } = require('./server');

// The reader is made here, not by the protocol library, so as to see its
// errors. A header that cannot be read (no Content-Length, or one that is
// not a number) loses track of where the next message starts: the library
// would go on taking bodies for headers and answer nothing again. So the
// server ends, saying why. A body that is not JSON loses nothing.
function serveStdio() {
  const reader = new StreamMessageReader(process.stdin);
  const connection = createConnection(ProposedFeatures.all, reader, new StreamMessageWriter(process.stdout));
  const server = new Server(connection);
  const end = (code) => {
    server.dispose();
    process.exit(code);
  };
  reader.onError((error) => {
    if (error instanceof SyntaxError) return;
    process.stderr.write(`tolvi-lsp: cannot read the messages on standard input: ${error.message}\n`);
    end(1);
  });
  // The editor went away: an error exit unless it asked for shutdown.
  reader.onClose(() => end(server.shutDown ? 0 : 1));
  // Standard output carries the protocol: whatever else would print there
  // goes to the client's log.
  for (const level of ['log', 'info', 'warn', 'error']) {
    console[level] = (...args) => connection.console[level](util.format(...args));
  }
  connection.listen();
}

module.exports = { serveStdio };
