'use strict';
// The language server over standard input and output.
const util = require('util');
const { Transform } = require('stream');
const { constants: { MAX_STRING_LENGTH } } = require('buffer');
const {
  createConnection, ProposedFeatures, StreamMessageReader, StreamMessageWriter, ErrorCodes,
} = require('vscode-languageserver/node');
const { Server } = require('./server');
const { paramsFault } = require('./params');

// The reader is made here, not by the protocol library, so as to see its
// errors. A header that cannot be read (no Content-Length, or one that is
// not a number) loses track of where the next message starts: the library
// would go on taking bodies for headers and answer nothing again. So the
// server ends, saying why. A body that is not JSON loses nothing.
//
// The library takes a Content-Length by parseInt: "-5" or "1e99" would
// lose track the same way, and a length no message can have would wait
// for it forever. The lengths are checked here on the way in: digits only,
// no longer than a body that can be read as one string; a header, no
// longer than HEADER_MAX.
const HEADER_MAX = 64 * 1024;
const HEADER_END = Buffer.from('\r\n\r\n');

function checkLengths(input) {
  let header = Buffer.alloc(0); // the header read so far
  let body = 0; // the bytes of the body still to come
  const lengthOf = (text) => {
    const field = text.split('\r\n').find((line) => /^content-length\s*:/i.test(line));
    if (field === undefined) return 0; // the reader says it lacks one
    const value = field.slice(field.indexOf(':') + 1).trim();
    if (!/^\d+$/.test(value) || Number(value) > MAX_STRING_LENGTH) {
      throw new Error(`Content-Length value must be a number of bytes up to ${MAX_STRING_LENGTH}. Got ${value}`);
    }
    return Number(value);
  };
  return input.pipe(new Transform({
    transform(chunk, encoding, done) {
      try {
        for (let at = 0; at < chunk.length;) {
          if (body > 0) {
            const taken = Math.min(body, chunk.length - at);
            body -= taken;
            at += taken;
            continue;
          }
          const before = header.length;
          header = Buffer.concat([header, chunk.subarray(at)]);
          const end = header.indexOf(HEADER_END, Math.max(0, before - 3));
          if ((end < 0 ? header.length : end) > HEADER_MAX) throw new Error(`a header longer than ${HEADER_MAX} bytes`);
          if (end < 0) break;
          body = lengthOf(header.subarray(0, end).toString('latin1'));
          at += end + HEADER_END.length - before;
          header = Buffer.alloc(0);
        }
      } catch (error) {
        done(error);
        return;
      }
      done(null, chunk);
    },
  }));
}

// Two kinds of message the library would mishandle are taken here. A
// cancellation names its request by the id the request came with, a number
// or a string; the library reads that id unguarded, where a throw ends the
// session, so a `$/cancelRequest` without a usable one (no params, `{}`,
// `{"id": null}`) cancels nothing and is dropped, with a word in the log.
// A request whose params lack what it must hold would fail inside the
// library or the server, or be answered as if it asked of nothing: it is
// answered InvalidParams here.
const isRequestId = (id) => typeof id === 'string' || typeof id === 'number';

class MessageGuard extends StreamMessageReader {
  #drop;
  #refuse;

  // `drop()` hears of each cancellation dropped, `refuse(id, fault)` of
  // each request to answer InvalidParams.
  constructor(readable, { drop, refuse }) {
    super(readable);
    this.#drop = drop;
    this.#refuse = refuse;
  }

  listen(callback) {
    return super.listen((message) => {
      const request = message && typeof message.method === 'string' && isRequestId(message.id);
      const fault = request && paramsFault(message.method, message.params);
      if (fault) this.#refuse(message.id, fault);
      else if (message && message.method === '$/cancelRequest' && !isRequestId(message.params?.id)) this.#drop();
      else callback(message);
    });
  }
}

function serveStdio() {
  let connection = null;
  const writer = new StreamMessageWriter(process.stdout);
  const reader = new MessageGuard(checkLengths(process.stdin), {
    drop: () => connection.console.warn('tolvi: ignored a $/cancelRequest without the id of a request'),
    refuse: (id, fault) => writer.write({ jsonrpc: '2.0', id, error: { code: ErrorCodes.InvalidParams, message: fault } }),
  });
  connection = createConnection(ProposedFeatures.all, reader, writer);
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
